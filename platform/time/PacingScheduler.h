// The pacing of a show: when the generator's idle (animation) steps fall due, what a loop does
// after a step, and when a window may be presented. Every loop that runs a show follows it: the
// main loop on the steady clock, the offline render on virtual time.
//
// A loop's pass delivers the window messages first, then steps the show. A step that consumed
// a played message is followed by the next step at once, so a burst of notes is drawn without
// delay, and it leaves the idle slot due: a played message is not an idle step. A step on an
// empty queue is the idle step when one is due. Idle steps fall due at the idle rate on a fixed
// rhythm (0 = unpaced: one on every pass); a loop that fell far behind catches up on a few at
// most, then starts the rhythm afresh instead of bursting. A window is presented at most once
// per display refresh (RefreshGate).
//
// The clock is injected, as a count of nanoseconds from an origin of the clock's own choosing,
// so the same rule runs on real and on virtual time. Not thread-safe: one loop owns each object.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Export.h"

namespace sv {

// An instant on a pacing clock: the time since that clock's origin.
using PacingTime = std::chrono::nanoseconds;
using PacingClock = std::function<PacingTime()>;

// The steady clock as a pacing clock (its time since the steady clock's epoch, so it converts
// to and from std::chrono::steady_clock::time_point without loss).
SV_PLATFORM_API PacingTime SteadyPacingTime();

class SV_PLATFORM_API PacingScheduler {
  public:
    // What the loop does after a step of the show.
    enum class AfterStep {
        StepAgain,  // look at the work again at once, without sleeping
        Wait,       // nothing more is due: sleep until the next deadline or a wake-up
    };

    // `idleRate`: idle steps per second; 0 or less = unpaced. The clock is read here: the
    // first idle step is due at once. Idle step k falls due k / idleRate seconds after that,
    // rounded to the nearest whole `tick` (a whole fraction of a second), so the rhythm never
    // drifts and a clock counting in ticks (a virtual clock in microseconds) meets every due
    // time exactly.
    PacingScheduler(int idleRate, PacingClock clock, PacingTime tick = PacingTime(1));

    // The injected clock's time now.
    PacingTime Now() const { return clock_(); }

    bool Paced() const { return rate_ > 0; }

    // Whether an idle step is due at `now`; unpaced, always.
    bool IdleDue(PacingTime now) const { return !Paced() || now >= next_; }

    // When the next idle step falls due (it may be past); nothing when unpaced, which has no
    // deadline of its own.
    std::optional<PacingTime> NextIdleDue() const;

    // Records a step taken at `now`. `idleDue` is what IdleDue said for that step, and
    // `consumedPlayedMessage` whether the step consumed a played message (then the next step
    // follows at once, and an idle slot that was due stays due). Otherwise a due idle slot is
    // used up: the next slot is one period on, or, when that is more than a few periods
    // behind `now` (the loop stalled), one period after `now`.
    AfterStep StepTaken(PacingTime now, bool idleDue, bool consumedPlayedMessage);

  private:
    PacingTime Slot(int64_t index) const;

    PacingClock clock_;
    int rate_;
    PacingTime tick_;
    int64_t ticksPerSecond_;
    PacingTime period_;  // the nominal period, whole ticks
    PacingTime origin_;  // when slot 0 of the current rhythm falls due
    int64_t index_ = 0;  // the next slot of the current rhythm
    PacingTime next_;    // Slot(index_)
};

// The presenting rule of one window: at most one present in each interval of one display
// refresh. The intervals follow one fixed rhythm from the first present, so a present made a
// little late does not push the next one later (and cost a wake-up of its own just to wait for
// the rest of a refresh), while no interval ever gets two.
class SV_PLATFORM_API RefreshGate {
  public:
    // `refreshPeriod`: the display's refresh period (0 = no limit).
    explicit RefreshGate(PacingTime refreshPeriod) : period_(refreshPeriod) {}

    // Nothing when a present is allowed at `now`; else the instant it will be.
    std::optional<PacingTime> HeldUntil(PacingTime now) const;

    // Records a present made at `now`.
    void Presented(PacingTime now);

  private:
    int64_t IntervalOf(PacingTime now) const;

    PacingTime period_;
    PacingTime origin_{};                  // where interval 0 begins
    std::optional<int64_t> lastInterval_;  // the interval of the last present
};

}  // namespace sv
