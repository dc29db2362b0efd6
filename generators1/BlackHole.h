// "Black Hole" (prefix "BlkHole_"): its nine entry points, and for tests the state that is
// not a parameter. The per-channel parameters live in SettingsOf(kBlackHole): values[0] is
// "spin", values[1] "objectsize", values[2] "gravity".
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Types.h"

SV_EXPORT void BLKHOLE_INIT();
SV_EXPORT void BLKHOLE_ASSIGNCOLORS(int16_t selector);
SV_EXPORT void BLKHOLE_DISPLAYSIZE(int16_t width, int16_t height, int16_t dc);
SV_EXPORT int16_t BLKHOLE_KEY(int16_t argument);
SV_EXPORT void BLKHOLE_IDLE(int16_t dc);
SV_EXPORT void BLKHOLE_NOTEON(int16_t dc, int16_t channel, int16_t note, int16_t velocity);
SV_EXPORT void BLKHOLE_NOTEOFF(int16_t dc, int16_t channel, int16_t note);
SV_EXPORT void BLKHOLE_ALLNOTESOFF(int16_t dc);
SV_EXPORT void BLKHOLE_DEINIT();

namespace sv {

// 16 erase toggles (1 = a circle is erased before it moves; 0 = circles leave trails).
int16_t* BlackHoleEraseToggles();
// The 16 brushes (entry i in ChannelColors() entry i), made by Init; 0 after DeInit.
const GdiHandle* BlackHoleBrushes();

}  // namespace sv
