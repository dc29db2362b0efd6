// Opening and closing songs: results, the first-open initialisation, what carries over from
// song to song, system-exclusive messages while loading, and the library's boundaries.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>

#include "smf/MidiFileReader.h"
#include "tests/player/PlayerHarness.h"

namespace sv::test {
namespace {

using Kind = CapturedMidi::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PlayerOpenTest : public PlayerTest {};

Bytes OneNoteSong(uint8_t channel = 0) {
    return Song({Concat(
        {Event(0, uint8_t(0x90 | channel), 60, 100), Event(480, uint8_t(0x80 | channel), 60, 0)})});
}

std::vector<Kind> Kinds(const std::vector<CapturedMidi>& calls) {
    std::vector<Kind> kinds;
    for (const CapturedMidi& call : calls) {
        kinds.push_back(call.kind);
    }
    return kinds;
}

TEST_F(PlayerOpenTest, ResultsOfOpenAndWhatAFailureLeavesClosed) {
    const std::string good = WriteSong(OneNoteSong());
    const std::string text = WriteSong(Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'}, "a.mid");
    const std::string noEvents = WriteSong(Song({EndOfTrack()}), "empty.mid");
    const std::string cutShort = WriteSong(
        Concat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0x90, 60}}), "cut.mid");
    const std::string missing = (directory_ / "missing.mid").string();

    EXPECT_EQ(player().MP_OPEN(1, 0, missing.c_str()), -2);
    EXPECT_EQ(player().MP_OPEN(1, 0, good.c_str()), 0);  // same port, right after a failure
    capture_->Clear();
    EXPECT_EQ(player().MP_OPEN(1, 0, text.c_str()), -3);
    // The open song is closed first; the device opened for the text file is closed again.
    EXPECT_THAT(Kinds(capture_->Calls()), ElementsAre(Kind::Close, Kind::Open, Kind::Close));
    EXPECT_EQ(player().MP_OPEN(1, 0, noEvents.c_str()), -3);
    EXPECT_EQ(player().MP_OPEN(1, 0, cutShort.c_str()), -3);  // any reader error

    capture_->SetFailOpen(true);
    EXPECT_EQ(player().MP_OPEN(1, 0, good.c_str()), -1);
    capture_->SetFailOpen(false);
    EXPECT_EQ(player().MP_OPEN(1, 0, good.c_str()), 0);
    EXPECT_EQ(player().MP_CLOSE(), 0);
    EXPECT_NE(player().MP_CLOSE(), 0);  // no device left to close
}

// Every channel: reset controllers, poly mode, volume 80 -- on the library's first successful
// device open only, even when that open then fails on the file.
TEST_F(PlayerOpenTest, FirstDeviceOpenOfTheLibraryInitialisesEveryChannelOnce) {
    capture_->SetFailOpen(true);
    EXPECT_EQ(player().MP_OPEN(1, 0, "none.mid"), -1);
    capture_->SetFailOpen(false);
    EXPECT_EQ(player().MP_OPEN(1, 0, (directory_ / "none.mid").c_str()), -2);
    std::vector<uint32_t> expected;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        expected.push_back(Short(0xB0 | channel, 124, 0));
        expected.push_back(Short(0xB0 | channel, 127, 0));
        expected.push_back(Short(0xB0 | channel, 7, 80));
    }
    std::vector<uint32_t> sent;
    for (const Sent& s : ShortsSent()) {
        sent.push_back(s.message);
    }
    EXPECT_EQ(sent, expected);

    capture_->Clear();
    EXPECT_EQ(player().MP_OPEN(1, 0, WriteSong(OneNoteSong()).c_str()), 0);
    EXPECT_THAT(ShortsSent(), IsEmpty());
}

// Mute carries over from song to song, except that the first open unmutes everything.
TEST_F(PlayerOpenTest, MutesCarryOverButTheFirstOpenClearsThem) {
    player().MP_TOGGLEMUTE(2);  // before any song: no device to silence, nothing fails
    Open(OneNoteSong(2));
    player().MP_START();
    RunToTheEnd();
    EXPECT_EQ(NotesSent().size(), 2u);

    player().MP_TOGGLEMUTE(2);
    Open(OneNoteSong(2));
    player().MP_START();
    RunToTheEnd();
    EXPECT_THAT(NotesSent(), IsEmpty());
    EXPECT_EQ(player().DrainQueue(), std::vector<uint32_t>{kEndOfSongMessage});
}

TEST_F(PlayerOpenTest, TempoStartsAt120AndOnlyTheFirstTempoChangeOfAFileSetsIt) {
    EXPECT_EQ(player().MP_GETTEMPO(), 120);
    Open(Song({Concat({Event(0, 0x90, 60, 1), Event(480, 0x80, 60, 0)})}));
    player().MP_START();
    RunToTheEnd();
    EXPECT_EQ(NotesSent().at(1).micros - NotesSent().at(0).micros, 500000);

    // A tempo track with two changes, notes in the next track: the first change is in force
    // as soon as the song is open.
    Open(Song({Concat({TempoEvent(250000), TempoEvent(1000000, 960)}),
               Concat({Event(0, 0x90, 60, 1), Event(480, 0x80, 60, 0)})}));
    EXPECT_EQ(player().MP_GETTEMPO(), 240);
    player().MP_START();
    RunToTheEnd();
    EXPECT_EQ(NotesSent().at(1).micros - NotesSent().at(0).micros, 250000);

    // The tempo is not reset by opening: a song without tempo changes keeps the last one.
    EXPECT_EQ(player().MP_GETTEMPO(), 60);
    Open(OneNoteSong());
    EXPECT_EQ(player().MP_GETTEMPO(), 60);
}

