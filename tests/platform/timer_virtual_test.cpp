// The timer service on the virtual clock: exact instants, order, absolute deadlines of
// self-re-arming chains, kills from everywhere, and the millisecond clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/time/Timer.h"
#include "tests/platform/timer_blocking_callback.h"

namespace sv {
namespace {

// Pairs the user value a timer was armed with and the clock reading when it ran; the defaulted
// equality lets a whole vector of firings be checked with one EXPECT_EQ.
struct Firing {
    uintptr_t user;
    int64_t micros;
    friend bool operator==(const Firing&, const Firing&) = default;
};

// Global because the callbacks are plain function pointers that cannot capture; SetUp clears it so
// each test sees only its own firings.
std::vector<Firing> firings;

// Reads the clock inside the callback, so under the virtual clock the recorded time is the instant
// the timer was run at, not the target of the advance that ran it.
void RecordFiring(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    firings.push_back({user, TimerNowMicros()});
}

class VirtualTimerTest : public ::testing::Test {
  protected:
    // Install resets the clock to zero and drops every pending timer (as the first test checks),
    // so each test starts from the same state.
    void SetUp() override {
        clock_ = &VirtualClock::Install();
        firings.clear();
    }
    // Without this the next suite, such as the real-clock tests, would stay on virtual time;
    // timers still pending here are dropped, not run.
    void TearDown() override { VirtualClock::UseRealClock(); }

