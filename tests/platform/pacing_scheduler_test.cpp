// The pacing scheduler and the refresh gate alone, on a fake clock: when idle steps fall due,
// what a loop does after each step, what a stall does to the rhythm, and how often a window
// may be presented.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/PacingScheduler.h"

namespace {

using sv::PacingScheduler;
using sv::PacingTime;
using AfterStep = PacingScheduler::AfterStep;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Stands for "no idle deadline" in NextIdleDue and "present allowed" in the gate rows.
constexpr int64_t kNone = -1;

// One step of a loop: taken at `atNs`, with what the scheduler must say about it.
struct StepRow {
    int64_t atNs;
    // Passed as StepTaken's third argument: whether this step handled a played message.
    bool consumedPlayedMessage;
    bool idleDue;         // IdleDue before the step
    AfterStep after;      // StepTaken's answer
    int64_t nextIdleDue;  // NextIdleDue after the step, ns; kNone when there is none
};

// `idleRate` is idle steps per second; `tick` is the clock's resolution, and due times fall on
// whole ticks.
struct ScheduleCase {
    std::string name;
    int idleRate;
    PacingTime tick;
    std::vector<StepRow> steps;
};

// Milliseconds to nanoseconds, e.g. Ms(35) = 35'000'000.
constexpr int64_t Ms(int64_t ms) {
    return ms * 1'000'000;
}

TEST(PacingSchedulerTest, StepsFollowTheRule) {
    const AfterStep again = AfterStep::StepAgain;
    const AfterStep wait = AfterStep::Wait;
    // At rate 60 the period is 1e9 / 60 = 16'666'666.67 ns, and each due time is k periods from
    // the start rounded to the tick: 16'666'667, 33'333'333, 50'000'000, or 16'667'000 and
    // 33'333'000 on a microsecond clock. A played message gets StepAgain and leaves the due slot
    // unspent. At rate 100, a loop at 35 ms with 10 ms due takes three steps (10, 20, 30) and then
    // waits for 40; a loop at 600 ms instead restarts the rhythm at 610.
    const std::vector<ScheduleCase> cases = {
        {"rate 60: one period apart, the rhythm rounded to the nanosecond",
         60,
         nanoseconds(1),
         {{0, false, true, again, 16'666'667},
          {0, false, false, wait, 16'666'667},
          {16'666'667, false, true, again, 33'333'333},
          {20'000'000, false, false, wait, 33'333'333},
          {33'333'333, false, true, again, 50'000'000}}},
        {"rate 60 on a clock counting microseconds: due on whole microseconds",
         60,
         microseconds(1),
         {{0, false, true, again, 16'667'000},
          {16'667'000, false, true, again, 33'333'000},
          {33'333'000, false, true, again, 50'000'000}}},
        {"rate 0 is unpaced: an idle step on every pass, no deadline",
         0,
         nanoseconds(1),
         {{0, false, true, again, kNone},
          {0, false, true, again, kNone},
          {1, true, true, again, kNone},
          {Ms(5), false, true, again, kNone}}},
        {"a negative rate is unpaced too", -30, nanoseconds(1), {{0, false, true, again, kNone}}},
        {"played messages come back to back and leave the due idle slot due",
         100,
         nanoseconds(1),
         {{0, true, true, again, 0},
          {Ms(1), true, true, again, 0},
          {Ms(2), false, true, again, Ms(10)},
          {Ms(3), true, false, again, Ms(10)},
          {Ms(4), false, false, wait, Ms(10)},
          {Ms(10), false, true, again, Ms(20)}}},
        {"a loop a few periods late catches up on the steps it missed",
         100,
         nanoseconds(1),
         {{0, false, true, again, Ms(10)},
          {Ms(35), false, true, again, Ms(20)},
          {Ms(35), false, true, again, Ms(30)},
          {Ms(35), false, true, again, Ms(40)},
          {Ms(35), false, false, wait, Ms(40)}}},
        {"after a stall the rhythm starts afresh instead of bursting",
         100,
         nanoseconds(1),
         {{0, false, true, again, Ms(10)},
          {Ms(600), false, true, again, Ms(610)},
          {Ms(600), false, false, wait, Ms(610)},
          {Ms(610), false, true, again, Ms(620)}}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda reads `now` by reference, so each row's assignment moves the scheduler's
        // clock, which Now must report.
        PacingTime now{0};
        PacingScheduler pacing(
            c.idleRate, [&now] { return now; }, c.tick);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const StepRow& row = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(row.atNs) + " ns");
            now = nanoseconds(row.atNs);
            ASSERT_EQ(pacing.Now(), now);
            // Asked before the step and its answer handed to StepTaken, the order a loop follows.
            const bool idleDue = pacing.IdleDue(now);
            EXPECT_EQ(idleDue, row.idleDue);
            EXPECT_EQ(pacing.StepTaken(now, idleDue, row.consumedPlayedMessage), row.after);
            const std::optional<PacingTime> next = pacing.NextIdleDue();
            // An empty optional is compared as kNone.
            EXPECT_EQ(next ? next->count() : kNone, row.nextIdleDue);
        }
    }
}

