// The small configuration dialog that runs a show until the full one exists, driven under the
// offscreen platform.
#include <chrono>
#include <thread>

#include "HostFixture.h"
#include "app/ConfigurationStandIn.h"
#include "app/Playback.h"
#include "app/SettingsTable.h"
#include "platform/qt/Gui.h"

namespace {

using svtest::HostTest;

// Passes every message to the default procedure, so the test window has no behaviour of its own
// and serves only as the owner stored in state_.hwnd.
intptr_t PlainWindowProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sv::DefWindowProc(w, m, wp, lp);
}

class StandInTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // Static storage keeps the argument count and strings alive after SetUp returns, since the
        // GUI started with them outlives this call.
        static int argc = 1;
        static char name[] = "standin_test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(sv::StartGui(argc, argv));
        // The static initialiser registers the class once per process; later tests only recheck
        // the stored result.
        static bool registered = sv::RegisterWindowClass("StandInTest", PlainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("StandInTest", "stand-in");
        state_.hwnd = window_;
        // Four slots are filled, the last with an empty name after the three counted generators,
        // matching the catalogue shape discovery builds.
        static const char* names[] = {"First", "Second", "Third", ""};
        for (int k = 0; k < 4; ++k) {
            state_.generatorNames[k] = names[k];
        }
        state_.generatorCount = 3;
        state_.catalogueSize = 3;
    }
    void TearDown() override {
        // Cleared first so that no later dialog calls a hook whose lambda refers to the locals of
        // a finished RunWith.
        sv::SetDialogShownHook(nullptr);
        sv::DestroyWindow(window_);
        HostTest::TearDown();
    }
    // Runs the dialog with `drive` acting on it once it shows; a watchdog ends a stuck run.
    intptr_t RunWith(std::function<void(sv::WindowHandle)> drive) {
        bool shown = false;
        // The hook fires for every dialog shown, but only "CFGDLG" is driven; `shown` lets a run
        // in which it never appeared fail below.
        sv::SetDialogShownHook([&](sv::WindowHandle dialog, const std::string& name) {
            if (name == "CFGDLG") {
                shown = true;
                drive(dialog);
            }
        });
        std::atomic<bool> done{false};
        // Polls `done` every 100 ms up to 150 times, about 15 seconds; the main thread is blocked
        // inside the dialog, so _Exit ends the whole process at once instead of waiting.
        std::thread watchdog([&] {
            for (int i = 0; i < 150 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!done) {
                std::fprintf(stderr, "the dialog did not end\n");
                std::_Exit(1);
            }
        });
        // Blocks until `drive` closes the dialog; OK yields 1 in these tests.
        intptr_t result = sv::RunConfigurationDialog(state_);
        // Set before join so the watchdog leaves its loop within one 100 ms sleep.
        done = true;
        watchdog.join();
        EXPECT_TRUE(shown);
        return result;
    }

    sv::AppState state_;
    sv::WindowHandle window_ = 0;
};

TEST_F(StandInTest, ListsTheSongsAndTheCatalogueAndOkStoresTheChoice) {
    // Two paths separated by a space, the second quoted because it contains one; the dialog lists
    // two songs and stores the second without its quotes.
    sv::WriteTextSetting(sv::Setting::File, "/m/a.mid \"/my music/b.mid\"");
    // Generator 1 is "Second", so list 100 opens with index 1 selected.
    sv::WriteIntSetting(sv::Setting::Generator, 1);
    std::vector<std::string> generators;
    int selected = -2;
    int songs = 0;
    intptr_t result = RunWith([&](sv::WindowHandle dialog) {
        for (int i = 0; i < sv::ListCount(dialog, 100); ++i) {
            generators.push_back(sv::ListGetText(dialog, 100, i));
        }
        selected = sv::ListGetCurSel(dialog, 100);
        songs = sv::ListCount(dialog, 102);
        // Index 2 differs from the stored 1, so OK both requests a restart and writes 2 back to
        // the setting.
        sv::SelectDlgItem(dialog, 100, 2);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(generators,
              (std::vector<std::string>{"01  -  First", "02  -  Second", "03  -  Third"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(songs, 2);
    EXPECT_EQ(state_.songCount, 2);
    EXPECT_EQ(state_.songs[1], "/my music/b.mid");
    EXPECT_EQ(state_.currentGenerator, 2);
    EXPECT_EQ(state_.restartRequested, 1);  // another generator
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Generator, -1), 2);
    // The song setting is read but not rewritten by OK.
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::File), "/m/a.mid \"/my music/b.mid\"");
}

TEST_F(StandInTest, WithoutSettingsTheDemoSongIsOfferedAndOkChangesNothingElse) {
    // With nothing stored, the demo song from the install directory, generator 0 and no restart
    // are used.
    intptr_t result = RunWith([](sv::WindowHandle dialog) { sv::ClickDlgItem(dialog, sv::IDOK); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(state_.songCount, 1);
    EXPECT_EQ(state_.songs[0], sv::InstallFilePath("FUNK.MID"));
    EXPECT_EQ(state_.currentGenerator, 0);
    EXPECT_EQ(state_.restartRequested, 0);
    // Bit 9 stands for channel 10: 0xFFFF minus 0x0200 is 0xFDFF.
    EXPECT_EQ(state_.channelMask, 0xFDFF);  // every channel but 10 draws
}

TEST_F(StandInTest, CancelInOpenConfigurationClosesTheProgram) {
    // OpenConfiguration shows the same dialog through the hook; cancel there posts WM_CLOSE rather
    // than starting playback.
    sv::SetDialogShownHook([](sv::WindowHandle dialog, const std::string&) {
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    sv::OpenConfiguration(state_);
    EXPECT_TRUE(Contains(DrainMessages(), sv::WM_CLOSE));
    EXPECT_EQ(state_.playing, 0);
}

}  // namespace
