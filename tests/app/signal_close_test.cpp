// SIGINT and SIGTERM end the show the way closing the window does: the main loop returns 0,
// the player is closed and no note is left sounding on the output, also when the signal comes
// while a dialog is open. The real main window procedure and player run on the virtual clock
// with a capturing MIDI device.
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/CloseOnSignal.h"
#include "app/Playback.h"
#include "platform/midi/MidiOut.h"
#include "platform/qt/Gui.h"
#include "platform/time/Timer.h"
#include "platform/window/MainLoop.h"
#include "player/Player.h"

namespace {

using svtest::HostTest;
using svtest::MidiBytes;

// Runs on the virtual clock with a capturing MIDI device and a 320x200 screen; the fixture
// "fixture_three" is installed before the window class is registered.
class SignalCloseTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        clock_ = &sv::VirtualClock::Install();
        device_ = &sv::CapturingMidiDevice::Install();
        sv::SetScreenSizeForTesting(320, 200);
        InstallFixture("fixture_three", 1);
        // The static makes the registration run once per process, however many tests use this
        // fixture.
        static bool registered = sv::RegisterWindowClass("SONOVIS", sv::MainWindowProc);
        ASSERT_TRUE(registered);
    }
    // Clears the dialog hook, closes a window the test left open and drains its messages before
    // the real clock comes back.
    void TearDown() override {
        sv::SetDialogShownHook(nullptr);
        if (sv::IsWindow(window_)) {
            sv::SendMessage(window_, sv::WM_CLOSE, 0, 0);
        }
        DrainMessages();
        sv::VirtualClock::UseRealClock();
        HostTest::TearDown();
    }

    // Creates the main window and plays a chord that is still sounding.
    void StartShowWithSoundingNotes() {
        window_ = sv::CreateAppWindow("SONOVIS", "SONOVIS");
        ASSERT_NE(window_, 0);
        sv::ShowWindow(window_, sv::SW_SHOWNORMAL);
        // Dispatches the messages queued by creating and showing the window, except UM_CONFIGURE
        // and WM_QUIT, which are dropped.
        for (const sv::Message& m : DrainMessages()) {
            if (m.id != sv::UM_CONFIGURE && m.id != sv::WM_QUIT) {
                sv::DispatchMessage(m);
            }
        }
        sv::AppState* state = sv::Program().appState;
        ASSERT_NE(state, nullptr);
        state->port = 0;
        MidiBytes song;
        // A chord on channels 0 and 1 whose note-offs are at tick 96000, far past the 200'000 the
        // clock is advanced by, so both notes are still sounding when the signal comes.
        song.NoteOn(0, 0, 60, 100).NoteOn(0, 1, 64, 90).NoteOff(96000, 0, 60).NoteOff(96000, 1, 64);
        const std::string path = (root_ / "held.mid").string();
        song.Save(path);
        state->songs[0] = path;
        state->songCount = 1;
        state->currentSong = 0;
        sv::StartCurrentSong(*state);
        ASSERT_EQ(state->playing, 1);
        clock_->AdvanceBy(200'000);
        // Idle steps run until none has work left, so the player has sent both note-ons before the
        // count is checked.
        while (sv::IdleStep(*state, false)) {
        }
        ASSERT_EQ(device_->SoundingNoteCount(), 2);
        // Forgets the startup calls, so the checks after closing see only what closing sent.
        device_->Clear();
    }

    // The program's main loop and what follows it; a watchdog ends a loop that never returns.
    int RunShowUntilItEnds() {
        sv::MainLoopOptions options;
        options.idleRate = 60;
        // The loop keeps going while Program().running is 1; closing is expected to change it.
        options.running = [] { return sv::Program().running == 1; };
        options.step = [](bool idleDue) {
            sv::AppState* state = sv::Program().appState;
            return state != nullptr && sv::IdleStep(*state, idleDue);
        };
        std::atomic<bool> done{false};
        // 200 sleeps of 100 ms give the loop 20 s; a loop that never returns ends the process with
        // exit code 1 instead of hanging the test run.
        std::thread watchdog([&] {
            for (int i = 0; i < 200 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!done) {
                std::fprintf(stderr, "the signal did not end the main loop\n");
                std::_Exit(1);
            }
        });
        const int exitCode = sv::RunMainLoop(options);
        done = true;
        watchdog.join();
        sv::FinishClosing(window_);
        return exitCode;
    }

    void ExpectClosedWithEveryNoteOff() {
        EXPECT_EQ(sv::Program().appState, nullptr);
        EXPECT_FALSE(sv::IsWindow(window_));
        EXPECT_EQ(device_->SoundingNoteCount(), 0);
        bool closed = false;
        // Closing counts as done if any captured call, in any position, is a Close.
        for (const sv::CapturedMidi& call : device_->Calls()) {
            closed = closed || call.kind == sv::CapturedMidi::Kind::Close;
        }
        EXPECT_TRUE(closed);
    }

    sv::VirtualClock* clock_ = nullptr;
    sv::CapturingMidiDevice* device_ = nullptr;
    sv::WindowHandle window_ = 0;
};

TEST_F(SignalCloseTest, InterruptAndTerminateCloseTheShowLikeTheWindow) {
    // Each signal gets its own CloseOnSignal and its own show; the signal is raised before the
    // loop starts, so the loop must act on a signal that is already pending.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        sv::CloseOnSignal closeOnSignal;
        StartShowWithSoundingNotes();
        ::kill(::getpid(), signal);
        EXPECT_EQ(RunShowUntilItEnds(), 0);
        ExpectClosedWithEveryNoteOff();
    }
}

// StartGui must succeed before a dialog can run; the hook raises SIGTERM as soon as the
// configuration dialog is shown, and no button is ever pressed, so only the signal can end the
// dialog.
TEST_F(SignalCloseTest, ASignalWhileADialogRunsEndsTheDialogThenCloses) {
    int argc = 1;
    char name[] = "signal_close_test";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(sv::StartGui(argc, argv));
    sv::CloseOnSignal closeOnSignal;
    StartShowWithSoundingNotes();
    bool shown = false;
    sv::SetDialogShownHook([&](sv::WindowHandle, const std::string&) {
        shown = true;
        ::kill(::getpid(), SIGTERM);  // and no button is pressed: the signal must end it
    });
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !returned; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!returned) {
            std::fprintf(stderr, "the signal did not end the dialog\n");
            std::_Exit(1);
        }
    });
    // Blocks until the dialog ends; the watchdog above gives it 20 s.
    sv::OpenConfiguration(*sv::Program().appState);
    returned = true;
    watchdog.join();
    sv::SetDialogShownHook(nullptr);
    EXPECT_TRUE(shown);
    // Ending the dialog is not enough: the same signal must still close the show once the main
    // loop runs.
    EXPECT_EQ(RunShowUntilItEnds(), 0);
    ExpectClosedWithEveryNoteOff();
    sv::StopGui();
}

}  // namespace
