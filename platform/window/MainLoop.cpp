// The main loop: window messages first, played messages back to back, idle steps paced,
// and sleep in between.
#include "platform/window/MainLoop.h"

#include <chrono>

#include "platform/window/GuiServices.h"
#include "platform/window/LoopWait.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowPaint.h"
#include "platform/window/WindowTimers.h"

namespace sv {
namespace {

using Clock = std::chrono::steady_clock;

// After a long stall (a busy handler, a paused machine) the loop catches up on at most this
// many idle steps; further behind, it starts the rhythm afresh instead of bursting.
constexpr int kMaxIdleCatchUp = 4;

class IdlePacer {
  public:
    explicit IdlePacer(int rate)
        : period_(rate > 0 ? std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::nanoseconds(1'000'000'000LL / rate))
                           : Clock::duration::zero()),
          next_(Clock::now()) {}

    bool Due(Clock::time_point now) const {
        return period_ == Clock::duration::zero() || now >= next_;
    }

    // An idle step ran: the next one is one period after the one that was due, so the rate
    // holds on average without drift.
    void StepTaken(Clock::time_point now) {
        if (period_ == Clock::duration::zero()) {
            return;
        }
        next_ += period_;
        if (now - next_ > kMaxIdleCatchUp * period_) {
            next_ = now + period_;
        }
    }

    std::optional<Clock::time_point> Deadline() const {
        if (period_ == Clock::duration::zero()) {
            return Clock::now();
        }
        return next_;
    }

  private:
    Clock::duration period_;
    Clock::time_point next_;
};

}  // namespace

int RunMainLoop(const MainLoopOptions& options) {
    IdlePacer pacer(options.idleRate);
    for (;;) {
        if (std::optional<int> exitCode = detail::PumpWindowMessages()) {
            return *exitCode;
        }
        // Presenting is checked on every pass: a long burst of steps must still reach the
        // screen once per refresh.
        std::optional<detail::SteadyTime> presentDue;
        if (detail::GuiServices* gui = detail::Gui()) {
            presentDue = gui->PresentChangedWindows(Clock::now());
        }
        const bool running =
            options.step && (!options.running || options.running()) && !ModalDialogActive();
        if (running) {
            const Clock::time_point now = Clock::now();
            const bool idleDue = pacer.Due(now);
            const bool consumed = options.step(idleDue);
            detail::NoteDrawingOnOpenDcs();
            if (consumed) {
                continue;  // a played message: the next one is drawn at once
            }
            if (idleDue) {
                pacer.StepTaken(now);
                continue;
            }
        }
        std::optional<detail::SteadyTime> deadline =
            detail::Earliest(detail::NextTimerDue(), presentDue);
        if (running) {
            deadline = detail::Earliest(deadline, pacer.Deadline());
        }
        detail::WaitForWork(deadline);
    }
}

}  // namespace sv