// The first due time is the start itself. At rate 7 on a microsecond clock the exact times are
// 142'857'142.9 ns, 285'714'285.7 ns, …, and due times of 142'857'000 and 285'714'000 stay within
// half a tick because each is rounded from k / rate directly rather than added period by period.
TEST(PacingSchedulerTest, TheRhythmStartsAtTheClockAndNeverDrifts) {
    struct Case {
        int rate;
        PacingTime tick;
        PacingTime start;
    };
    for (const Case& c : {Case{60, nanoseconds(1), seconds(5)}, Case{7, microseconds(1), {}},
                          Case{44'100, nanoseconds(1), milliseconds(3)}}) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        PacingTime now = c.start;
        PacingScheduler pacing(
            c.rate, [&now] { return now; }, c.tick);
        for (int64_t k = 0; k <= 10 * c.rate; ++k) {
            const std::optional<PacingTime> due = pacing.NextIdleDue();
            ASSERT_TRUE(due.has_value());
            // Within half a tick of k / rate seconds after the start: nothing accumulates.
            const long double exactNs =
                static_cast<long double>(c.start.count()) + k * 1e9L / c.rate;
            ASSERT_LE(std::fabs(static_cast<long double>(due->count()) - exactNs),
                      static_cast<long double>(c.tick.count()) / 2)
                << "step " << k;
            // Due times keep the start's offset modulo the tick.
            ASSERT_EQ(due->count() % c.tick.count(), c.start.count() % c.tick.count());
            now = *due;
            // Stepping exactly at the due time fires, and the same instant is not due again
            // afterwards.
            ASSERT_TRUE(pacing.IdleDue(now));
            ASSERT_EQ(pacing.StepTaken(now, true, false), AfterStep::StepAgain);
            ASSERT_FALSE(pacing.IdleDue(now));
            // After 10 × rate steps (441'000 at 44'100) the due time lands exactly on start + 10
            // s.
            if (k == 10 * c.rate) {
                EXPECT_EQ(now, c.start + seconds(10));
            }
        }
    }
}

// Intervals are centred on the first present: at 100 with period 16 that is [92, 108), then [108,
// 124) and so on. A present at 21 after one at 0 falls in [8, 24) and is allowed, without moving
// the grid. At 1000, after a pause, the interval is [1000, 1016), so 1003 is held.
TEST(RefreshGateTest, AWindowIsPresentedAtMostOncePerRefresh) {
    struct Row {
        int64_t atMs;
        int64_t heldUntilMs;  // kNone: a present is allowed
        bool present;         // present when allowed
    };
    struct Case {
        std::string name;
        int64_t periodMs;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        // The first present at 100 sits in the middle of its interval [92, 108).
        {"the first present is allowed at once, the next in the next refresh interval",
         16,
         {{100, kNone, true}, {105, 108, false}, {107, 108, false}, {108, kNone, true}}},
        {"a present a little late does not push the next one later",
         16,
         {{0, kNone, true},
          {21, kNone, true},
          {23, 24, false},
          {24, kNone, true},
          {39, 40, false}}},
        {"one present per interval, however many are asked for",
         16,
         {{0, kNone, true}, {1, 8, false}, {7, 8, false}, {8, kNone, true}, {9, 24, false}}},
        {"after a pause the intervals keep their rhythm",
         16,
         {{0, kNone, true}, {1000, kNone, true}, {1003, 1016, false}}},
        {"nothing presented, nothing held", 16, {{0, kNone, false}, {1, kNone, false}}},
        {"no refresh period: never held", 0, {{0, kNone, true}, {0, kNone, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv::RefreshGate gate(milliseconds(c.periodMs));
        for (const Row& row : c.rows) {
            SCOPED_TRACE("at " + std::to_string(row.atMs) + " ms");
            const std::optional<PacingTime> held = gate.HeldUntil(milliseconds(row.atMs));
            EXPECT_EQ(held ? std::chrono::duration_cast<milliseconds>(*held).count() : kNone,
                      row.heldUntilMs);
            // Presented is called only when the gate allows it and the row asks for it, so the
            // "nothing presented" case never holds.
            if (!held && row.present) {
                gate.Presented(milliseconds(row.atMs));
            }
        }
    }
}

}  // namespace
