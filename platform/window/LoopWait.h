// Sleeping until there is work, for the main loop and the modal loops (internal).
#pragma once

#include <chrono>
#include <optional>
#include "platform/Export.h"

namespace sv::detail {

using SteadyTime = std::chrono::steady_clock::time_point;

// Sleeps until `deadline` (none: no limit), WakeMainLoop, a posted message or, with the GUI,
// a toolkit event. Returns at once when a wake-up came since the last wait.
void WaitForWork(std::optional<SteadyTime> deadline);

// The earliest of the deadlines that are set.
SV_PLATFORM_API std::optional<SteadyTime> Earliest(std::optional<SteadyTime> a,
                                                   std::optional<SteadyTime> b);

}  // namespace sv::detail
