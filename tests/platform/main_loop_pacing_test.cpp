// The main loop's pacing, headless: window messages before steps, played messages back to
// back, idle steps at the idle rate, sleeping in between and waking at once when told.
// Bounds are loose: the machine is shared and may pause a thread for 200 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "WindowTestSupport.h"
#include "platform/window/GuiServices.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Stands in for the player's queue: another thread pushes, the step takes.
class FakeQueue {
  public:
    // An item carries its value, to check order, and its queue time, to measure latency.
    struct Item {
        int value;
        Clock::time_point queuedAt;
    };
    // The loop is woken only after the item is in the deque, so a step run by that wake-up finds
    // it.
    void Push(int value) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(Item{value, Clock::now()});
        }
        sv::WakeMainLoop();
    }
    std::optional<Item> Take() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            return std::nullopt;
        }
        const Item item = items_.front();
        items_.pop_front();
        return item;
    }

  private:
    std::mutex mutex_;
    std::deque<Item> items_;
};

class MainLoopPacingTest : public ::testing::Test {
  protected:
    // Creation messages of the recorder window are cleared again, so the order test counts only
    // what it posts.
    void SetUp() override {
        svtest::DispatchAll();
        svtest::Received().clear();
        window_ = sv::CreateAppWindow(svtest::RecorderClass(), "loop");
        ASSERT_NE(window_, 0);
        svtest::Received().clear();
    }
    void TearDown() override {
        sv::DestroyWindow(window_);
        svtest::DispatchAll();
        svtest::Received().clear();
    }
    // The test that destroys the window itself sets this to 0 before TearDown.
    sv::WindowHandle window_ = 0;
};

// Three items and one WM_USER are queued before the loop starts. That message is dispatched before
// step 0, which sees 1. Step 0 posts another, so step 1 sees 2, and step 2 sees 3. The next step
// finds the queue empty and quits with 5, which RunMainLoop returns.
TEST_F(MainLoopPacingTest, WindowMessagesComeBeforeEachStep) {
    FakeQueue queue;
    for (int i = 0; i < 3; ++i) {
        queue.Push(i);
    }
    sv::PostMessage(window_, sv::WM_USER, 100, 0);
    std::vector<std::string> order;
    sv::MainLoopOptions options;
    options.idleRate = 1000;
    options.step = [&](bool) {
        const size_t dispatched = svtest::Received().size();
        if (std::optional<FakeQueue::Item> item = queue.Take()) {
            order.push_back("step " + std::to_string(item->value) + " after " +
                            std::to_string(dispatched) + " messages");
            // A message posted by a step is handled before the next step.
            sv::PostMessage(window_, sv::WM_USER, static_cast<uintptr_t>(item->value), 0);
            return true;
        }
        sv::PostQuitMessage(5);
        return false;
    };
    EXPECT_EQ(sv::RunMainLoop(options), 5);
    EXPECT_EQ(order, (std::vector<std::string>{"step 0 after 1 messages", "step 1 after 2 messages",
                                               "step 2 after 3 messages"}));
}