TEST_F(PlayerOpenTest, TempoInBeatsPerMinute) {
    player().MP_SETTEMPO(125);
    EXPECT_EQ(player().MP_GETTEMPO(), 125);
    Open(OneNoteSong());
    player().MP_START();
    RunToTheEnd();
    EXPECT_EQ(NotesSent().at(1).micros - NotesSent().at(0).micros, 480000);  // 480000 us/quarter

    player().MP_SETTEMPO(0);  // names no tempo: ignored
    player().MP_SETTEMPO(-5);
    EXPECT_EQ(player().MP_GETTEMPO(), 125);
    // 90 bpm is 666666 us, which reads back as 90.00009 bpm.
    player().MP_SETTEMPO(90);
    EXPECT_EQ(player().MP_GETTEMPO(), 90);
    // A file tempo of 0 is faster than any 16-bit number of beats.
    Open(Song({Concat({TempoEvent(0), Event(0, 0x90, 60, 1)})}));
    EXPECT_EQ(player().MP_GETTEMPO(), 32767);
}

TEST_F(PlayerOpenTest, SystemExclusiveMessagesGoOutWhileLoading) {
    const Bytes sysex = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes song = Song({Concat({sysex, Event(0, 0x90, 60, 1), sysex})});
    ASSERT_EQ(player().MP_OPEN(1, 0, WriteSong(song).c_str()), 0);
    const std::vector<CapturedMidi> longs = CallsOf(Kind::Long);
    ASSERT_EQ(longs.size(), 2u);
    EXPECT_EQ(longs[0].bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    player().MP_CLOSE();

    // A device that refuses them does not hold the loading up.
    capture_->SetRefuseLongMessages(true);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(player().MP_OPEN(1, 0, WriteSong(song).c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
}

TEST_F(PlayerOpenTest, StartWithoutASongQueuesTheEndOfSongAndArmsNoTimer) {
    player().MP_START();
    EXPECT_EQ(clock_->PendingCount(), 0);
    EXPECT_EQ(player().DrainQueue(), std::vector<uint32_t>{kEndOfSongMessage});

    Open(OneNoteSong());
    player().MP_CLOSE();
    player().MP_START();
    EXPECT_EQ(clock_->PendingCount(), 0);
    EXPECT_EQ(player().DrainQueue(), std::vector<uint32_t>{kEndOfSongMessage});

    // Nothing open: none of these may fail.
    player().MP_REWIND();
    player().MP_MOVE(10);
    player().MP_MOVE(-10);
    player().MP_STOP();
    player().MP_SKIP(1, 2);
    EXPECT_EQ(player().MP_CHANGEVOLUME(0, 5), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(clock_->PendingCount(), 0);
}

// Every file of the corpus either opens and plays to its end (rewound, silent, the end-of-song
// message queued) or is refused as not usable.
TEST_F(PlayerOpenTest, EveryCorpusFileOpensAndPlaysOrIsRefused) {
    int played = 0;
    for (const auto& entry : fs::recursive_directory_iterator(SV_MIDI_CORPUS)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const int16_t result = player().MP_OPEN(1, 0, entry.path().c_str());
        if (result != 0) {
            EXPECT_EQ(result, -3);
            continue;
        }
        player().MP_START();
        RunToTheEnd();
        EXPECT_EQ(capture_->SoundingNoteCount(), 0);
        EXPECT_EQ(player().MP_GETMIDIMSG(), kEndOfSongMessage);
        ++played;
    }
    EXPECT_GT(played, 30);
}

// The player's reader is its own: the program's copy (this test's) keeps its handlers and is
// not called while the player reads a song, and the library exports nothing but MP_*.
TEST(PlayerLibraryBoundary, ReaderCopiesStayApartAndOnlyMpExportsLeave) {
    static int ourGetcCalls = 0;
    Mf_getc = [] {
        ++ourGetcCalls;
        return -1;
    };
    auto ourGetc = Mf_getc;
    VirtualClock::Install();
    CapturingMidiDevice::Install();
    const fs::path song = fs::path(SV_MIDI_CORPUS) / "edge/dummy.mid";
    EXPECT_EQ(::MP_OPEN(1, 0, song.c_str()), 0);  // the linked library, not a copy
    EXPECT_EQ(::MP_CLOSE(), 0);
    EXPECT_EQ(Mf_getc, ourGetc);
    EXPECT_EQ(ourGetcCalls, 0);
    UseSystemMidiDevices();
    VirtualClock::UseRealClock();

    const std::string command =
        "nm -D --defined-only " + (fs::path(SV_BINARY_DIR) / "libsv_play.so").string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (type == "T" || type == "D" || type == "B" || type == "W" || type == "V") {
            exported.push_back(name);
        }
    }
    ASSERT_EQ(pclose(pipe), 0);
    // The linker's own section markers (some builds export them) carry no code or state.
    const std::set<std::string> linkerMarkers = {"__bss_start", "_edata", "_end", "_init", "_fini"};
    int mpExports = 0;
    for (const std::string& name : exported) {
        if (name.rfind("MP_", 0) == 0) {
            ++mpExports;
        } else {
            EXPECT_EQ(linkerMarkers.count(name), 1u) << name << " leaves the library";
        }
    }
    EXPECT_EQ(mpExports, 19);  // the 18 operations and MP_SETWAKEUP
}

}  // namespace
}  // namespace sv::test
