// Playing into the show: bytes written into a named pipe reach the generator through the main
// loop's step and sound through the player with the channel's controls; the show of live
// input alone; the command line and the configuration dialog's live choice. The real main
// window procedure, player library and plug-in host with fixture plug-ins and the capturing
// MIDI device.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ConfigDialogFixture.h"
#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/CommandLine.h"
#include "app/LiveInput.h"
#include "app/Playback.h"
#include "app/SettingsTable.h"
#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/Player.h"

namespace {

using svtest::HostTest;
using svtest::MidiBytes;

// Packs a short MIDI message the way the captured calls hold it: status in the low byte, data1 in
// bits 8 to 15 and data2 in bits 16 to 23. For example, Short(0x90, 72, 100) is 0x90 | 0x4800 |
// 0x640000 = 0x644890.
uint32_t Short(uint8_t status, uint8_t data1, uint8_t data2) {
    return status | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
}

// Runs the real main window over a virtual clock and a capturing MIDI device, and feeds it from a
// named pipe. Tests read the fixture plug-ins' calls through TakeLog and the notes sent to the
// device through NotesSent.
class LiveShowTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // The calls log is named through the environment before the fixture plug-in is installed,
        // so every call made after SetUp lands in the file that TakeLog reads and empties.
        logPath_ = (root_ / "calls.log").string();
        ::setenv("SV_FIXTURE_LOG", logPath_.c_str(), 1);
        clock_ = &sv::VirtualClock::Install();
        device_ = &sv::CapturingMidiDevice::Install();
        sv::SetScreenSizeForTesting(320, 200);
        InstallFixture("fixture_three", 1);
        // The static makes the window class register once per process, so later tests do not
        // register it a second time.
        static bool registered = sv::RegisterWindowClass("SONOVIS", sv::MainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("SONOVIS", "SONOVIS");
        ASSERT_NE(window_, 0);
        state_ = sv::Program().appState;
        ASSERT_NE(state_, nullptr);
        // Handles the messages that window creation queued before the test changes the state those
        // messages could touch.
        DrainMessages();
        state_->port = 0;
        state_->randomGenerator = 0;
        // Sets all sixteen bits of the channel mask so that every channel is drawn unless a test
        // narrows it.
        MP_CHANNELMASK(0xFFFF);
        pipe_ = (root_ / "keyboard").string();
        ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
        sv::OpenLiveInputs(pipe_, [this] { ++wakes_; });
        // Opening a FIFO for writing without O_NONBLOCK blocks until a reader has it open, so
        // OpenLiveInputs must open the read end before this line.
        writer_ = open(pipe_.c_str(), O_WRONLY);
        ASSERT_GE(writer_, 0);
    }
    void TearDown() override {
        sv::CloseLiveInputs();
        close(writer_);
        if (sv::Program().appState != nullptr) {
            sv::SendMessage(window_, sv::WM_CLOSE, 0, 0);
        }
        DrainMessages();
        sv::VirtualClock::UseRealClock();
        ::unsetenv("SV_FIXTURE_LOG");
        HostTest::TearDown();
    }