// 300 items are pushed before the loop starts. A step that returns true must be followed at once
// by another step, not by a wait for the 500 ms idle period.
TEST_F(MainLoopPacingTest, PlayedMessagesAreConsumedBackToBack) {
    FakeQueue queue;
    constexpr int kItems = 300;
    for (int i = 0; i < kItems; ++i) {
        queue.Push(i);
    }
    int consumed = 0;
    int idleSteps = 0;
    sv::MainLoopOptions options;
    options.idleRate = 2;  // one idle step every 500 ms
    options.step = [&](bool idleDue) {
        if (queue.Take()) {
            ++consumed;
            return true;
        }
        if (idleDue) {
            ++idleSteps;
        }
        if (consumed == kItems) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    const Clock::time_point start = Clock::now();
    sv::RunMainLoop(options);
    EXPECT_EQ(consumed, kItems);
    // Waiting an idle period between played messages would take 150 s.
    EXPECT_LT(Clock::now() - start, 5s);
    // The burst and the final quit fit in under one idle period, which leaves room for one idle
    // step at most.
    EXPECT_LE(idleSteps, 1);
}

// The step returns false for calls that are not idle-due. The clock starts at the first idle step,
// so loop start-up does not count toward the second, and 20 to 80 steps are accepted at a rate of
// 40.
TEST_F(MainLoopPacingTest, IdleStepsKeepTheIdleRateAndTheLoopSleeps) {
    constexpr int kRate = 40;
    int idleSteps = 0;
    Clock::time_point start;
    sv::MainLoopOptions options;
    options.idleRate = kRate;
    options.step = [&](bool idleDue) {
        if (!idleDue) {
            return false;
        }
        if (idleSteps++ == 0) {
            start = Clock::now();
        }
        if (Clock::now() - start >= 1s) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    const double cpuBefore = svtest::CpuSeconds();
    const Clock::time_point wallBefore = Clock::now();
    sv::RunMainLoop(options);
    const double cpu = svtest::CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    EXPECT_GE(idleSteps, kRate / 2);
    EXPECT_LE(idleSteps, kRate * 2);
    // Sleeping, not spinning, between the steps.
    EXPECT_LT(cpu, 0.25 * wall) << "cpu " << cpu << " s in " << wall << " s";
}

// The third idle step sleeps 600 ms, sixty periods at 100 per second. Afterwards, the gaps under 2
// ms count the overdue steps fired back to back, and more than 8 fails the test.
TEST_F(MainLoopPacingTest, AStalledLoopDoesNotBurstIdleSteps) {
    std::vector<Clock::time_point> idleTimes;
    sv::MainLoopOptions options;
    options.idleRate = 100;
    options.step = [&](bool idleDue) {
        if (!idleDue) {
            return false;
        }
        idleTimes.push_back(Clock::now());
        if (idleTimes.size() == 3) {
            std::this_thread::sleep_for(600ms);  // a handler that took long
        }
        if (idleTimes.size() == 40) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    sv::RunMainLoop(options);
    // After the stall the loop catches up on a few steps at most, then keeps the rhythm.
    int burst = 0;
    // Starting at i = 3, the first gap compared is the one across the stall, between the third and
    // fourth steps.
    for (size_t i = 3; i < idleTimes.size(); ++i) {
        if (idleTimes[i] - idleTimes[i - 1] < 2ms) {
            ++burst;
        }
    }
    EXPECT_LE(burst, 8);
}

// A timer whose handler outlasts its period is due again at once; the show must still step.
TEST_F(MainLoopPacingTest, ABusyTimerDoesNotStarveTheSteps) {
    // The timer is due every 1 ms and its handler sleeps 3 ms, so the timer is always overdue. At
    // 50 idle steps per second, the 600 ms run would give about 30 steps, and at least 5 must get
    // through.
    ASSERT_TRUE(sv::RegisterWindowClass(
        "SlowTimer", [](sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (m == sv::WM_TIMER) {
                std::this_thread::sleep_for(3ms);
            }
            return sv::DefWindowProc(w, m, wp, lp);
        }));
    sv::WindowHandle slow = sv::CreateAppWindow("SlowTimer", "slow");
    sv::SetTimer(slow, 1, 1);
    int idleSteps = 0;
    const Clock::time_point start = Clock::now();
    sv::MainLoopOptions options;
    options.idleRate = 50;
    options.step = [&](bool idleDue) {
        idleSteps += idleDue ? 1 : 0;
        if (Clock::now() - start > 600ms) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    sv::RunMainLoop(options);
    sv::DestroyWindow(slow);
    EXPECT_GE(idleSteps, 5);
}

// Each latency runs from Push to the step that takes the item. Items arrive 150 ms apart against a
// one-second idle period.
TEST_F(MainLoopPacingTest, WakeMainLoopEndsTheSleepAtOnce) {
    FakeQueue queue;
    std::vector<Clock::duration> latencies;
    sv::MainLoopOptions options;
    options.idleRate = 1;  // a sleeping loop would otherwise wait up to a second
    options.step = [&](bool) {
        if (std::optional<FakeQueue::Item> item = queue.Take()) {
            latencies.push_back(Clock::now() - item->queuedAt);
            if (latencies.size() == 3) {
                sv::PostQuitMessage(0);
            }
            return true;
        }
        return false;
    };
    std::thread player([&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(150ms);
            queue.Push(i);
        }
    });
    sv::RunMainLoop(options);
    player.join();
    ASSERT_EQ(latencies.size(), 3u);
    std::sort(latencies.begin(), latencies.end());
    EXPECT_LT(latencies[1], 300ms);  // the median; a second's sleep would show ~850 ms
}

TEST_F(MainLoopPacingTest, APostFromAnotherThreadWakesTheLoop) {
    // The post time is kept as a steady_clock tick count in an atomic, so the posting thread can
    // publish it before PostMessage.
    std::atomic<int64_t> postedAt{0};
    Clock::duration latency{};
    // The window procedure is a captureless lambda, so it reaches the test's references through
    // this static, which is reassigned in each run.
    static std::function<void()> onMessage;
    onMessage = [&] {
        // The duration is rebuilt from ticks. It measures PostMessage to handler, which must take
        // under 400 ms although the idle rate allows a one-second sleep.
        latency = Clock::now().time_since_epoch() - Clock::duration(postedAt.load());
        sv::PostQuitMessage(0);
    };
    ASSERT_TRUE(sv::RegisterWindowClass(
        "WakeProbe", [](sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (m == sv::WM_USER) {
                onMessage();
            }
            return sv::DefWindowProc(w, m, wp, lp);
        }));
    sv::WindowHandle probe = sv::CreateAppWindow("WakeProbe", "probe");
    sv::MainLoopOptions options;
    options.idleRate = 1;
    options.step = [](bool) { return false; };
    std::thread other([&] {
        std::this_thread::sleep_for(200ms);
        postedAt = Clock::now().time_since_epoch().count();
        sv::PostMessage(probe, sv::WM_USER, 0, 0);
    });
    sv::RunMainLoop(options);
    other.join();
    sv::DestroyWindow(probe);
    EXPECT_LT(latency, 400ms);
}

// With running returning false, the loop skips every step but still dispatches messages. Timer
// ticks come every 5 ms, WM_CLOSE at 100 ms, and the quit with code 9 at 300 ms from a third
// thread.
TEST_F(MainLoopPacingTest, NoStepsWhileNotRunningButMessagesFlow) {
    int steps = 0;
    sv::MainLoopOptions options;
    options.running = [] { return false; };
    options.step = [&](bool) {
        ++steps;
        return false;
    };
    sv::SetTimer(window_, 1, 5);
    std::thread quitter([this] {
        std::this_thread::sleep_for(100ms);
        sv::PostMessage(window_, sv::WM_CLOSE, 0, 0);
    });
    // The window's WM_DESTROY does not quit; quit from the recorder by hand afterwards.
    std::thread ender([] {
        std::this_thread::sleep_for(300ms);
        sv::PostQuitMessage(9);
    });
    EXPECT_EQ(sv::RunMainLoop(options), 9);
    quitter.join();
    ender.join();
    EXPECT_EQ(steps, 0);
    const std::vector<uint32_t> ids = svtest::ReceivedIds(window_);
    EXPECT_GE(std::count(ids.begin(), ids.end(), sv::WM_TIMER), 2);
    // WM_DESTROY is the last message the window received, and nothing is dispatched to it after
    // the close.
    EXPECT_EQ(ids.back(), sv::WM_DESTROY);
    // The window is already destroyed, so TearDown is handed 0.
    window_ = 0;
}

// Stands in for the toolkit: counts its event passes and sleeps until woken or due.
class CountingGui : public sv::detail::GuiServices {
  public:
    sv::Point ScreenSize() override { return {640, 480}; }
    sv::Point CursorPos() override { return {0, 0}; }
    void SetCursorPos(sv::Point) override {}
    // Each call counts one toolkit pass, which the burst test reads at its first and last item.
    void ProcessEvents() override { ++eventPasses; }
    // Waits until Wake sets the flag or the deadline passes. Because exchange clears the flag as
    // it is seen, one Wake ends one wait, and a Wake that came before the wait ends it at once.
    void WaitForEvents(std::optional<sv::detail::SteadyTime> deadline) override {
        std::unique_lock lock(mutex_);
        const auto woken = [this] { return std::exchange(woken_, false); };
        if (deadline) {
            wake_.wait_until(lock, *deadline, woken);
        } else {
            wake_.wait(lock, woken);
        }
    }
    // The flag is set under the lock before notifying, so a waiter checking the predicate cannot
    // miss it.
    void Wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_all();
    }
    // Reports no next presentation time, so drawing never sets a deadline for the loop.
    std::optional<sv::detail::SteadyTime> PresentChangedWindows(sv::detail::SteadyTime) override {
        return std::nullopt;
    }

    int eventPasses = 0;

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

// A toolkit pass per played message made a burst of notes wait for the toolkit: a burst is
// drawn with no toolkit pass in between (one at most every 8 ms of a long burst).
TEST_F(MainLoopPacingTest, NoToolkitPassBetweenThePlayedMessagesOfABurst) {
    CountingGui gui;
    sv::detail::SetGui(&gui);
    FakeQueue queue;
    constexpr int kItems = 500;
    for (int i = 0; i < kItems; ++i) {
        queue.Push(i);
    }
    int consumed = 0;
    int passesAtFirst = 0;
    int passesAtLast = 0;
    Clock::time_point firstAt;
    Clock::time_point lastAt;
    sv::MainLoopOptions options;
    options.idleRate = 2;
    options.step = [&](bool) {
        if (queue.Take()) {
            if (++consumed == 1) {
                passesAtFirst = gui.eventPasses;
                firstAt = Clock::now();
            }
            passesAtLast = gui.eventPasses;
            lastAt = Clock::now();
            return true;
        }
        if (consumed == kItems) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    sv::RunMainLoop(options);
    sv::detail::SetGui(nullptr);
    EXPECT_EQ(consumed, kItems);
    // Integer division allows one pass per full 8 ms of burst. A 40 ms burst may see 5 passes, and
    // one under 8 ms may see none.
    EXPECT_LE(passesAtLast - passesAtFirst, (lastAt - firstAt) / 8ms);
}

}  // namespace
