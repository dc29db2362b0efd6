// The timer service on the real clock. The machine may pause any thread for a while, so
// these tests assert only what a pause cannot break: order, never early, the kill guarantee,
// and bounds loose enough for a pause of a few hundred milliseconds.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/time/Timer.h"
#include "tests/platform/timer_blocking_callback.h"

namespace sv {
namespace {

using std::chrono::milliseconds;

// Lets the test thread wait for callbacks without polling forever.
class Events {
  public:
    void Add(int value) {
        std::lock_guard lock(mutex_);
        values_.push_back(value);
        changed_.notify_all();
    }
    bool WaitForCount(size_t count, milliseconds timeout = milliseconds(10000)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return values_.size() >= count; });
    }
    std::vector<int> Values() {
        std::lock_guard lock(mutex_);
        return values_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> values_;
};

Events* events = nullptr;

void AddUserValue(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    events->Add(static_cast<int>(user));
}

class RealTimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VirtualClock::UseRealClock();
        events = &events_;
    }
    Events events_;
};

TEST_F(RealTimerTest, ZeroDelayFiresAndOrderFollowsDeadlines) {
    timeSetEvent(60, 1, AddUserValue, 3, TIME_ONESHOT);
    timeSetEvent(20, 1, AddUserValue, 1, TIME_ONESHOT);
    timeSetEvent(40, 1, AddUserValue, 2, TIME_ONESHOT);
    timeSetEvent(0, 1, AddUserValue, 0, TIME_ONESHOT);
    ASSERT_TRUE(events_.WaitForCount(4));
    EXPECT_EQ(events_.Values(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(RealTimerTest, MillisecondClockAdvancesWithTheTimerClock) {
    const uint32_t before = timeGetTime();
    const int64_t microsBefore = TimerNowMicros();
    std::this_thread::sleep_for(milliseconds(20));
    const uint32_t elapsed = timeGetTime() - before;
    EXPECT_GE(elapsed, 19u);
    EXPECT_GE(TimerNowMicros() - microsBefore, 20000);
}

// --- Absolute deadlines -----------------------------------------------------------------

struct RealChain {
    int remaining = 0;
    uint32_t delayMs = 0;
    int sleepInFirstMs = 0;
    std::vector<int64_t> times;
    std::mutex mutex;
    std::condition_variable done;
};
RealChain* realChain = nullptr;

void RealChainLink(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    RealChain& c = *realChain;
    std::lock_guard lock(c.mutex);
    c.times.push_back(TimerNowMicros());
    if (c.times.size() == 1 && c.sleepInFirstMs > 0) {
        std::this_thread::sleep_for(milliseconds(c.sleepInFirstMs));
    }
    if (--c.remaining > 0) {
        timeSetEvent(c.delayMs, 1, RealChainLink, 0, TIME_ONESHOT);
    } else {
        c.done.notify_all();
    }
}

// Runs a chain of `links` callbacks (the first after `firstDelayMs`, then `delayMs` apart)
// and returns the time of each, relative to the moment just before the first was armed.
std::vector<int64_t> RunChain(int links, uint32_t firstDelayMs, uint32_t delayMs,
                              int sleepInFirstMs = 0) {
    RealChain c;
    c.remaining = links;
    c.delayMs = delayMs;
    c.sleepInFirstMs = sleepInFirstMs;
    realChain = &c;
    const int64_t start = TimerNowMicros();
    timeSetEvent(firstDelayMs, 1, RealChainLink, 0, TIME_ONESHOT);
    std::unique_lock lock(c.mutex);
    EXPECT_TRUE(c.done.wait_for(lock, std::chrono::seconds(20), [&] { return c.remaining == 0; }));
    for (int64_t& time : c.times) {
        time -= start;
    }
    return c.times;
}

TEST_F(RealTimerTest, ChainOfLinksIsNeverEarlyAndDoesNotDrift) {
    const std::vector<int64_t> times = RunChain(300, 1, 1);
    ASSERT_EQ(times.size(), 300u);
    for (size_t k = 0; k < times.size(); ++k) {
        ASSERT_GE(times[k], static_cast<int64_t>(k + 1) * 1000) << "link " << k;
    }
    // 300 ms of deadlines; lateness of single links must not add up (generous for pauses).
    EXPECT_LT(times.back(), 300000 + 250000);
}

TEST_F(RealTimerTest, LateCallbackDoesNotPushTheNextDeadline) {
    const std::vector<int64_t> times = RunChain(2, 10, 300, 500);
    ASSERT_EQ(times.size(), 2u);
    // The second deadline is 310 ms after the start, already past when the first callback
    // re-arms after its 500 ms: it fires at once, not 300 ms after the re-arm (>= 810 ms).
    EXPECT_GE(times[1], 510000);
    EXPECT_LT(times[1], 760000);
}

// --- Kill guarantee -----------------------------------------------------------------------

TEST_F(RealTimerTest, KillFromAnotherThreadWaitsForTheRunningCallback) {
    testing_support::ResetBlockingCallback();
    const uint32_t id = timeSetEvent(0, 1, testing_support::BlockingCallback, 0, TIME_ONESHOT);
    testing_support::ExpectKillWaitsForBlockingCallback(id);
}

std::atomic<int> selfKillRuns{0};
std::atomic<uint32_t> selfKillResult{99};

// Re-arms itself like the player's callback, then stops playback from inside: kills its own
// identifier (the one the player stored) and the one it has just armed.
void StopFromInside(uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    ++selfKillRuns;
    const uint32_t next = timeSetEvent(0, 1, StopFromInside, 0, TIME_ONESHOT);
    selfKillResult = timeKillEvent(id) | timeKillEvent(next);
    events->Add(1);
}

void PeriodicSelfKill(uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    timeKillEvent(id);
    events->Add(2);
}

TEST_F(RealTimerTest, KillFromInsideTheCallbackDoesNotDeadlockAndEndsTheTimer) {
    selfKillRuns = 0;
    timeSetEvent(1, 1, StopFromInside, 0, TIME_ONESHOT);
    timeSetEvent(5, 1, PeriodicSelfKill, 0, TIME_PERIODIC);
    ASSERT_TRUE(events_.WaitForCount(2));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(selfKillRuns, 1);
    EXPECT_EQ(selfKillResult, 0u);
    EXPECT_EQ(events_.Values().size(), 2u) << "the periodic timer ran again after its kill";
}

TEST_F(RealTimerTest, KilledPendingTimerNeverRuns) {
    const uint32_t id = timeSetEvent(1000, 1, AddUserValue, 7, TIME_ONESHOT);
    const uint32_t result = timeKillEvent(id);
    if (result != 0) {
        GTEST_SKIP() << "the machine paused for a second before the kill";
    }
    timeSetEvent(1300, 1, AddUserValue, 8, TIME_ONESHOT);
    ASSERT_TRUE(events_.WaitForCount(1));
    EXPECT_EQ(events_.Values(), (std::vector<int>{8}));
}

// Many timers killed at random moments around their firing: no callback may start after its
// kill returned, and a kill never returns while its callback runs.
constexpr int kRaceTimers = 300;
std::array<std::atomic<bool>, kRaceTimers> raceKilled;
std::array<std::atomic<bool>, kRaceTimers> raceRunning;
std::atomic<int> raceViolations{0};

void RaceCallback(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    raceRunning[user] = true;
    if (raceKilled[user]) {
        ++raceViolations;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (std::chrono::steady_clock::now() < until) {
    }
    if (raceKilled[user]) {
        ++raceViolations;
    }
    raceRunning[user] = false;
}

TEST_F(RealTimerTest, NoCallbackRunsAfterItsKillReturns) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMs(0, 2);
    std::uniform_int_distribution<int> waitMicros(0, 2500);
    for (int i = 0; i < kRaceTimers; ++i) {
        raceKilled[i] = false;
        raceRunning[i] = false;
    }
    for (int i = 0; i < kRaceTimers; ++i) {
        const uint32_t id = timeSetEvent(static_cast<uint32_t>(delayMs(random)), 1, RaceCallback,
                                         static_cast<uintptr_t>(i), TIME_ONESHOT);
        std::this_thread::sleep_for(std::chrono::microseconds(waitMicros(random)));
        timeKillEvent(id);
        EXPECT_FALSE(raceRunning[i]) << "timer " << i;
        raceKilled[i] = true;
    }
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(raceViolations, 0);
}

}  // namespace
}  // namespace sv
