// Sleeping and waking the user-interface thread's loops.
//
// A wake-up is remembered until the next wait, so one that arrives between the loop's last
// look at its work and its going to sleep is never lost. Without the GUI the loop sleeps on
// a condition variable; with it, in the toolkit's event dispatcher, whose own wake-up is
// thread-safe and equally sticky.
#include "platform/window/LoopWait.h"

#include <condition_variable>
#include <mutex>

#include "platform/window/GuiServices.h"
#include "platform/window/MainLoop.h"

namespace sv {
namespace detail {
namespace {

struct WakeState {
    std::mutex mutex;
    std::condition_variable condition;
    bool wakeRequested = false;
    GuiServices* gui = nullptr;  // the UI thread reads it without the lock (it alone writes)
};

WakeState& State() {
    static auto* state = new WakeState();
    return *state;
}

}  // namespace

GuiServices* Gui() {
    return State().gui;
}

void SetGui(GuiServices* gui) {
    WakeState& state = State();
    std::lock_guard lock(state.mutex);
    state.gui = gui;
}

std::optional<SteadyTime> Earliest(std::optional<SteadyTime> a, std::optional<SteadyTime> b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

void WaitForWork(std::optional<SteadyTime> deadline) {
    WakeState& state = State();
    std::unique_lock lock(state.mutex);
    if (state.wakeRequested) {
        state.wakeRequested = false;
        return;
    }
    if (GuiServices* gui = state.gui) {
        lock.unlock();
        gui->WaitForEvents(deadline);
        lock.lock();
    } else if (deadline) {
        state.condition.wait_until(lock, *deadline, [&] { return state.wakeRequested; });
    } else {
        state.condition.wait(lock, [&] { return state.wakeRequested; });
    }
    state.wakeRequested = false;
}

}  // namespace detail

void WakeMainLoop() {
    detail::WakeState& state = detail::State();
    std::lock_guard lock(state.mutex);
    state.wakeRequested = true;
    state.condition.notify_one();
    if (state.gui != nullptr) {
        state.gui->Wake();
    }
}

}  // namespace sv
