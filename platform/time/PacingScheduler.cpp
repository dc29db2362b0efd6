#include "platform/time/PacingScheduler.h"

#include <cmath>
#include <utility>

namespace sv {
namespace {

// After a long stall (a busy handler, a paused machine) the loop catches up on at most this
// many idle steps; further behind, it starts the rhythm afresh instead of bursting.
constexpr int kMaxIdleCatchUp = 4;

}  // namespace

PacingTime SteadyPacingTime() {
    return std::chrono::duration_cast<PacingTime>(
        std::chrono::steady_clock::now().time_since_epoch());
}

PacingScheduler::PacingScheduler(int idleRate, PacingClock clock, PacingTime tick)
    : clock_(std::move(clock)),
      rate_(idleRate > 0 ? idleRate : 0),
      tick_(tick),
      ticksPerSecond_(std::chrono::seconds(1) / tick),
      period_(rate_ > 0
                  ? PacingTime(tick_ * std::llround(static_cast<double>(ticksPerSecond_) / rate_))
                  : PacingTime::zero()),
      origin_(clock_()),
      next_(origin_) {}

PacingTime PacingScheduler::Slot(int64_t index) const {
    // From the slot's number, not by adding periods: rounding never accumulates.
    return origin_ + tick_ * std::llround(static_cast<double>(index) * ticksPerSecond_ / rate_);
}

std::optional<PacingTime> PacingScheduler::NextIdleDue() const {
    if (!Paced()) {
        return std::nullopt;
    }
    return next_;
}

PacingScheduler::AfterStep PacingScheduler::StepTaken(PacingTime now, bool idleDue,
                                                      bool consumedPlayedMessage) {
    if (consumedPlayedMessage) {
        return AfterStep::StepAgain;
    }
    if (!idleDue) {
        return AfterStep::Wait;
    }
    if (Paced()) {
        next_ = Slot(++index_);
        if (now - next_ > kMaxIdleCatchUp * period_) {
            origin_ = now + period_;
            index_ = 0;
            next_ = origin_;
        }
    }
    // Window messages may have come meanwhile; they go first, and another step may be due.
    return AfterStep::StepAgain;
}

std::optional<PacingTime> RefreshGate::HeldUntil(PacingTime now) const {
    if (!lastInterval_ || period_ <= PacingTime::zero() || IntervalOf(now) > *lastInterval_) {
        return std::nullopt;
    }
    return origin_ + (*lastInterval_ + 1) * period_;
}

void RefreshGate::Presented(PacingTime now) {
    if (period_ <= PacingTime::zero()) {
        return;
    }
    if (!lastInterval_) {
        // The first present sits in the middle of its interval, so presents that follow it
        // on the same rhythm (each idle step's) stay clear of the intervals' edges.
        origin_ = now - period_ / 2;
    }
    lastInterval_ = IntervalOf(now);
}

int64_t RefreshGate::IntervalOf(PacingTime now) const {
    const PacingTime since = now - origin_;
    // Floor division: an instant before the origin (never, on a steady clock) is in an
    // interval before the first.
    return since.count() >= 0 ? since / period_ : -((-since - PacingTime(1)) / period_) - 1;
}

}  // namespace sv
