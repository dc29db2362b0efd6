// The main loop with the GUI: it sleeps in Qt's event dispatcher and wakes at once, and no
// step of the show runs while a modal dialog is open, though window messages and timers of
// other windows still do.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "WindowTestSupport.h"
#include "platform/window/Dialogs.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Stands in for the player's queue; each item remembers when it was queued.
class FakeQueue {
  public:
    // The item goes into the deque under the lock, and the loop is woken only after it is there,
    // so a step run by that wake-up finds it.
    void Push() {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(Clock::now());
        }
        sv::WakeMainLoop();
    }
    // Returns the queue time of the oldest item, or nullopt when the queue is empty; the step uses
    // that to tell a played note from nothing to do.
    std::optional<Clock::time_point> Take() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            return std::nullopt;
        }
        const Clock::time_point queuedAt = items_.front();
        items_.pop_front();
        return queuedAt;
    }

  private:
    std::mutex mutex_;
    std::deque<Clock::time_point> items_;
};

class MainLoopModalTest : public ::testing::Test {
  protected:
    // The offscreen GUI is started once for the whole suite, before any test creates a window or a
    // dialog.
    static void SetUpTestSuite() { svtest::StartOffscreenGui(); }
    // Drains messages left over from an earlier test and forgets what the recorder saw, so each
    // test counts from zero.
    void SetUp() override {
        svtest::DispatchAll();
        svtest::Received().clear();
    }
    void TearDown() override {
        // Clears the dialog hook, so a dialog opened by a later test does not start another player
        // thread.
        sv::SetDialogShownHook(nullptr);
        svtest::DispatchAll();
        svtest::Received().clear();
    }
};

// Five notes are pushed from another thread, 150 ms apart. With an idle rate of 1, only
// WakeMainLoop can bring the loop to a step early.
TEST_F(MainLoopModalTest, WakesAtOnceFromTheToolkitsSleep) {
    FakeQueue queue;
    std::vector<Clock::duration> latencies;
    sv::MainLoopOptions options;
    options.idleRate = 1;  // without the wake-up a note would wait up to a second
    // The step returns true only when it consumed a note.
    options.step = [&](bool) {
        const std::optional<Clock::time_point> queuedAt = queue.Take();
        if (!queuedAt) {
            return false;
        }
        latencies.push_back(Clock::now() - *queuedAt);
        // Quitting at exactly five keeps latencies at the size asserted below.
        if (latencies.size() == 5) {
            sv::PostQuitMessage(0);
        }
        return true;
    };
    std::thread player([&] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(150ms);
            queue.Push();
        }
    });
    sv::RunMainLoop(options);
    player.join();
    ASSERT_EQ(latencies.size(), 5u);
    // After sorting, one or two wake-ups delayed by a busy machine sit at the top and do not fail
    // the test.
    std::sort(latencies.begin(), latencies.end());
    EXPECT_LT(latencies[2], 300ms);  // the median
}

