// Musical Grid's state that is not a parameter, for tests: the 16 erase toggles (1 = a line
// is erased when its note ends). Its entry points are the GRID_* exports.
#pragma once

#include <cstdint>

namespace sv {

int16_t* GridEraseToggles();

}  // namespace sv
