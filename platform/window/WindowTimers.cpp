// Window timers: WM_TIMER messages generated on the user-interface thread.
//
// As on the desktop, a timer is not a queue of ticks: when the loop was busy for several
// periods, one WM_TIMER comes out and the next one is a period after it.
#include "platform/window/WindowTimers.h"

#include <algorithm>
#include <vector>

#include "platform/time/Timer.h"
#include "platform/window/Window.h"

namespace sv {
namespace detail {
namespace {

struct WindowTimer {
    WindowHandle window;
    uint32_t id;
    std::chrono::milliseconds period;
    SteadyTime due;
};

std::vector<WindowTimer>& Timers() {
    static auto* timers = new std::vector<WindowTimer>();
    return *timers;
}

std::vector<WindowTimer>::iterator FindTimer(WindowHandle window, uint32_t id) {
    auto& timers = Timers();
    return std::find_if(timers.begin(), timers.end(), [&](const WindowTimer& timer) {
        return timer.window == window && timer.id == id;
    });
}

}  // namespace

SteadyTime WindowTimerNow() {
    return SteadyTime(std::chrono::nanoseconds(TimerNowNanos()));
}

bool TakeDueTimer(SteadyTime now, Message* message) {
    auto& timers = Timers();
    auto earliest =
        std::min_element(timers.begin(), timers.end(),
                         [](const WindowTimer& a, const WindowTimer& b) { return a.due < b.due; });
    if (earliest == timers.end() || earliest->due > now) {
        return false;
    }
    *message = Message{earliest->window, WM_TIMER, earliest->id, 0};
    earliest->due = now + earliest->period;
    return true;
}

std::optional<SteadyTime> NextTimerDue() {
    const auto& timers = Timers();
    if (timers.empty()) {
        return std::nullopt;
    }
    return std::min_element(
               timers.begin(), timers.end(),
               [](const WindowTimer& a, const WindowTimer& b) { return a.due < b.due; })
        ->due;
}

void KillWindowTimers(WindowHandle window) {
    auto& timers = Timers();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [window](const WindowTimer& t) { return t.window == window; }),
                 timers.end());
}

}  // namespace detail

uint32_t SetTimer(WindowHandle window, uint32_t id, uint32_t elapseMs) {
    if (!IsWindow(window) || id == 0) {
        return 0;
    }
    // A period of 0 would make the timer due on every pass of the loop.
    const std::chrono::milliseconds period(std::max<uint32_t>(elapseMs, 1));
    const detail::SteadyTime due = detail::WindowTimerNow() + period;
    auto existing = detail::FindTimer(window, id);
    if (existing != detail::Timers().end()) {
        existing->period = period;
        existing->due = due;
    } else {
        detail::Timers().push_back(detail::WindowTimer{window, id, period, due});
    }
    return id;
}

int64_t NextWindowTimerDueNanos() {
    const std::optional<detail::SteadyTime> due = detail::NextTimerDue();
    return due ? std::chrono::duration_cast<std::chrono::nanoseconds>(due->time_since_epoch())
                     .count()
               : -1;
}

bool KillTimer(WindowHandle window, uint32_t id) {
    auto existing = detail::FindTimer(window, id);
    if (existing == detail::Timers().end()) {
        return false;
    }
    detail::Timers().erase(existing);
    return true;
}

}  // namespace sv
