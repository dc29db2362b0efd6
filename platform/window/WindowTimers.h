// Internals of the window timers.
#pragma once

#include <chrono>
#include <optional>

#include "platform/Types.h"

namespace sv::detail {

using SteadyTime = std::chrono::steady_clock::time_point;

// Now on the clock the window timers run on: the timer service's clock, so that on the
// virtual clock (tests, the offline render) window timers fall due in virtual time.
SteadyTime WindowTimerNow();
// The earliest due timer as a WM_TIMER message, rescheduled for its next period; false when
// none is due at `now`.
bool TakeDueTimer(SteadyTime now, Message* message);
// When the next timer falls due, if any runs.
std::optional<SteadyTime> NextTimerDue();
void KillWindowTimers(WindowHandle window);

}  // namespace sv::detail
