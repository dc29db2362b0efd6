// "Color Cube"'s state that is not a parameter, for tests. Its entry points are the CYCLE_*
// exports; its per-channel "cyclespeed" values are SettingsOf(kColorCube).values[0].
#pragma once

#include <cstdint>

#include "generators2/PaletteCycle.h"

namespace sv {

struct ColorCubeState {
    int16_t drawn = 0;      // 1 once the square is on the current screen
    int16_t noteCount = 0;  // notes started since the colour factors last changed
    int16_t threshold = 0;  // the note count above which Idle renews the colour factors
};

ColorCubeState& ColorCube();
// The 100-entry animated palette, its phase and colour factors.
PaletteCycle& ColorCubePalette();

}  // namespace sv
