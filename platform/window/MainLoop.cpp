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

detail::SteadyTime ToSteadyTime(PacingTime time) {
    return detail::SteadyTime(std::chrono::duration_cast<detail::SteadyTime::duration>(time));
}

}  // namespace

int RunMainLoop(const MainLoopOptions& options) {
    PacingScheduler pacing(options.idleRate, SteadyPacingTime);
    for (;;) {
        if (std::optional<int> exitCode = detail::PumpWindowMessages()) {
            return *exitCode;
        }
        // Presenting is checked on every pass: a long burst of steps must still reach the
        // screen once per refresh.
        std::optional<detail::SteadyTime> presentDue;
        if (detail::GuiServices* gui = detail::Gui()) {
            presentDue = gui->PresentChangedWindows(std::chrono::steady_clock::now());
        }
        const bool running =
            options.step && (!options.running || options.running()) && !ModalDialogActive();
        if (running) {
            const PacingTime now = pacing.Now();
            const bool idleDue = pacing.IdleDue(now);
            const bool consumed = options.step(idleDue);
            detail::NoteDrawingOnOpenDcs();
            if (pacing.StepTaken(now, idleDue, consumed) == PacingScheduler::AfterStep::StepAgain) {
                continue;
            }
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
