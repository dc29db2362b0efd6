// Laser Spirals' state that is not a parameter, for tests: the 16 erase toggles (1 = only
// the moving trail shows, 0 = the whole spiral builds up), its slots and its pens. Its entry
// points are the SPIRAL_* exports.
#pragma once

#include <cstdint>

#include "generators2/TrailPens.h"
#include "imagelib/NoteSlot.h"

namespace sv {

int16_t* SpiralEraseToggles();
TrailSlotTable& SpiralSlots();
TrailPens& SpiralPens();

}  // namespace sv
