// A show on the virtual clock for the host's tests: the real main window procedure, player
// library and plug-in host with a capturing MIDI device and fixture plug-ins that log their
// calls (five generators: three in the first library, two in the second).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/Playback.h"
#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/Player.h"

namespace svtest {

class ShowTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        logPath_ = (root_ / "calls.log").string();
        ::setenv("SV_FIXTURE_LOG", logPath_.c_str(), 1);
        clock_ = &sv::VirtualClock::Install();
        device_ = &sv::CapturingMidiDevice::Install();
        sv::SetScreenSizeForTesting(320, 200);
        InstallPlugins();
        static bool registered = sv::RegisterWindowClass("SONOVIS", sv::MainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("SONOVIS", "SONOVIS");
        ASSERT_NE(window_, 0);
        sv::ShowWindow(window_, sv::SW_SHOWNORMAL);
        state_ = sv::Program().appState;
        ASSERT_NE(state_, nullptr);
        ASSERT_EQ(state_->generatorCount, ExpectedGenerators());
        Dispatch(DrainMessages());  // discovery's full-screen paint; UM_CONFIGURE is dropped
        state_->port = 0;
        state_->randomGenerator = 0;
        MP_CHANNELMASK(0xFFFF);
    }
    void TearDown() override {
        if (sv::Program().appState != nullptr) {
            sv::SendMessage(window_, sv::WM_CLOSE, 0, 0);
        }
        DrainMessages();
        sv::VirtualClock::UseRealClock();
        ::unsetenv("SV_FIXTURE_LOG");
        HostTest::TearDown();
    }

    // Five logging generators; a test that needs the real catalogue overrides both.
    virtual void InstallPlugins() {
        InstallFixture("fixture_three", 1);
        InstallFixture("fixture_two", 2);
    }
    virtual int ExpectedGenerators() const { return 5; }

    // Delivers the messages as the main loop would, except that the configuration dialog is
    // not run (its requests are counted instead).
    void Dispatch(const std::vector<sv::Message>& messages) {
        for (const sv::Message& m : messages) {
            if (m.id == sv::UM_CONFIGURE) {
                ++configureRequests_;
            } else if (m.id != sv::WM_QUIT) {
                sv::DispatchMessage(m);
            }
        }
    }
    std::string Song(const std::string& name, const svtest::MidiBytes& song) {
        std::string path = (root_ / name).string();
        song.Save(path);
        return path;
    }
    void UseSongs(const std::vector<std::string>& paths) {
        for (size_t i = 0; i < paths.size(); ++i) {
            state_->songs[i] = paths[i];
        }
        state_->songCount = static_cast<int16_t>(paths.size());
        state_->currentSong = 0;
    }
    std::string TakeLog() {
        std::ifstream in(logPath_);
        std::stringstream content;
        content << in.rdbuf();
        std::ofstream(logPath_, std::ios::trunc);
        return content.str();
    }
    // Runs steps that find a played message until the queue is empty.
    int DrainPlayed() {
        int steps = 0;
        while (sv::IdleStep(*state_, false)) {
            ++steps;
        }
        return steps;
    }
    static size_t Count(const std::string& text, const std::string& word) {
        size_t count = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            ++count;
        }
        return count;
    }

    std::string logPath_;
    sv::VirtualClock* clock_ = nullptr;
    sv::CapturingMidiDevice* device_ = nullptr;
    sv::WindowHandle window_ = 0;
    sv::AppState* state_ = nullptr;
    int configureRequests_ = 0;
};

}  // namespace svtest
