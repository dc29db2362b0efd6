// The Rose's state that is not a parameter, for tests: the 16 erase toggles (1 = a moving
// fragment of the curve shows, 0 = the whole rose builds up), its slots and its pens. Its
// entry points are the ROSE_* exports.
#pragma once

#include <cstdint>

#include "generators2/TrailPens.h"
#include "imagelib/NoteSlot.h"

namespace sv {

int16_t* RoseEraseToggles();
TrailSlotTable& RoseSlots();
TrailPens& RosePens();

}  // namespace sv
