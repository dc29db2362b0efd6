// Opening and closing songs: results, the first-open initialisation, what carries over from
// song to song, system-exclusive messages while loading, and the library's boundaries.
#include <gmock/gmock.h>

#include <algorithm>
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

// A file over the event limit is refused as not usable before anything of it is loaded or
// sent: the device opened for it is closed again, its system-exclusive message does not go
// out and its tempo is not taken. Its event count says why it was refused.
TEST_F(PlayerOpenTest, EventLimitRefusesAFileJustOverItAndTellsItsCount) {
    const Bytes sysex = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Four events: the tempo change, the program change and the two notes (sysex is none).
    const std::string song =
        WriteSong(Song({Concat({TempoEvent(400000), sysex, Event(0, 0xC0, 5, 0)}),
                        Concat({Event(0, 0x90, 60, 1), Event(480, 0x80, 60, 0)})}),
                  "limit.mid");
    EXPECT_EQ(player().MP_LASTEVENTCOUNT(), 0u);
    Open(OneNoteSong());  // the library's first device open, which initialises the channels
    EXPECT_EQ(player().MP_LASTEVENTCOUNT(), 2u);
    struct Case {
        uint32_t limit;
        int16_t result;
    };
    for (const Case& c : {Case{3, -3}, Case{0, -3}, Case{4, 0}, Case{UINT32_MAX, 0}}) {
        SCOPED_TRACE(c.limit);
        player().MP_CLOSE();
        capture_->Clear();
        player().MP_SETMAXEVENTS(c.limit);
        EXPECT_EQ(player().MP_OPEN(1, 0, song.c_str()), c.result);
        EXPECT_EQ(player().MP_LASTEVENTCOUNT(), 4u);
        if (c.result != 0) {
            EXPECT_THAT(Kinds(capture_->Calls()), ElementsAre(Kind::Open, Kind::Close));
            EXPECT_EQ(player().MP_GETTEMPO(), 120);
        } else {
            EXPECT_EQ(CallsOf(Kind::Long).size(), 1u);
            EXPECT_EQ(player().MP_GETTEMPO(), 150);
        }
    }
    // The limit stays; an open that reads no file counts nothing.
    EXPECT_EQ(player().MP_OPEN(1, 0, (directory_ / "missing.mid").c_str()), -2);
    EXPECT_EQ(player().MP_LASTEVENTCOUNT(), 0u);
    player().MP_SETMAXEVENTS(3);
    EXPECT_EQ(player().MP_OPEN(1, 0, song.c_str()), -3);
}

// Tracks are merged into one time order in which, on equal times, the earlier track's events
// come first and each track keeps its own order: for 65,535 tracks that all start at tick 0
// as for tracks with random gaps and many ties.
TEST_F(PlayerOpenTest, ManyTracksPlayInTimeOrderWithEarlierTracksFirst) {
    struct Note {
        uint32_t tick;
        uint32_t message;
    };
    auto shortTracks = [] {
        std::vector<std::vector<Note>> tracks;
        for (uint32_t t = 0; t < 65535; ++t) {
            const auto channel = static_cast<uint8_t>(t % 16);
            const auto key = static_cast<uint8_t>(t % 128);
            tracks.push_back(
                {{0, Short(0x90 | channel, key, 1)}, {1, Short(0x80 | channel, key, 0)}});
        }
        return tracks;
    };
    auto randomTracks = [] {
        std::vector<std::vector<Note>> tracks(40);
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % below;
        };
        for (std::vector<Note>& track : tracks) {
            uint32_t tick = 0;
            for (int i = 0; i < 50; ++i) {
                tick += next(4);
                const auto status = static_cast<uint8_t>((next(2) != 0 ? 0x90 : 0x80) | next(16));
                track.push_back({tick, Short(status, uint8_t(next(128)), uint8_t(next(128)))});
            }
        }
        return tracks;
    };
    for (const auto& tracks : {shortTracks(), randomTracks()}) {
        SCOPED_TRACE(tracks.size());
        std::vector<Bytes> trackBytes;
        std::vector<Note> expected;
        for (const std::vector<Note>& track : tracks) {
            Bytes events;
            uint32_t tick = 0;
            for (const Note& note : track) {
                Append(events, Event(note.tick - tick, uint8_t(note.message),
                                     uint8_t(note.message >> 8), uint8_t(note.message >> 16)));
                tick = note.tick;
                expected.push_back(note);
            }
            trackBytes.push_back(events);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Note& a, const Note& b) { return a.tick < b.tick; });
        Open(Song(trackBytes));
        EXPECT_EQ(player().MP_LASTEVENTCOUNT(), expected.size());
        player().MP_START();
        RunToTheEnd();
        std::vector<uint32_t> sent;
        for (const Sent& s : NotesSent()) {
            sent.push_back(s.message);
        }
        std::vector<uint32_t> expectedMessages;
        for (const Note& note : expected) {
            expectedMessages.push_back(note.message);
        }
        EXPECT_TRUE(sent == expectedMessages) << "the notes went out in another order";
        player().MP_CLOSE();
    }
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
    // The 18 operations, MP_SETWAKEUP, the event limit's two, the queue's drop count and the
    // live input's two (MP_OPENLIVE, MP_INPUTMSG).
    EXPECT_EQ(mpExports, 24);
}

}  // namespace
}  // namespace sv::test
