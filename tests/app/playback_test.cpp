// Driving a show: opening songs, one played message per step, colour mixing, the song change
// at the end of a song, the messages of a song that cannot be opened, and closing while a
// song plays. The real main window procedure, player library and plug-in host run on the
// virtual clock with a capturing MIDI device and fixture plug-ins.
#include <fstream>
#include <sstream>
#include <vector>

#include "MidiBytes.h"
#include "ShowFixture.h"
#include "app/GeneratorProxy.h"
#include "app/Keystrokes.h"
#include "app/Playback.h"
#include "app/Random.h"
#include "app/SettingsTable.h"
#include "platform/files/Profile.h"
#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "platform/window/Keyboard.h"
#include "player/Player.h"

namespace {

using svtest::HostTest;
using svtest::MidiBytes;

using PlaybackTest = svtest::ShowTest;

// Three notes at once, then their ends half a second later (120 beats per minute).
MidiBytes Chord() {
    MidiBytes song;
    song.NoteOn(0, 0, 60, 100).NoteOn(0, 1, 64, 90).NoteOn(0, 2, 67, 80);
    song.NoteOff(480, 0, 60).NoteOff(480, 1, 64).NoteOff(480, 2, 67);
    return song;
}

TEST_F(PlaybackTest, StartingASongBindsTheGeneratorThenPlays) {
    UseSongs({Song("chord.mid", Chord())});
    state_->currentGenerator = 3;  // the second library's first generator
    sv::StartCurrentSong(*state_);
    EXPECT_EQ(state_->playing, 1);
    EXPECT_EQ(state_->selectedChannels, 0xFFFF);
    EXPECT_EQ(TakeLog(), "Init;DisplaySize(320,200,dc);");
    // The first notes come 100 ms after the start.
    clock_->AdvanceTo(99'000);
    EXPECT_EQ(MP_GETMIDIMSG(), 0u);
    clock_->AdvanceTo(100'000);
    EXPECT_EQ(DrainPlayed(), 3);
    EXPECT_EQ(TakeLog(), "NoteOn(0,60,100);NoteOn(1,64,90);NoteOn(2,67,80);");
}

// A song with a keystroke file beside it replays it from the song's start through the main
// window's timer 1; starting the song again drops the waiting timer and begins the replay
// afresh. A song without one records instead.
TEST_F(PlaybackTest, ASongsKeystrokesAreReplayedFromEachStartOfTheSong) {
    UseSongs({Song("chord.mid", Chord()), Song("other.mid", Chord())});
    const sv::KeystrokeRecord records[] = {{300, sv::WM_CHAR, 'e', 0}, {400, sv::WM_CHAR, 'r', 0}};
    std::ofstream(root_ / "chord.mkp", std::ios::binary) << sv::EncodeKeystrokes(records, 2);
    auto postedCharacters = [this] {
        const std::vector<sv::Message> messages = DrainMessages();
        Dispatch(messages);  // the timer's tick runs the replay step, which posts
        std::string posted;
        for (const sv::Message& m : DrainMessages()) {
            if (m.id == sv::WM_CHAR && m.lParam == 0) {
                posted += static_cast<char>(m.wParam);
            }
        }
        return posted;
    };

    sv::StartCurrentSong(*state_);
    EXPECT_TRUE(state_->replaying);
    EXPECT_FALSE(state_->recording);
    EXPECT_EQ(state_->replayTimer, sv::kReplayTimerId);
    clock_->AdvanceTo(299'000);
    EXPECT_EQ(postedCharacters(), "");
    clock_->AdvanceTo(300'000);
    EXPECT_EQ(postedCharacters(), "e");

    clock_->AdvanceTo(500'000);
    sv::StartCurrentSong(*state_);
    EXPECT_EQ(state_->replayIndex, 0);
    EXPECT_EQ(sv::NextWindowTimerDueNanos(), 800'000'000);
    clock_->AdvanceTo(800'000);
    EXPECT_EQ(postedCharacters(), "e");

    // The next song starts while "r" waits: its timer goes with the old song.
    clock_->AdvanceTo(900'000);
    state_->currentSong = 1;
    sv::StartCurrentSong(*state_);
    EXPECT_TRUE(state_->recording);
    EXPECT_FALSE(state_->replaying);
    EXPECT_EQ(sv::NextWindowTimerDueNanos(), -1);
    clock_->AdvanceTo(2'000'000);
    EXPECT_EQ(postedCharacters(), "");
}

// A performance through the real handlers: three commands typed while the song records
// (the second a channel clicked with Ctrl held), "S", and the next start of the song replays
// them at the same moments after its start, the click still adding its channel although Ctrl
// is up now.
TEST_F(PlaybackTest, ARecordedPerformanceIsReplayedByTheCommandHandlers) {
    UseSongs({Song("chord.mid", Chord())});
    auto runUntil = [this](int64_t ms) {
        Dispatch(DrainMessages());
        for (int64_t due = sv::NextWindowTimerDueNanos(); due >= 0 && due <= ms * 1'000'000;
             due = sv::NextWindowTimerDueNanos()) {
            clock_->AdvanceTo(std::max(clock_->NowMicros(), (due + 999) / 1000));
            Dispatch(DrainMessages());
        }
        clock_->AdvanceTo(ms * 1000);
        Dispatch(DrainMessages());
    };
    sv::StartCurrentSong(*state_);
    ASSERT_TRUE(state_->recording);
    runUntil(200);
    sv::PostMessage(window_, sv::WM_CHAR, '1', 1);
    runUntil(500);
    sv::SetKeyDown(sv::VK_CONTROL, true);
    sv::PostMessage(window_, sv::WM_CHAR, '3', 1);
    runUntil(501);
    sv::SetKeyDown(sv::VK_CONTROL, false);
    runUntil(900);
    sv::PostMessage(window_, sv::WM_KEYDOWN, sv::VK_UP, 1);
    sv::PostMessage(window_, sv::WM_CHAR, 'S', 1);
    runUntil(1000);
    EXPECT_EQ(state_->selectedChannels, 0x5);
    EXPECT_FALSE(state_->recording);
    EXPECT_EQ(std::filesystem::file_size(root_ / "chord.mkp"), 34u);

    runUntil(2000);
    sv::StartCurrentSong(*state_);
    ASSERT_TRUE(state_->replaying);
    EXPECT_EQ(state_->selectedChannels, sv::kAllChannels);
    runUntil(2199);
    EXPECT_EQ(state_->selectedChannels, sv::kAllChannels);
    runUntil(2200);
    EXPECT_EQ(state_->selectedChannels, 0x1);
    runUntil(2499);
    EXPECT_EQ(state_->selectedChannels, 0x1);
    runUntil(2500);
    EXPECT_EQ(state_->selectedChannels, 0x5);
    runUntil(3000);
    EXPECT_EQ(state_->replayIndex, 3);
}

TEST_F(PlaybackTest, EachStepTakesOneMessageAndAnEmptyQueueIdlesOnlyWhenDue) {
    UseSongs({Song("chord.mid", Chord())});
    sv::StartCurrentSong(*state_);
    TakeLog();
    clock_->AdvanceTo(100'000);
    EXPECT_TRUE(sv::IdleStep(*state_, true));  // a played message wins over the idle step
    EXPECT_EQ(TakeLog(), "NoteOn(0,60,100);");
    EXPECT_TRUE(sv::IdleStep(*state_, false));
    EXPECT_TRUE(sv::IdleStep(*state_, false));
    EXPECT_EQ(TakeLog(), "NoteOn(1,64,90);NoteOn(2,67,80);");
    EXPECT_FALSE(sv::IdleStep(*state_, false));  // nothing due: no generator call
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(sv::IdleStep(*state_, true));  // the animation step
    EXPECT_EQ(TakeLog(), "Idle;");
}

// The message's first line says what failed; a second line names the song (the device's own
// reason, when it has one, for a port that cannot be opened).
TEST_F(PlaybackTest, SongsThatCannotBeOpenedShowTheirMessage) {
    std::ofstream(root_ / "text.mid") << "This is not a MIDI file at all.\n";
    struct Case {
        std::string song;
        bool failDevice;
        std::string message;
    };
    const Case cases[] = {
        {(root_ / "missing.mid").string(), false,
         "Cannot open selected MIDI file.\n" + (root_ / "missing.mid").string()},
        {(root_ / "text.mid").string(), false,
         "Selected file is not a standard MIDI file.\n" + (root_ / "text.mid").string()},
        {Song("chord.mid", Chord()), true, "Cannot open selected MIDI port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sv::ClearMessageBoxLog();
        device_->SetFailOpen(c.failDevice);
        UseSongs({Song("good.mid", Chord()), c.song});
        state_->currentSong = 1;
        configureRequests_ = 0;
        sv::StartCurrentSong(*state_);
        device_->SetFailOpen(false);
        EXPECT_EQ(state_->playing, 0);
        EXPECT_EQ(state_->currentSong, 0);
        auto boxes = sv::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_TRUE(boxes[0].dialogStyle);
        Dispatch(DrainMessages());
        EXPECT_EQ(configureRequests_, 1);  // the configuration dialog comes back
        // Nothing is drawn while no song plays.
        EXPECT_FALSE(sv::IdleStep(*state_, true));
    }
}

// The "maxevents" setting reaches the player: a song over it is refused and named with both
// numbers, a song at it plays, and a value that cannot be a limit is reported and replaced
// by the default.
TEST_F(PlaybackTest, ASongOverTheEventLimitIsNamedWithItsCount) {
    const std::string chord = Song("chord.mid", Chord());  // six events
    struct Case {
        int setting;
        const char* message;  // nullptr: the song plays
        const char* warning;  // expected on standard error, or ""
    };
    const Case cases[] = {
        {5, " has too many events to play (6; the limit is 5).", ""},
        {6, nullptr, ""},
        {-1, nullptr,
         "sonovis: the setting maxevents is -1, but a song needs at least one event; "
         "using 50000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        sv::ClearMessageBoxLog();
        ASSERT_TRUE(sv::WriteIntSetting(sv::Setting::MaxEvents, c.setting));
        ::testing::internal::CaptureStderr();
        sv::ApplyEventLimitSetting();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);
        UseSongs({chord});
        sv::StartCurrentSong(*state_);
        auto boxes = sv::MessageBoxLog();
        if (c.message == nullptr) {
            EXPECT_EQ(state_->playing, 1);
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(state_->playing, 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, chord + c.message);
        EXPECT_EQ(boxes[0].caption, "Error");
    }
}

TEST_F(PlaybackTest, TheEndOfASongStartsTheNextAndTheListWraps) {
    const std::string first = Song("first.mid", Chord());
    const std::string second = Song("second.mid", Chord());
    UseSongs({first, second});
    // Whoever listens hears of every start, with the song about to be opened.
    std::vector<int16_t> started;
    state_->songStarted = [&] { started.push_back(state_->currentSong); };
    sv::StartCurrentSong(*state_);
    EXPECT_EQ(started, (std::vector<int16_t>{0}));
    for (int16_t expected : {1, 0, 1}) {
        TakeLog();
        clock_->AdvanceBy(2'000'000);  // past the song's end
        DrainPlayed();
        EXPECT_EQ(state_->currentSong, expected);
        EXPECT_EQ(state_->playing, 1);
        // The end-of-song message reached AllNotesOff, then the generator was bound anew.
        std::string log = TakeLog();
        EXPECT_NE(log.find("AllNotesOff;DeInit;Init;DisplaySize(320,200,dc);"), std::string::npos)
            << log;
        EXPECT_EQ(started.back(), expected);
    }
    EXPECT_EQ(started.size(), 4u);
    state_->songStarted = nullptr;
}

TEST_F(PlaybackTest, ARandomGeneratorIsChosenAtTheSongChangeAndStored) {
    UseSongs({Song("only.mid", Chord())});
    state_->randomGenerator = 1;
    sv::StartCurrentSong(*state_);
    clock_->AdvanceBy(2'000'000);
    while (MP_GETMIDIMSG() != 0x10) {  // take the notes without steps
    }
    MP_PUTMIDIMSG(0x10);
    // Predict the choice: ten draws are discarded, then one below the catalogue size.
    sv::SeedRandom(4242);
    for (int i = 0; i < 10; ++i) {
        sv::NextRandom();
    }
    const int16_t expected = sv::RandomBelow(5);
    sv::SeedRandom(4242);
    EXPECT_TRUE(sv::IdleStep(*state_, false));
    EXPECT_EQ(state_->currentGenerator, expected);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Generator, -1), expected);
    EXPECT_EQ(state_->currentSong, 0);  // a one-song list starts the same song again
    EXPECT_EQ(state_->playing, 1);
}

TEST_F(PlaybackTest, ASongWithItsOwnSettingsPlaysWithItsGeneratorWhateverWasChosen) {
    UseSongs({Song("own.mid", Chord())});
    const std::string own = "[Colors]\nrandom=0\n[SonoVis]\nigen=4\nchan1-8=3\nchan9-16=0\n";
    std::ofstream((root_ / "own.ini").string()) << own;
    state_->randomGenerator = 1;
    for (int start = 0; start < 2; ++start) {
        // The first start, then the song change, where the random choice comes first.
        if (start == 0) {
            state_->currentGenerator = 1;
            sv::StartCurrentSong(*state_);
        } else {
            sv::WriteIntSetting(sv::Setting::Generator, 0);
            clock_->AdvanceBy(2'000'000);
            while (MP_GETMIDIMSG() != 0x10) {
            }
            MP_PUTMIDIMSG(0x10);
            EXPECT_TRUE(sv::IdleStep(*state_, false));
        }
        EXPECT_EQ(state_->playing, 1) << start;
        EXPECT_EQ(state_->currentGenerator, 4) << start;
        EXPECT_EQ(state_->channelMask, 3) << start;
        EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Generator, -1), 4) << start;
        std::ifstream image((install_ / "image.ini").string());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(image), {}), own) << start;
    }
}

TEST_F(PlaybackTest, ColoursAreMixedWhenTheCounterReachesItsThreshold) {
    MidiBytes song;
    for (uint32_t i = 0; i < 8; ++i) {
        song.NoteOn(i * 10, 0, static_cast<uint8_t>(40 + i), 100);
    }
    song.NoteOff(4800, 0, 40);  // the song goes on (its end would empty the queue)
    UseSongs({Song("run.mid", song)});
    sv::StartCurrentSong(*state_);
    state_->mixMode = 1;
    state_->mixCounter = 0;
    state_->mixThreshold = 3;
    TakeLog();
    clock_->AdvanceBy(1'000'000);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(sv::IdleStep(*state_, false));
    }
    EXPECT_EQ(TakeLog().find("AssignColors"), std::string::npos);
    EXPECT_TRUE(sv::IdleStep(*state_, false));
    EXPECT_EQ(TakeLog(), "AssignColors(0);NoteOn(0,42,100);");
    EXPECT_EQ(state_->mixCounter, 0);
    EXPECT_GE(state_->mixThreshold, 100);
    EXPECT_LT(state_->mixThreshold, 150);
    // The picture is cleared: the window repaints black and the generator forgets its notes.
    Dispatch(DrainMessages());
    EXPECT_EQ(TakeLog(), "AllNotesOff;");
}

TEST_F(PlaybackTest, APaintCallsTheGeneratorOnlyWhileASongPlays) {
    sv::Framebuffer* pixels = sv::WindowFramebuffer(window_);
    pixels->Fill(sv::Rgb(255, 255, 255));
    sv::InvalidateWindow(window_, true);
    Dispatch(DrainMessages());
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(pixels->At(0, 0), 0u);
    EXPECT_EQ(pixels->At(319, 199), 0u);

    UseSongs({Song("chord.mid", Chord())});
    sv::StartCurrentSong(*state_);
    TakeLog();
    sv::InvalidateWindow(window_, true);
    Dispatch(DrainMessages());
    EXPECT_EQ(TakeLog(), "AllNotesOff;");
}

TEST_F(PlaybackTest, ClosingWhilePlayingClosesThePlayerDeinitialisesOnceAndUnloads) {
    UseSongs({Song("chord.mid", Chord())});
    sv::StartCurrentSong(*state_);
    clock_->AdvanceTo(100'000);
    DrainPlayed();
    TakeLog();
    const auto libraries = state_->libraries;
    device_->Clear();
    sv::SendMessage(window_, sv::WM_CLOSE, 0, 0);
    EXPECT_EQ(sv::Program().appState, nullptr);
    EXPECT_EQ(sv::Program().running, 0);
    EXPECT_EQ(TakeLog(), "DeInit;");
    bool closed = false;
    for (const sv::CapturedMidi& call : device_->Calls()) {
        closed = closed || call.kind == sv::CapturedMidi::Kind::Close;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(device_->SoundingNoteCount(), 0);
    EXPECT_EQ(sv::FindExport(libraries[0], "Image_Number"), nullptr);
    EXPECT_EQ(sv::FindExport(libraries[1], "Image_Number"), nullptr);
    EXPECT_FALSE(sv::IsWindow(window_));
    EXPECT_TRUE(Contains(DrainMessages(), sv::WM_QUIT));
}

TEST_F(PlaybackTest, AGeneratorBoundForASongThatFailedIsDeinitialisedAtClose) {
    UseSongs({(root_ / "missing.mid").string()});
    sv::StartCurrentSong(*state_);
    ASSERT_EQ(state_->playing, 0);
    EXPECT_EQ(TakeLog(), "Init;DisplaySize(320,200,dc);");  // the new generator stays bound
    sv::SendMessage(window_, sv::WM_CLOSE, 0, 0);
    EXPECT_EQ(TakeLog(), "DeInit;");
}

}  // namespace
