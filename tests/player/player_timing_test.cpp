// Timer-driven playback on the virtual clock: when each event group goes out.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "smf/MidiFileReader.h"
#include "tests/player/PlayerHarness.h"

namespace sv::test {
namespace {

using ::testing::ElementsAre;

constexpr int64_t kMs = 1000;

class PlayerTimingTest : public PlayerTest {};

TEST_F(PlayerTimingTest, EqualTimesGoOutTogetherInListOrder) {
    // Two tracks with events at tick 0 and 480: track 1's events of a time come first.
    Open(Song({Concat({Event(0, 0x90, 60, 1), Event(0, 0x91, 61, 1), Event(480, 0x80, 60, 0)}),
               Concat({Event(0, 0x92, 62, 1), Event(480, 0x82, 62, 0)})}));
    player().MP_START();
    EXPECT_EQ(clock_->NextDeadline(), 100 * kMs);  // the first group 100 ms after the start
    RunToTheEnd();
    EXPECT_THAT(
        NotesSent(),
        ElementsAre(Sent{100 * kMs, Short(0x90, 60, 1)}, Sent{100 * kMs, Short(0x91, 61, 1)},
                    Sent{100 * kMs, Short(0x92, 62, 1)}, Sent{600 * kMs, Short(0x80, 60, 0)},
                    Sent{600 * kMs, Short(0x82, 62, 0)}));
}

TEST_F(PlayerTimingTest, SingleGapsAreTheirExactLength) {
    Open(Song({Concat({Event(0, 0x90, 1, 1), Event(480, 0x90, 2, 1), Event(100000, 0x90, 3, 1)})}));
    player().MP_START();
    RunToTheEnd();
    const std::vector<Sent> notes = NotesSent();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].micros - notes[0].micros, 500 * kMs);
    // 100000 ticks are 104166.666... ms: the group goes out at that instant (the capture
    // reads whole microseconds).
    EXPECT_EQ(notes[2].micros - notes[1].micros, 104166666);
}

TEST_F(PlayerTimingTest, TempoChangesAndSetTempoTakeEffectForTheNextGap) {
    // 480 ticks = 500 ms at the start; the change to 250000 halves the gaps after it.
    Open(Song({Concat({TempoEvent(500000), Event(0, 0x90, 1, 1), Event(480, 0x90, 2, 1),
                       TempoEvent(250000), Event(480, 0x90, 3, 1), Event(480, 0x90, 4, 1)})}));
    player().MP_START();
    RunToTheEnd();
    std::vector<int64_t> times;
    for (const Sent& s : NotesSent()) {
        times.push_back(s.micros / kMs);
    }
    EXPECT_THAT(times, ElementsAre(100, 600, 850, 1100));
}

TEST_F(PlayerTimingTest, SetTempoTakesEffectFromTheNextGapPlaybackTimes) {
    Open(Song({Concat({TempoEvent(500000), Event(0, 0x90, 1, 1), Event(480, 0x90, 2, 1),
                       Event(480, 0x90, 3, 1), Event(480, 0x90, 4, 1)})}));
    player().MP_START();
    clock_->AdvanceTo(100 * kMs);  // the first group; the gap after it is already armed
    player().MP_SETTEMPO(240);     // 250000 us per quarter
    RunToTheEnd();
    std::vector<int64_t> times;
    for (const Sent& s : NotesSent()) {
        times.push_back(s.micros / kMs);
    }
    EXPECT_THAT(times, ElementsAre(100, 600, 850, 1100));
}

// Gaps of one tick last 1.0417 ms each: truncating each gap alone would play 96 of them in
// 96 ms. Every event goes out at its exact instant instead.
TEST_F(PlayerTimingTest, EveryGroupAtItsExactInstant) {
    Bytes events = Event(0, 0x90, 0, 1);
    for (int i = 1; i <= 96 * 4; ++i) {
        Append(events, Event(1, 0x90, uint8_t(i % 128), 1));
    }
    Open(Song({events}));
    player().MP_START();
    RunToTheEnd();
    const std::vector<Sent> notes = NotesSent();
    ASSERT_EQ(notes.size(), 96u * 4 + 1);
    for (size_t i = 0; i < notes.size(); ++i) {
        const double exactMs = 100.0 + i * 500.0 / 480.0;
        const double sentMs = notes[i].micros / 1000.0;
        // Within the microsecond the capture reads.
        EXPECT_LE(sentMs, exactMs + 1e-9) << i;
        EXPECT_GT(sentMs, exactMs - 0.001) << i;
    }
    EXPECT_EQ(notes.back().micros, 500 * kMs);  // 384 ticks: exactly 400 ms after the first
}