// The step never reports work, so for about a second every call is paced by the idle clock. At 40
// per second, 20 to 80 idle steps are accepted.
TEST_F(MainLoopModalTest, KeepsTheIdleRateSleepingInTheToolkit) {
    constexpr int kRate = 40;
    int idleSteps = 0;
    const Clock::time_point start = Clock::now();
    sv::MainLoopOptions options;
    options.idleRate = kRate;
    options.step = [&](bool idleDue) {
        idleSteps += idleDue ? 1 : 0;
        if (Clock::now() - start >= 1s) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    // Process CPU time is taken around the loop. Below a quarter of the wall time means the loop
    // slept in Qt's dispatcher rather than polling.
    const double cpuBefore = svtest::CpuSeconds();
    sv::RunMainLoop(options);
    const double cpu = svtest::CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(idleSteps, kRate / 2);
    EXPECT_LE(idleSteps, kRate * 2);
    EXPECT_LT(cpu, 0.25 * wall) << "cpu " << cpu << " s in " << wall << " s";
}

// The show's steps wait while a dialog is open; the window messages do not.
struct ModalScenario {
    FakeQueue queue;
    sv::WindowHandle window = 0;
    int stepsDuringDialog = 0;
    int consumedAfter = 0;
    int dialogResult = 0;
    bool dialogOver = false;
    sv::WindowHandle dialog = 0;
    int postedDuringDialog = 0;
    int ticksDuringDialog = 0;
};
// The window and dialog procedures are plain functions, so they reach the running test's state
// through this pointer. The test sets it first and resets it to null at its end.
ModalScenario* scenario = nullptr;

// Any WM_COMMAND, such as the OK click, ends the dialog with 8, which RunDialog hands back to the
// test. WM_INITDIALOG answers 1 and everything else 0.
intptr_t QuietProc(sv::WindowHandle dialog, uint32_t message, uintptr_t, intptr_t) {
    if (message == sv::WM_COMMAND) {
        sv::EndDialog(dialog, 8);
        return 1;
    }
    return message == sv::WM_INITDIALOG ? 1 : 0;
}

// Records every message and counts posts and timer ticks that arrive while a modal dialog is
// active. On WM_USER it runs the dialog, which blocks inside this call until the dialog ends.
intptr_t OpensDialogProc(sv::WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) {
    svtest::Received().push_back(sv::Message{window, message, wParam, lParam});
    if (sv::ModalDialogActive()) {
        scenario->postedDuringDialog += message == sv::WM_USER + 1 ? 1 : 0;
        scenario->ticksDuringDialog += message == sv::WM_TIMER ? 1 : 0;
        // The dialog ends once everything sent meanwhile has come through.
        if (scenario->postedDuringDialog == 5 && scenario->ticksDuringDialog >= 2) {
            // The click reaches QuietProc as WM_COMMAND. Clicking only after five posts and two
            // ticks shows that they were dispatched inside the modal loop.
            sv::ClickDlgItem(scenario->dialog, sv::IDOK);
        }
    }
    if (message == sv::WM_USER) {
        const sv::DialogTemplate dialog{
            "MODAL",
            "Modal",
            100,
            50,
            {{sv::IDOK, sv::ControlKind::PushButton, "OK", 25, 20, 50, 14, sv::CS_DEFAULT}}};
        // dialogOver is set only after RunDialog returns, so the step cannot quit while the dialog
        // is still up.
        scenario->dialogResult = static_cast<int>(sv::RunDialog(dialog, window, QuietProc));
        scenario->dialogOver = true;
    }
    return sv::DefWindowProc(window, message, wParam, lParam);
}

// The WM_USER posted before the loop opens the dialog. The hook then starts the player and a 10 ms
// timer. The step counts every call it receives while the dialog is active, and that count must
// stay zero.
TEST_F(MainLoopModalTest, NoStepsWhileADialogRuns) {
    svtest::Watchdog watchdog;
    ModalScenario state;
    scenario = &state;
    ASSERT_TRUE(sv::RegisterWindowClass("OpensDialog", OpensDialogProc));
    state.window = sv::CreateAppWindow("OpensDialog", "opener");
    sv::ShowWindow(state.window, sv::SW_SHOW);

    std::thread player;
    // All the player's pushes and posts start from this hook, so they fall inside the modal period
    // the counters watch.
    sv::SetDialogShownHook([&](sv::WindowHandle dialog, const std::string&) {
        // While the dialog is up: the player queues notes, someone posts, a timer ticks.
        player = std::thread([&] {
            for (int i = 0; i < 5; ++i) {
                state.queue.Push();
                sv::PostMessage(state.window, sv::WM_USER + 1, static_cast<uintptr_t>(i), 0);
                std::this_thread::sleep_for(20ms);
            }
        });
        sv::SetTimer(state.window, 3, 10);
        // Saved so OpensDialogProc can click OK on this dialog once the counts are reached.
        state.dialog = dialog;
    });
    sv::PostMessage(state.window, sv::WM_USER, 0, 0);

    sv::MainLoopOptions options;
    options.idleRate = 200;
    options.step = [&](bool) {
        if (sv::ModalDialogActive()) {
            ++state.stepsDuringDialog;
        }
        if (state.queue.Take()) {
            ++state.consumedAfter;
            return true;
        }
        // The loop quits only after the dialog has closed and all five notes queued during it have
        // been taken, so those steps must run after the dialog.
        if (state.dialogOver && state.consumedAfter == 5) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    sv::RunMainLoop(options);
    // The player was started from the hook during the loop and refers to state, so it is joined
    // before state is checked.
    player.join();
    sv::KillTimer(state.window, 3);

    EXPECT_EQ(state.dialogResult, 8);
    EXPECT_EQ(state.stepsDuringDialog, 0);
    EXPECT_EQ(state.consumedAfter, 5) << "the notes queued meanwhile are drawn afterwards";
    EXPECT_EQ(state.postedDuringDialog, 5);
    EXPECT_GE(state.ticksDuringDialog, 2);
    sv::DestroyWindow(state.window);
    scenario = nullptr;
}

}  // namespace
