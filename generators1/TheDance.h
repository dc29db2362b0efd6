// The Dance's state that is not a parameter, for tests. Its entry points are the DANCE_*
// exports.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace sv {

struct DanceStep {
    int16_t dx = 0;
    int16_t dy = 0;
};

// One channel's dancer: the top-left corner of its bounding box, its diameter, its current
// step (0, 0 = standing, and then it is not drawn) and the brush it is drawn with (0 until
// its first note or first move since Init).
struct Dancer {
    int16_t x = 0;
    int16_t y = 0;
    int16_t size = 0;
    int16_t dx = 0;
    int16_t dy = 0;
    GdiHandle brush = 0;

    bool IsMoving() const { return dx != 0 || dy != 0; }
};

struct DanceState {
    // 1 = a dancer is erased before each idle move; 0 = it leaves a trail.
    int16_t eraseToggle[16];
    // Per channel, the steps a note chooses by note mod 8, built from the channel's speed s:
    // (−s, −s), (−s, 0), (−s, s), (0, −s), (0, s), (s, −s), (s, 0), (s, s).
    DanceStep steps[16][8];
    Dancer dancers[16];
};

DanceState& DanceStateForTests();

}  // namespace sv