    VirtualClock* clock_ = nullptr;
};

TEST_F(VirtualTimerTest, InstallStartsAtZeroAndDropsPendingTimers) {
    timeSetEvent(5, 1, RecordFiring, 1, TIME_ONESHOT);
    // 3000 µs is before the 5 ms deadline, so the timer is still pending when the clock is
    // installed again.
    clock_->AdvanceTo(3000);
    EXPECT_EQ(clock_->PendingCount(), 1);

    VirtualClock& again = VirtualClock::Install();
    EXPECT_TRUE(VirtualClock::Active());
    EXPECT_EQ(again.NowMicros(), 0);
    EXPECT_EQ(again.PendingCount(), 0);
    again.AdvanceTo(10000);
    EXPECT_TRUE(firings.empty());
}

// Deadlines 30, 10, 10, 20 and 0 ms must run as 5, 2, 3, 4: earliest deadline first, and the two
// timers due at 10 ms in the order they were armed.
TEST_F(VirtualTimerTest, RunsDueTimersAtTheirInstantsInDeadlineThenArmingOrder) {
    timeSetEvent(30, 1, RecordFiring, 1, TIME_ONESHOT);
    timeSetEvent(10, 1, RecordFiring, 2, TIME_ONESHOT);
    timeSetEvent(10, 1, RecordFiring, 3, TIME_ONESHOT);
    timeSetEvent(20, 1, RecordFiring, 4, TIME_ONESHOT);
    timeSetEvent(0, 1, RecordFiring, 5, TIME_ONESHOT);
    EXPECT_EQ(clock_->NextDeadline(), 0);

    // Stops short of the 30 ms timer, and the clock stays at the target of 25000 µs rather than at
    // the last deadline it ran.
    clock_->AdvanceTo(25000);
    EXPECT_EQ(firings, (std::vector<Firing>{{5, 0}, {2, 10000}, {3, 10000}, {4, 20000}}));
    EXPECT_EQ(clock_->NowMicros(), 25000);
    EXPECT_EQ(clock_->NextDeadline(), 30000);

    // RunNext moves the clock to the earliest deadline and runs that timer; it returns false once
    // nothing is pending, and NextDeadline then gives -1.
    EXPECT_TRUE(clock_->RunNext());
    EXPECT_EQ(firings.back(), (Firing{1, 30000}));
    EXPECT_FALSE(clock_->RunNext());
    EXPECT_EQ(clock_->NextDeadline(), -1);
}

TEST_F(VirtualTimerTest, TimeNeverGoesBack) {
    clock_->AdvanceTo(5000);
    clock_->AdvanceTo(1000);
    EXPECT_EQ(clock_->NowMicros(), 5000);
}

// A chain like the player's: each callback arms the next link with a whole-millisecond delay.
struct Chain {
    std::vector<uint32_t> delays;
    size_t next = 0;
    std::vector<int64_t> times;
};
Chain chain;

// Arms the next link from inside the running callback, so each delay counts from that callback's
// own instant; a delay of 0 makes a link due at the same instant.
void ChainLink(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    chain.times.push_back(TimerNowMicros());
    if (chain.next < chain.delays.size()) {
        timeSetEvent(chain.delays[chain.next++], 1, ChainLink, 0, TIME_ONESHOT);
    }
}

// Trace: armed at 2000 µs, the first link runs at 102000; +7 ms is 109000, the two 0 ms links also
// run at 109000, +13 ms is 122000 and +1 ms is 123000.
TEST_F(VirtualTimerTest, SelfReArmingChainHitsTheSumOfItsDelaysExactly) {
    chain = {{7, 0, 0, 13, 1, 500}, 0, {}};
    clock_->AdvanceTo(2000);
    timeSetEvent(100, 1, ChainLink, 0, TIME_ONESHOT);

    // Everything that falls due within one advance runs, including the links armed inside it.
    clock_->AdvanceTo(123000);
    EXPECT_EQ(chain.times, (std::vector<int64_t>{102000, 109000, 109000, 109000, 122000, 123000}));
    // The link at 123000 arms the last delay of 500 ms, which falls outside the advance; the link
    // that runs at 623000 finds no delays left and arms nothing.
    EXPECT_EQ(clock_->NextDeadline(), 623000);
    clock_->AdvanceBy(1000000);
    EXPECT_EQ(chain.times.back(), 623000);
    EXPECT_EQ(clock_->PendingCount(), 0);
}

uint32_t periodicId = 0;
int periodicRuns = 0;

void PeriodicKillsItselfOnThirdRun(uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    ++periodicRuns;
    if (periodicRuns == 3) {
        EXPECT_EQ(timeKillEvent(id), 0u);
    }
}

// With a 10 ms period it runs at 10 and 20 ms before 25 ms; the third run at 30 ms kills the timer
// through its own id, so nothing runs or remains afterwards.
TEST_F(VirtualTimerTest, PeriodicTimerRepeatsUntilItKillsItself) {
    periodicRuns = 0;
    periodicId = timeSetEvent(10, 1, PeriodicKillsItselfOnThirdRun, 0, TIME_PERIODIC);
    ASSERT_NE(periodicId, 0u);
    clock_->AdvanceTo(25000);
    EXPECT_EQ(periodicRuns, 2);
    clock_->AdvanceTo(1000000);
    EXPECT_EQ(periodicRuns, 3);
    EXPECT_EQ(clock_->PendingCount(), 0);
    EXPECT_EQ(timeSetEvent(0, 1, PeriodicKillsItselfOnThirdRun, 0, TIME_PERIODIC), 0u)
        << "a periodic timer of 0 ms would never let time move";
    // A null callback is refused with id 0 as well.
    EXPECT_EQ(timeSetEvent(5, 1, nullptr, 0, TIME_ONESHOT), 0u);
}

TEST_F(VirtualTimerTest, KillOfPendingTimerAndOfUnknownIds) {
    const uint32_t first = timeSetEvent(10, 1, RecordFiring, 1, TIME_ONESHOT);
    const uint32_t second = timeSetEvent(10, 1, RecordFiring, 2, TIME_ONESHOT);
    ASSERT_NE(first, 0u);
    // Two timers armed for the same instant still get distinct, non-zero ids.
    ASSERT_NE(first, second);
    EXPECT_EQ(timeKillEvent(first), 0u);
    EXPECT_NE(timeKillEvent(first), 0u) << "already killed";
    EXPECT_NE(timeKillEvent(0), 0u);
    clock_->AdvanceTo(20000);
    EXPECT_EQ(firings, (std::vector<Firing>{{2, 10000}}));
    EXPECT_NE(timeKillEvent(second), 0u) << "a one-shot timer that has fired is gone";
}

// The player's end of song: the running callback stops playback, which kills the timer
// identifier it stored, i.e. the one that is running, plus any it armed meanwhile.
struct EndOfSong {
    // The two kill results start at 99 rather than 0, so the checks for 0 can only pass if the
    // kills really ran.
    uint32_t storedId = 0;
    uint32_t killResult = 99;
    uint32_t killOfNewResult = 99;
    int runs = 0;
    bool finished = false;
};
EndOfSong endOfSong;

// Arms a zero-delay successor before the kills; if killing it failed, AdvanceTo would run it at
// once and the run count would reach 2.
void StopFromInside(uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    ++endOfSong.runs;
    const uint32_t armed = timeSetEvent(0, 1, StopFromInside, 0, TIME_ONESHOT);
    endOfSong.killResult = timeKillEvent(endOfSong.storedId);
    endOfSong.killOfNewResult = timeKillEvent(armed);
    endOfSong.finished = true;
}

TEST_F(VirtualTimerTest, KillFromInsideOwnCallbackFinishesTheCallbackAndNothingAfter) {
    endOfSong = {};
    endOfSong.storedId = timeSetEvent(5, 1, StopFromInside, 0, TIME_ONESHOT);
    clock_->AdvanceTo(100000);
    EXPECT_TRUE(endOfSong.finished);
    EXPECT_EQ(endOfSong.runs, 1);
    EXPECT_EQ(endOfSong.killResult, 0u);
    EXPECT_EQ(endOfSong.killOfNewResult, 0u);
    EXPECT_EQ(clock_->PendingCount(), 0);
}

TEST_F(VirtualTimerTest, KillFromAnotherThreadWaitsForTheRunningCallback) {
    testing_support::ResetBlockingCallback();
    const uint32_t id = timeSetEvent(1, 1, testing_support::BlockingCallback, 0, TIME_ONESHOT);
    // The callback is due at 1 ms, so this helper thread runs it inside AdvanceTo(1000) while the
    // main thread issues the kill.
    std::thread advancer([this] { clock_->AdvanceTo(1000); });
    testing_support::ExpectKillWaitsForBlockingCallback(id);
    // Joined only after the helper has released the callback and the kill has returned.
    advancer.join();
}

TEST_F(VirtualTimerTest, TimeGetTimeFollowsTheClockAndWrapsAt32Bits) {
    EXPECT_EQ(timeGetTime(), 0u);
    clock_->AdvanceTo(1999);
    // 1999 µs gives 1 ms: the microsecond clock is divided down, not rounded.
    EXPECT_EQ(timeGetTime(), 1u) << "whole milliseconds, truncated";

    // 2^32 - 3 ms, so the 32-bit millisecond count reads 0xFFFFFFFD; 5 ms later it wraps to 2, and
    // unsigned subtraction still yields the 5 ms that passed.
    const int64_t justBeforeWrap = (int64_t{1} << 32) - 3;
    clock_->AdvanceTo(justBeforeWrap * 1000);
    const uint32_t before = timeGetTime();
    EXPECT_EQ(before, 0xFFFFFFFDu);
    clock_->AdvanceBy(5000);
    const uint32_t after = timeGetTime();
    EXPECT_EQ(after, 2u);
    EXPECT_EQ(static_cast<uint32_t>(after - before), 5u);
}

TEST_F(VirtualTimerTest, RealClockIsBackAfterUseRealClock) {
    clock_->AdvanceTo(5000);
    // Due at virtual 6000 µs, but switching clocks below drops it; the 30 ms sleep gives it time
    // to fire on the real clock if it had been kept.
    timeSetEvent(1, 1, RecordFiring, 1, TIME_ONESHOT);
    VirtualClock::UseRealClock();
    EXPECT_FALSE(VirtualClock::Active());
    EXPECT_GT(TimerNowMicros(), 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(firings.empty()) << "virtual timers are dropped, not run on the real clock";
}

// Absolute deadlines in nanoseconds: a timer runs at its exact instant, the microsecond
// deadline the clock reports is rounded up so that advancing to it runs the timer, and one
// armed for a passed instant runs at once.
TEST_F(VirtualTimerTest, TimersAtNanosecondInstants) {
    // A static local can be used without a capture, which keeps the lambda captureless so it
    // converts to the callback function pointer type.
    static std::vector<int64_t> firedAtNanos;
    firedAtNanos.clear();
    auto record = [](uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
        firedAtNanos.push_back(TimerNowNanos());
    };
    ASSERT_NE(TimerSetAt(1'500, record, 0), 0u);
    ASSERT_NE(TimerSetAt(2'000'001, record, 0), 0u);
    EXPECT_EQ(TimerSetAt(5'000, nullptr, 0), 0u);
    // 1500 ns is reported as 2 µs, rounded up; rounding down to 1 µs would make
    // AdvanceTo(NextDeadline()) stop before the timer.
    EXPECT_EQ(clock_->NextDeadline(), 2);
    clock_->AdvanceTo(1);
    EXPECT_TRUE(firedAtNanos.empty());
    clock_->AdvanceTo(clock_->NextDeadline());
    // Recorded at 1500 ns, its exact instant, even though the advance went to 2000 ns.
    EXPECT_EQ(firedAtNanos, std::vector<int64_t>{1'500});
    clock_->AdvanceToNanos(2'000'000);
    EXPECT_EQ(firedAtNanos.size(), 1u);
    clock_->AdvanceToNanos(2'000'001);
    EXPECT_EQ(firedAtNanos, (std::vector<int64_t>{1'500, 2'000'001}));
    // 2000001 ns reads as 2000 µs, truncated.
    EXPECT_EQ(clock_->NowMicros(), 2'000);

    TimerSetAt(1'000, record, 0);  // already passed
    // 1000 ns lies before the current instant, so the reported deadline is already behind the
    // clock and an advance by zero runs it.
    EXPECT_EQ(clock_->NextDeadline(), 1);
    clock_->AdvanceBy(0);
    EXPECT_EQ(firedAtNanos.size(), 3u);
}

}  // namespace
}  // namespace sv