TEST_F(PlayerTimingTest, RestartCountsAfreshWithTheFirstDelayOf100Ms) {
    Bytes events = Event(0, 0x90, 0, 1);
    for (int i = 1; i <= 4; ++i) {
        Append(events, Event(1, 0x90, uint8_t(i), 1));
    }
    Append(events, Event(480, 0x90, 9, 1));
    Open(Song({events}));
    player().MP_START();
    clock_->AdvanceTo(103125);  // four groups 1.0417 ms apart: the fourth at 103.125 ms
    ASSERT_EQ(NotesSent().size(), 4u);
    player().MP_STOP();
    EXPECT_EQ(clock_->PendingCount(), 0);
    capture_->Clear();
    clock_->AdvanceTo(200 * kMs);
    player().MP_START();  // the group that was waited for goes out 100 ms after the restart
    RunToTheEnd();
    const std::vector<Sent> notes = NotesSent();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (Sent{300 * kMs, Short(0x90, 4, 1)}));
    EXPECT_EQ(notes[1].micros, 800 * kMs);  // 480 ticks from a fresh start: exactly 500 ms
}

// A real song with hundreds of tempo changes: every note goes out within 1 ms of the file's
// tempo map (the tempo the song starts with is its first tempo change, as the player reads
// it), and the schedule does not drift by the end.
TEST_F(PlayerTimingTest, RealSongKeepsItsTempoMap) {
    const fs::path path = fs::path(SV_MIDI_CORPUS) / "music/claire_de_lune.mid";
    // tick -> the tempo from that tick on: the last change read at a tick wins, as all
    // changes of one tick go out in one group in reading order.
    static std::map<int32_t, uint32_t> tempoAt;
    static uint32_t firstTempo = 0;
    static std::vector<int32_t> noteTicks;
    static int32_t firstEventTick = INT32_MAX;  // the head of the player's list
    static int16_t division = 0;
    static FILE* file = nullptr;
    tempoAt.clear();
    noteTicks.clear();
    firstEventTick = INT32_MAX;
    static auto seen = [] { firstEventTick = std::min(firstEventTick, Mf_tracktime); };
    file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Mf_getc = [] { return std::getc(file); };
    Mf_onheader = [](int16_t, int16_t, int16_t d) { division = d; };
    Mf_ontempochange = [](uint32_t tempo) {
        if (tempoAt.empty()) {
            firstTempo = tempo;
        }
        tempoAt[Mf_tracktime] = tempo;
        seen();
    };
    Mf_onnoteon = [](int16_t, int16_t, int16_t v) { noteTicks.push_back(Mf_tracktime); };
    Mf_onnoteoff = [](int16_t, int16_t, int16_t) { seen(); };
    Mf_oncontroller = [](int16_t, int16_t, int16_t) { seen(); };
    Mf_onprogramchange = [](int16_t, int16_t) { seen(); };
    Mf_onpitchwheel = [](int16_t, int16_t, int16_t) { seen(); };
    Mf_onkeypressure = [](int16_t, int16_t, int16_t) { seen(); };
    Mf_onchannelpressure = [](int16_t, int16_t) { seen(); };
    mfread();
    std::fclose(file);
    ASSERT_GT(tempoAt.size(), 100u);

    ASSERT_EQ(player().MP_OPEN(1, 0, path.c_str()), 0);
    capture_->Clear();
    player().MP_START();
    RunToTheEnd();

    // Exact time of a tick: the first tempo read applies from tick 0.
    std::sort(noteTicks.begin(), noteTicks.end());
    auto exactMs = [&](int32_t tick) {
        double ms = 0;
        int32_t at = 0;
        uint32_t tempo = firstTempo;
        for (const auto& [changeTick, value] : tempoAt) {
            if (changeTick >= tick) {
                break;
            }
            ms += mfseconds(uint32_t(changeTick - at), division, tempo) * 1000;
            at = changeTick;
            tempo = value;
        }
        return ms + mfseconds(uint32_t(tick - at), division, tempo) * 1000;
    };
    std::vector<Sent> noteOns;
    for (const Sent& s : NotesSent()) {
        if ((s.message & 0xF0) == 0x90) {
            noteOns.push_back(s);
        }
    }
    ASSERT_EQ(noteOns.size(), noteTicks.size());
    firstEventTick = std::min(firstEventTick, noteTicks.front());
    const double start = exactMs(firstEventTick);
    double worst = 0;
    for (size_t i = 0; i < noteOns.size(); ++i) {
        const double expected = 100.0 + exactMs(noteTicks[i]) - start;
        const double error = expected - noteOns[i].micros / 1000.0;
        worst = std::max(worst, std::abs(error));
        ASSERT_GE(error, -1e-6) << "note " << i << " early";
        ASSERT_LT(error, 1.0) << "note " << i << " late";
    }
    RecordProperty("worst_error_ms", std::to_string(worst));
}

}  // namespace
}  // namespace sv::test
