// Laser Spirals' state that is not a parameter, for tests: its slots, its 16 pens and its
// erase toggles (1 = only the moving trail shows, 0 = the whole spiral builds up). Its entry
// points are the SPIRAL_* exports.
#pragma once

#include "generators2/TrailGenerator.h"

namespace sv {

TrailGenerator& LaserSpiralsState();

}  // namespace sv
