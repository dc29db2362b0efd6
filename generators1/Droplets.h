// "Droplets" (prefix "Drops_"): its nine entry points, and for tests the state that is not a
// parameter. The per-channel parameters live in SettingsOf(kDroplets): values[0] is
// "objectsize", values[1] "sizeinc".
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Types.h"

SV_EXPORT void DROPS_INIT();
SV_EXPORT void DROPS_ASSIGNCOLORS(int16_t selector);
SV_EXPORT void DROPS_DISPLAYSIZE(int16_t width, int16_t height, int16_t dc);
SV_EXPORT int16_t DROPS_KEY(int16_t argument);
SV_EXPORT void DROPS_IDLE(int16_t dc);
SV_EXPORT void DROPS_NOTEON(int16_t dc, int16_t channel, int16_t note, int16_t velocity);
SV_EXPORT void DROPS_NOTEOFF(int16_t dc, int16_t channel, int16_t note);
SV_EXPORT void DROPS_ALLNOTESOFF(int16_t dc);
SV_EXPORT void DROPS_DEINIT();

namespace sv {

// 16 erase toggles (1 = a ring is erased when its note ends and before it is redrawn at a
// new size).
int16_t* DropletsEraseToggles();
// 16 step counters: idle steps since the channel's last growth step.
int16_t* DropletsStepCounters();
// The 16 pens new rings are drawn with (entry i in ChannelColors() entry i); 0 before the
// first DisplaySize and after DeInit.
const GdiHandle* DropletsPens();
// Pens replaced by a later DisplaySize that live rings still use; each is deleted once no
// active ring uses it, and all of them by AllNotesOff and DeInit.
int DropletsRetiredPenCount();

}  // namespace sv