    void Write(const std::vector<uint8_t>& bytes) {
        // Each write must go through whole. Writes up to PIPE_BUF bytes into a pipe are not split,
        // so the reader sees each message complete.
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Takes steps as the main loop does until `count` of them drew a played message; the
    // reader's thread may be paused for a while on this machine.
    int StepUntilDrawn(int count) {
        // The deadline uses steady_clock and not the installed virtual clock, so it runs in real
        // time. If it passes, the function returns fewer than count, and the caller's EXPECT
        // reports the shortfall instead of hanging.
        int drawn = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (drawn < count && std::chrono::steady_clock::now() < deadline) {
            if (sv::IdleStep(*state_, false)) {
                ++drawn;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return drawn;
    }
    // Until the reader has queued what was written.
    void WaitForWake() {
        // Returns without failing when the deadline passes. The expectations that follow then
        // report what is missing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (wakes_.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string TakeLog() {
        std::ifstream in(logPath_);
        std::stringstream content;
        content << in.rdbuf();
        // The temporary stream opened with trunc empties the file, so each call returns only the
        // calls made since the previous TakeLog.
        std::ofstream(logPath_, std::ios::trunc);
        return content.str();
    }
    std::vector<uint32_t> NotesSent() const {
        std::vector<uint32_t> notes;
        for (const sv::CapturedMidi& call : device_->Calls()) {
            // The status sits in the low byte, so masking with 0xF0 keeps its kind on any channel.
            // Only note-on (0x90) and note-off (0x80) are kept.
            const uint32_t kind = call.message & 0xF0;
            if (call.kind == sv::CapturedMidi::Kind::Short && (kind == 0x90 || kind == 0x80)) {
                notes.push_back(call.message);
            }
        }
        return notes;
    }
    void StartLiveShow() {
        // liveOnly must be set before StartCurrentSong. The log and device are then emptied so a
        // test sees only what follows the start.
        state_->liveOnly = true;
        sv::StartCurrentSong(*state_);
        ASSERT_EQ(state_->playing, 1);
        TakeLog();
        device_->Clear();
    }

    std::string logPath_;
    std::string pipe_;
    int writer_ = -1;
    std::atomic<int> wakes_{0};
    sv::VirtualClock* clock_ = nullptr;
    sv::CapturingMidiDevice* device_ = nullptr;
    sv::WindowHandle window_ = 0;
    sv::AppState* state_ = nullptr;
};

TEST_F(LiveShowTest, NotesFromAPipeAreDrawnAndSoundWithTheChannelsControls) {
    StartLiveShow();
    MP_TOGGLEMUTE(1);
    MP_CHANGEOCTAVE(0, 1);
    // Drops whatever the mute and octave calls sent, so NotesSent holds only notes from the pipe.
    device_->Clear();
    // Channel 1 up an octave, channel 2 muted; running status and a clock byte on the way.
    Write({0x90, 60, 100, 0xF8, 62, 90, 0x91, 64, 80, 0x80, 60, 0});
    EXPECT_EQ(StepUntilDrawn(4), 4);
    EXPECT_EQ(TakeLog(), "NoteOn(0,72,100);NoteOn(0,74,90);NoteOn(1,64,80);NoteOff(0,72);");
    EXPECT_EQ(NotesSent(), (std::vector<uint32_t>{Short(0x90, 72, 100), Short(0x90, 74, 90),
                                                  Short(0x80, 72, 0)}));
    EXPECT_GE(wakes_.load(), 1) << "the reader wakes the main loop";
}

TEST_F(LiveShowTest, ALiveShowNeverEnds) {
    state_->recording = 1;  // as a song before it left it
    // A recording left on is cleared by StartLiveShow when the show is live only.
    StartLiveShow();
    EXPECT_EQ(state_->recording, 0) << "keystroke files belong to songs";
    MP_START();  // what the song commands would do
    MP_MOVE(30);
    // Sixty seconds of virtual time pass, which is far beyond any song length. The steps must
    // still report nothing drawn, the log must hold a single Idle call, and playing must stay 1.
    clock_->AdvanceTo(clock_->NowMicros() + 60'000'000);
    EXPECT_FALSE(sv::IdleStep(*state_, false)) << "no end-of-song message";
    EXPECT_FALSE(sv::IdleStep(*state_, true));
    EXPECT_EQ(TakeLog(), "Idle;");
    EXPECT_EQ(state_->playing, 1);
    EXPECT_FALSE(Contains(DrainMessages(), sv::UM_CONFIGURE));
}

TEST_F(LiveShowTest, InputMixesWithASongThatPlays) {
    MidiBytes song;
    song.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
    const std::string path = (root_ / "one.mid").string();
    song.Save(path);
    state_->songs[0] = path;
    state_->songCount = 1;
    state_->currentSong = 0;
    sv::StartCurrentSong(*state_);
    TakeLog();
    // The clock counts microseconds, so the song's note at tick 0 is due by 100 ms.
    clock_->AdvanceTo(100'000);  // the song's first note is queued
    Write({0x95, 50, 70});
    // The reader must have queued the input before stepping; otherwise the song's note could be
    // drawn first and the order checked below would not hold.
    WaitForWake();
    EXPECT_EQ(StepUntilDrawn(2), 2);
    // The input is taken first: a player at the keyboard is waiting for it.
    EXPECT_EQ(TakeLog(), "NoteOn(5,50,70);NoteOn(0,60,100);");
}

TEST_F(LiveShowTest, WhileNothingPlaysInputIsDropped) {
    Write({0x90, 60, 100});
    // Gives the reader real time to take the bytes while nothing plays. They must then be gone,
    // not played once the show starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sv::IdleStep(*state_, false));
    StartLiveShow();
    EXPECT_FALSE(sv::IdleStep(*state_, false)) << "nothing played before the show sounds late";
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LiveShowTest, LiveOnTheCommandLineStartsWithoutTheDialogAndTheStoredChoices) {
    sv::WriteIntSetting(sv::Setting::Generator, 2);
    // The mask is (Channels9To16 << 8) | Channels1To8 = 0x000F, so channels 1 to 4 are drawn.
    sv::WriteIntSetting(sv::Setting::Channels1To8, 0x0F);
    sv::WriteIntSetting(sv::Setting::Channels9To16, 0);
    sv::WriteIntSetting(sv::Setting::ControlBar, 0);
    sv::Program().liveRequested = true;
    sv::OpenConfiguration(*state_);
    EXPECT_FALSE(sv::Program().liveRequested) << "once";
    EXPECT_TRUE(state_->liveOnly);
    EXPECT_EQ(state_->playing, 1);
    EXPECT_EQ(state_->currentGenerator, 2);
    EXPECT_EQ(state_->channelMask, 0x000F);
    EXPECT_TRUE(sv::MessageBoxLog().empty());
    EXPECT_FALSE(Contains(DrainMessages(), sv::WM_CLOSE)) << "no dialog ran (it would cancel)";
    // Init and DisplaySize use the 320 x 200 screen set in SetUp. No note is logged yet.
    EXPECT_EQ(TakeLog(), "Init;DisplaySize(320,200,dc);");
    // 0x94 is channel 5, outside mask 0x000F, so only 61 on channel 1 reaches the log.
    Write({0x94, 60, 100, 0x90, 61, 100});  // channel 5 is not drawn, channel 1 is
    EXPECT_EQ(StepUntilDrawn(1), 1);
    EXPECT_EQ(TakeLog(), "NoteOn(0,61,100);");
}

TEST(LiveCommandLineTest, LiveAndMidiInOptions) {
    using Mode = sv::CommandLine::Mode;
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        bool live;
        std::string midiIn;
        std::string songPath;
    };
    // --midi-in needs a value, and --live refuses a song path. For Invalid cases only the error
    // text is checked, so the live column there is never compared.
    const Case cases[] = {
        {{"--live"}, Mode::Show, true, "", ""},
        {{"--live", "--midi-in", "/tmp/kb"}, Mode::Show, true, "/tmp/kb", ""},
        {{"--midi-in", "/dev/snd/midiC1D0", "a.mid"},
         Mode::Show,
         false,
         "/dev/snd/midiC1D0",
         "a.mid"},
        {{"--midi-in"}, Mode::Invalid, false, "", ""},
        {{"--live", "a.mid"}, Mode::Invalid, true, "", ""},
        {{"--scan", "--live", "a.mid"}, Mode::Invalid, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const sv::CommandLine parsed = sv::ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode);
        if (c.mode == Mode::Invalid) {
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        EXPECT_EQ(parsed.live, c.live);
        EXPECT_EQ(parsed.midiInPath, c.midiIn);
        EXPECT_EQ(parsed.songPath, c.songPath);
    }
}

using LiveConfigDialogTest = svtest::ConfigDialogTest;

TEST_F(LiveConfigDialogTest, LiveInputOnlyIsChosenOnOkAndAChosenSongLeavesIt) {
    // The File setting holds two paths separated by a space. The second run selects index 1 of the
    // song list.
    sv::WriteTextSetting(sv::Setting::File, "/m/a.mid /m/b.mid");
    sv::WriteTextSetting(sv::Setting::TotalTime, "01:00");
    std::vector<std::string> inputs;
    RunAndOk([&](sv::WindowHandle dialog) {
        inputs = ListTexts(dialog, sv::kInputListId);
        EXPECT_FALSE(sv::IsDlgButtonChecked(dialog, sv::kLiveOnlyBoxId));
        sv::ClickDlgItem(dialog, sv::kLiveOnlyBoxId);
    });
    EXPECT_TRUE(state_.liveOnly);
    EXPECT_EQ(state_.restartRequested, 1);
    // No sequencer and no stream open here: the list says how to get input.
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_NE(inputs[0].find("--midi-in"), std::string::npos) << inputs[0];

    bool checkedAtOpening = false;
    RunAndOk([&](sv::WindowHandle dialog) {
        // The box must come back checked when the dialog reopens. Choosing a song then clears
        // liveOnly and still asks for a restart.
        checkedAtOpening = sv::IsDlgButtonChecked(dialog, sv::kLiveOnlyBoxId);
        sv::SelectDlgItem(dialog, sv::kSongComboId, 1);
    });
    EXPECT_TRUE(checkedAtOpening);
    EXPECT_FALSE(state_.liveOnly);
    EXPECT_EQ(state_.currentSong, 1);
    EXPECT_EQ(state_.restartRequested, 1);
}

}  // namespace
