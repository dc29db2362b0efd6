// Random Lines' state that is not a parameter, for tests. Its entry points are the LINES_*
// exports.
#pragma once

#include <cstdint>

namespace sv {

// The 16 erase toggles (1 = a line is erased when its note ends and before it is redrawn
// thicker or thinner).
int16_t* LinesEraseToggles();
// The 16 step counters: idle steps since the channel's last growth step.
int16_t* LinesStepCounters();

}  // namespace sv
