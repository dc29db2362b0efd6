// "Black Hole" (prefix "BlkHole_"): its nine entry points, and for tests the state that is
// not a parameter. The per-channel parameters live in SettingsOf(kBlackHole): values[0] is
// "spin", values[1] "objectsize", values[2] "gravity".
#pragma once

#include <cstdint>

#include "imagelib/GeneratorExports.h"
#include "platform/Types.h"

SV_DECLARE_GENERATOR_EXPORTS(BLKHOLE_);

namespace sv {

// 16 erase toggles (1 = a circle is erased before it moves; 0 = circles leave trails).
int16_t* BlackHoleEraseToggles();
// The 16 brushes (entry i in ChannelColors() entry i), made by Init; 0 after DeInit.
const GdiHandle* BlackHoleBrushes();

}  // namespace sv
