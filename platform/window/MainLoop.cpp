// The main loop: window messages first, then the show's steps as the pacing scheduler says,
// and sleep in between.
#include "platform/window/MainLoop.h"

#include <chrono>

#include "platform/time/PacingScheduler.h"
#include "platform/window/GuiServices.h"
#include "platform/window/LoopWait.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowPaint.h"
#include "platform/window/WindowTimers.h"

namespace sv {
namespace {

// A burst of played messages gives window messages and presenting their turn after this long,
// so that an endless stream of notes cannot starve the window; half a display refresh keeps
// presents on time.
constexpr PacingTime kLongestBurst = std::chrono::milliseconds(8);

detail::SteadyTime ToSteadyTime(PacingTime time) {
    return detail::SteadyTime(std::chrono::duration_cast<detail::SteadyTime::duration>(time));
}

bool ShowRuns(const MainLoopOptions& options) {
    return options.step && (!options.running || options.running()) && !ModalDialogActive();
}

// Takes steps of the show. A step that consumed a played message is followed at once by the
// next, until a step finds the queue empty or the burst has lasted kLongestBurst. Between two
// steps only the program's own window messages are delivered (a step's posted message still
// goes before the next step); the toolkit's events and presenting wait for the end of the
// burst, as a toolkit pass per note made a burst of notes wait for the toolkit. Returns the
// exit code when WM_QUIT came out between two steps; otherwise `*stepAgain` says whether the
// loop should look at its work again without sleeping.
std::optional<int> TakeSteps(const MainLoopOptions& options, PacingScheduler& pacing,
                             bool* stepAgain) {
    const PacingTime burstEnd = pacing.Now() + kLongestBurst;
    for (;;) {
        const PacingTime now = pacing.Now();
        const bool idleDue = pacing.IdleDue(now);
        const bool consumed = options.step(idleDue);
        detail::NoteDrawingOnOpenDcs();
        const PacingScheduler::AfterStep after = pacing.StepTaken(now, idleDue, consumed);
        *stepAgain = after == PacingScheduler::AfterStep::StepAgain;
        if (!consumed || now >= burstEnd) {
            return std::nullopt;
        }
        if (std::optional<int> exitCode = detail::DeliverWindowMessages()) {
            return exitCode;
        }
        if (!ShowRuns(options)) {
            return std::nullopt;
        }
    }
}

}  // namespace

int RunMainLoop(const MainLoopOptions& options) {
    PacingScheduler pacing(options.idleRate, SteadyPacingTime);
    for (;;) {
        if (std::optional<int> exitCode = detail::PumpWindowMessages()) {
            return *exitCode;
        }
        const bool running = ShowRuns(options);
        bool stepAgain = false;
        if (running) {
            if (std::optional<int> exitCode = TakeSteps(options, pacing, &stepAgain)) {
                return *exitCode;
            }
        }
        // Presenting comes after the steps, on every pass: what a step drew reaches the screen
        // in the same pass (no wake-up of its own, no frame of delay), and a long stream of
        // steps still reaches the screen once per refresh.
        std::optional<detail::SteadyTime> presentDue;
        if (detail::GuiServices* gui = detail::Gui()) {
            presentDue = gui->PresentChangedWindows(std::chrono::steady_clock::now());
        }
        if (stepAgain) {
            continue;
        }
        std::optional<detail::SteadyTime> deadline =
            detail::Earliest(detail::NextTimerDue(), presentDue);
        // Unpaced, a running show never gets here: every step is followed by another.
        if (std::optional<PacingTime> nextIdle = pacing.NextIdleDue(); running && nextIdle) {
            deadline = detail::Earliest(deadline, ToSteadyTime(*nextIdle));
        }
        detail::WaitForWork(deadline);
    }
}

}  // namespace sv
