// Shared set-up for the configuration dialog's tests: the offscreen GUI, a main window, a
// three-entry catalogue, the capturing MIDI device, and a runner that drives the dialog by
// control id once it shows (message boxes are answered with OK and stay in the log).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/ConfigurationDialog.h"
#include "app/DeviceList.h"
#include "app/SettingsTable.h"
#include "platform/midi/MidiOut.h"
#include "platform/qt/Gui.h"
#include "platform/window/Keyboard.h"
#include "player/Player.h"

namespace svtest {

inline intptr_t PlainWindowProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sv::DefWindowProc(w, m, wp, lp);
}

using DialogDrive = std::function<void(sv::WindowHandle dialog)>;

class ConfigDialogTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        static int argc = 1;
        static char name[] = "config_dialog_test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(sv::StartGui(argc, argv));
        static bool registered = sv::RegisterWindowClass("ConfigDialogTest", PlainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("ConfigDialogTest", "configuration");
        state_.hwnd = window_;
        static const char* names[] = {"First", "Second", "Third", ""};
        for (int k = 0; k < 4; ++k) {
            state_.generatorNames[k] = names[k];
        }
        state_.generatorCount = 3;
        state_.catalogueSize = 3;
        sv::CapturingMidiDevice::Install();
    }
    void TearDown() override {
        sv::SetDialogShownHook(nullptr);
        sv::SetMidiDeviceQueries({});
        sv::SetKeyDown(sv::VK_CONTROL, false);
        sv::SetProgressDelay(1000);
        MP_MAPDRUMS(0);
        sv::DestroyWindow(window_);
        sv::UseSystemMidiDevices();
        HostTest::TearDown();
    }

    // Runs the dialog with `drive` acting on it once it shows; `nested` sees every other
    // dialog by name (message boxes are answered with OK first). A watchdog ends a stuck run.
    intptr_t RunWith(const DialogDrive& drive,
                     const std::function<void(const std::string&)>& nested = nullptr) {
        bool shown = false;
        sv::SetDialogShownHook([&](sv::WindowHandle dialog, const std::string& name) {
            if (name == "CFGDLG") {
                shown = true;
                drive(dialog);
            } else {
                if (name == "#MessageBox") {
                    sv::ClickDlgItem(dialog, sv::IDOK);
                }
                if (nested) {
                    nested(name);
                }
            }
        });
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!done) {
                std::fprintf(stderr, "the configuration dialog did not end\n");
                std::_Exit(1);
            }
        });
        intptr_t result = sv::RunConfigurationDialog(state_);
        done = true;
        watchdog.join();
        sv::SetDialogShownHook(nullptr);
        EXPECT_TRUE(shown) << "the configuration dialog did not show";
        return result;
    }
    // Runs the dialog, lets `change` act, then presses OK.
    intptr_t RunAndOk(const DialogDrive& change) {
        return RunWith([&](sv::WindowHandle dialog) {
            change(dialog);
            sv::ClickDlgItem(dialog, sv::IDOK);
        });
    }

    std::string Song(const std::string& name, const MidiBytes& song) {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        song.Save(path.string());
        return path.string();
    }
    static std::vector<std::string> ListTexts(sv::WindowHandle dialog, int id) {
        std::vector<std::string> texts;
        for (int i = 0; i < sv::ListCount(dialog, id); ++i) {
            texts.push_back(sv::ListGetText(dialog, id, i));
        }
        return texts;
    }
    static std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const sv::ShownMessageBox& box : sv::MessageBoxLog()) {
            texts.push_back(box.caption + ": " + box.text);
        }
        return texts;
    }

    sv::AppState state_;
    sv::WindowHandle window_ = 0;
};

// One note lasting `seconds` at 120 beats per minute, on `channel`.
inline MidiBytes NoteSong(int seconds, uint8_t channel = 0) {
    MidiBytes song;
    song.NoteOn(0, channel, 60, 100).NoteOn(static_cast<uint32_t>(seconds) * 960, channel, 62, 90);
    song.NoteOff(static_cast<uint32_t>(seconds) * 960 + 240, channel, 62);
    return song;
}

}  // namespace svtest
