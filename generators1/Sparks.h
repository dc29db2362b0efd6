// Sparks' state that is not a parameter, for tests. Its entry points are the SPARKS_*
// exports.
#pragma once

#include <cstdint>

namespace sv {

struct SparksState {
    // 1 = a spark is erased before it moves, so it flies as one circle; 0 = it leaves trails.
    int16_t eraseToggle[16];
    // Degrees added to every spark's direction; grows by `rotationSpeed` every idle step and
    // goes back to 0.0 once it passes 360.0. Both are 32-bit floating point and keep their
    // values across songs; only Init resets them (0.0 and 0.1).
    float rotation;
    float rotationSpeed;
    // The point sparks start from: (width / 2, height / 2 − 15), set by DisplaySize.
    int16_t centreX;
    int16_t centreY;
};

SparksState& SparksStateForTests();

}  // namespace sv
