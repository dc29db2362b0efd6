// The main loop.
//
// Each pass: all waiting window messages first (posted messages, timers, paints, and the
// GUI's input events); then, while the program runs, steps of the show paced by a
// PacingScheduler on the steady clock (platform/time/PacingScheduler.h): played messages back
// to back, with no toolkit event handled between two of them (only the program's own window
// messages; for up to 8 ms at a stretch, then the toolkit's turn comes), idle steps at the
// idle rate. Between steps the
// loop sleeps until the next idle step is due or something wakes it: a window message, an input
// event, or WakeMainLoop from another thread (the player calls it when it queues a note). The
// window is presented at most once per display refresh.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Export.h"

namespace sv {

// One step of the show. `idleDue` says whether an idle (animation) step is due now. Returns
// true when the step consumed a played message (the loop then steps again at once).
using ShowStep = std::function<bool(bool idleDue)>;

struct MainLoopOptions {
    // Idle steps per second; 0 = unpaced.
    int idleRate = 60;
    // Whether the show runs now (checked before every step).
    std::function<bool()> running;
    ShowStep step;
};

// Runs until WM_QUIT; returns its exit code. Must not be called while a modal dialog runs;
// while one runs (Dialogs.h), no step is taken.
SV_PLATFORM_API int RunMainLoop(const MainLoopOptions& options);

// Thread-safe: makes a sleeping main loop look at its work again.
SV_PLATFORM_API void WakeMainLoop();

// True while a modal dialog or message box runs.
SV_PLATFORM_API bool ModalDialogActive();

}  // namespace sv
