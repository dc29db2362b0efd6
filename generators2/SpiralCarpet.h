// "Spiral Carpet"'s layout and its state that is not a parameter. Its entry points are the
// CARPET_* exports; its per-channel "cyclespeed" values are SettingsOf(kSpiralCarpet)
// .values[0].
#pragma once

#include <cstdint>

#include "generators2/PaletteCycle.h"

namespace sv {

inline constexpr int kMaxCarpetDots = 150;

// A dot of the carpet: the top-left corner and the diameter of the circle it fills.
struct CarpetDot {
    int16_t x = 0;
    int16_t y = 0;
    int16_t size = 0;
};

// The steps from dot to dot of a layout.
struct CarpetSteps {
    int16_t size = 2;    // dot size growth every third dot, 0..10
    int16_t radius = 3;  // spiral radius growth per dot, 1..20
    int16_t angle = 30;  // degrees between dots
};

// Lays up to kMaxCarpetDots dots along a spiral round (width / 2 − 10, height / 2 − 10),
// starting at `angle` degrees and `radius` pixels with a dot of 8 pixels, into `dots`.
// Dot i lies at centre + radius × (DegCos, DegSin)(angle) / 10000; after dot i the size grows
// by steps.size when i is a multiple of 3, the radius by steps.radius and the angle by
// steps.angle (16-bit arithmetic). The layout stops at the first dot that does not fit the
// area. Returns the number of dots that fit.
int16_t LayCarpet(int16_t width, int16_t height, int16_t angle, int16_t radius,
                  const CarpetSteps& steps, CarpetDot* dots);

struct SpiralCarpetState {
    int16_t drawn = 0;       // 1 once the shown dots are on the current screen
    int16_t noteCount = 0;   // note starts counted since the carpet was complete
    int16_t threshold = 20;  // the note count above which Idle lays a new carpet
    CarpetSteps steps;
    int16_t startAngle = 0;  // angle of the first dot of the next layout; kept by Init
    CarpetDot dots[kMaxCarpetDots] = {};
    int16_t dotCount = 0;    // dots of the current layout
    int16_t shownCount = 0;  // dots 0 .. shownCount − 1 are drawn
};

SpiralCarpetState& SpiralCarpet();
// The 90-entry animated palette, its phase and colour factors.
PaletteCycle& SpiralCarpetPalette();

}  // namespace sv
