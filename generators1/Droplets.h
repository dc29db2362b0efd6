// "Droplets" (prefix "Drops_"): its nine entry points, and for tests the state that is not a
// parameter. The per-channel parameters live in SettingsOf(kDroplets): values[0] is
// "objectsize", values[1] "sizeinc".
#pragma once

#include <cstdint>

#include "imagelib/GeneratorExports.h"
#include "platform/Types.h"

SV_DECLARE_GENERATOR_EXPORTS(DROPS_);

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
