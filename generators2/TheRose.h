// The Rose's state that is not a parameter, for tests: its slots, its 16 pens and its erase
// toggles (1 = a moving fragment of the curve shows, 0 = the whole rose builds up). Its entry
// points are the ROSE_* exports.
#pragma once

#include "generators2/TrailGenerator.h"

namespace sv {

TrailGenerator& TheRoseState();

}  // namespace sv
