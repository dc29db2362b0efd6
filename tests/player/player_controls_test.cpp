// Live controls, the message queue, the end of a song and moving the position, on the virtual
// clock with the capturing device.
#include <gmock/gmock.h>

#include "tests/player/PlayerHarness.h"

namespace sv::test {
namespace {

using Kind = CapturedMidi::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PlayerControlsTest : public PlayerTest {
  protected:
    std::vector<uint32_t> NoteMessages() const {
        std::vector<uint32_t> out;
        for (const Sent& s : NotesSent()) {
            out.push_back(s.message);
        }
        return out;
    }
    // Plays the next event group (the first one 100 ms after MP_START).
    void PlayNextGroup() { ASSERT_TRUE(clock_->RunNext()); }
};

TEST_F(PlayerControlsTest, TranspositionIsHeldWithinTheKeyRange) {
    Open(Song({Concat({Event(0, 0x90, 120, 9), Event(10, 0x80, 120, 0), Event(10, 0x91, 10, 9),
                       Event(10, 0x81, 10, 0)})}));
    player().MP_CHANGEOCTAVE(0, 1);
    player().MP_CHANGEOCTAVE(1, -2);
    player().MP_START();
    RunToTheEnd();
    EXPECT_THAT(NoteMessages(), ElementsAre(Short(0x90, 127, 9), Short(0x80, 127, 0),
                                            Short(0x91, 0, 9), Short(0x81, 0, 0)));
}

TEST_F(PlayerControlsTest, OctaveChangesStartWithTheNextNoteOn) {
    Open(Song({Concat({Event(0, 0x90, 60, 9), Event(10, 0x80, 60, 0), Event(10, 0x90, 60, 9),
                       Event(10, 0x80, 60, 0)})}));
    player().MP_START();
    PlayNextGroup();                 // note-on 60
    player().MP_CHANGEOCTAVE(0, 3);  // +36 is held at +24
    RunToTheEnd();
    // The held note is released where it was started; the next one is two octaves up.
    EXPECT_THAT(NoteMessages(), ElementsAre(Short(0x90, 60, 9), Short(0x80, 60, 0),
                                            Short(0x90, 84, 9), Short(0x80, 84, 0)));
    capture_->Clear();
    player().MP_CHANGEOCTAVE(0, -5);  // from +24: -36, no lower limit
    player().MP_START();
    RunToTheEnd();
    EXPECT_THAT(NoteMessages(), ElementsAre(Short(0x90, 24, 9), Short(0x80, 24, 0),
                                            Short(0x90, 24, 9), Short(0x80, 24, 0)));
}

TEST_F(PlayerControlsTest, MutedChannelIsSilentButStillFeedsTheQueue) {
    Open(Song({Concat({Event(0, 0x92, 60, 9), Event(0, 0x93, 61, 9), Event(10, 0xB2, 7, 99)})}));
    player().MP_TOGGLEMUTE(2);
    EXPECT_THAT(ShortsSent(),
                ElementsAre(Sent{0, Short(0xB2, 123, 0)}, Sent{0, Short(0xB2, 64, 0)}));
    EXPECT_EQ(CallsOf(Kind::Reset).size(), 1u);
    player().MP_START();
    PlayNextGroup();
    EXPECT_THAT(NoteMessages(), ElementsAre(Short(0x93, 61, 9)));
    EXPECT_THAT(player().DrainQueue(), ElementsAre(Short(0x92, 60, 9), Short(0x93, 61, 9)));
    RunToTheEnd();
    for (const Sent& sent : ShortsSent()) {
        EXPECT_NE(sent.message, Short(0xB2, 7, 99)) << "the channel's controller is muted too";
    }

    // Toggling again unmutes without sending anything.
    capture_->Clear();
    player().MP_TOGGLEMUTE(2);
    EXPECT_THAT(capture_->Calls(), IsEmpty());
}

TEST_F(PlayerControlsTest, NoteMaskChoosesWhatReachesTheQueueNotWhatSounds) {
    Open(Song({Concat({Event(0, 0x99, 36, 9), Event(0, 0x90, 60, 9), Event(10, 0x89, 36, 0),
                       Event(0, 0x80, 60, 0), Event(10, 0xB0, 7, 90)})}));
    EXPECT_EQ(player().MP_CHANNELMASK(0xFDFF), 0xFDFF);
    player().MP_START();
    PlayNextGroup();
    EXPECT_EQ(NoteMessages().size(), 2u);
    EXPECT_THAT(player().DrainQueue(), ElementsAre(Short(0x90, 60, 9)));
    player().MP_CHANNELMASK(0);
    PlayNextGroup();
    EXPECT_EQ(NoteMessages().size(), 4u);
    EXPECT_THAT(player().DrainQueue(), IsEmpty());
}

TEST_F(PlayerControlsTest, DrumMappingMovesChannel9To15) {
    Open(Song({Concat({Event(0, 0x99, 36, 127), Event(10, 0x89, 36, 0)})}));
    EXPECT_EQ(player().MP_MAPDRUMS(1), 1);
    EXPECT_EQ(player().MP_CHANGEVOLUME(9, 0), 0);
    player().MP_START();
    RunToTheEnd();
    const std::vector<Sent> sent = ShortsSent();
    EXPECT_EQ(sent.front().message, Short(0xBF, 7, 80));
    EXPECT_THAT(NoteMessages(), ElementsAre(0x007F249Fu, Short(0x8F, 36, 0)));
    // The end of the song: the queue holds the end-of-song message alone, unmapped.
    EXPECT_THAT(player().DrainQueue(), ElementsAre(kEndOfSongMessage));
    player().MP_MAPDRUMS(0);
    capture_->Clear();
    player().MP_START();
    clock_->RunNext();
    EXPECT_THAT(player().DrainQueue(), ElementsAre(Short(0x99, 36, 127)));
}

TEST_F(PlayerControlsTest, VolumeAndProgramAreSentAtOnceAndHeldInRange) {
    // The file's last program change of channel 4 is where relative changes start.
    Open(Song({Concat({Event(0, 0xC4, 10, 0), Event(0, 0xC4, 120, 0), Event(0, 0x94, 60, 9)})}));
    struct Step {
        uint16_t (*PlayerLibrary::*control)(int16_t, int16_t);
        int16_t channel;
        int16_t delta;
        uint32_t sent;
    } steps[] = {
        {&PlayerLibrary::MP_CHANGEVOLUME, 3, 60, Short(0xB3, 7, 127)},
        {&PlayerLibrary::MP_CHANGEVOLUME, 3, -200, Short(0xB3, 7, 0)},
        {&PlayerLibrary::MP_CHANGEVOLUME, 3, 5, Short(0xB3, 7, 5)},
        {&PlayerLibrary::MP_CHANGEPROGRAM, 4, 10, Short(0xC4, 127, 0)},
        {&PlayerLibrary::MP_CHANGEPROGRAM, 4, -10, Short(0xC4, 117, 0)},
        {&PlayerLibrary::MP_CHANGEPROGRAM, 5, -1, Short(0xC5, 0, 0)},
        {&PlayerLibrary::MP_CHANGEPROGRAM, 5, 1, Short(0xC5, 1, 0)},
    };
    for (const Step& step : steps) {
        capture_->Clear();
        EXPECT_EQ((player().*step.control)(step.channel, step.delta), 0);
        EXPECT_THAT(ShortsSent(), ElementsAre(Sent{0, step.sent}));
    }
    EXPECT_EQ(player().MP_CHANGEVOLUME(16, 1), MMSYSERR_ERROR);  // no such channel
}

TEST_F(PlayerControlsTest, QueueKeepsTheOldest65536AndCountsEveryDrop) {
    EXPECT_EQ(player().MP_DROPPEDCOUNT(), 0u);
    for (uint32_t i = 1; i <= 65538; ++i) {
        player().MP_PUTMIDIMSG(i);
    }
    std::vector<uint32_t> expected;
    for (uint32_t i = 1; i <= 65536; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(player().DrainQueue(), expected);
    EXPECT_EQ(player().MP_DROPPEDCOUNT(), 2u);
    EXPECT_EQ(player().MP_GETMIDIMSG(), 0u);
    // The ring goes on past its end.
    for (uint32_t i = 1; i <= 300; ++i) {
        player().MP_PUTMIDIMSG(1000 + i);
    }
    EXPECT_EQ(player().DrainQueue().size(), 300u);
}

TEST_F(PlayerControlsTest, PackingOfQueuedNotes) {
    Open(Song({Concat({Event(0, 0x93, 60, 100), Event(10, 0x83, 60, 0)})}));
    player().MP_START();
    PlayNextGroup();
    EXPECT_THAT(player().DrainQueue(), ElementsAre(0x00643C93u));
}

TEST_F(PlayerControlsTest, EndOfSongRewindsSilencesAndQueuesTheEndOfSongMessage) {
    Open(Song({Concat({Event(0, 0x90, 60, 9), Event(0, 0x91, 62, 9), Event(480, 0x90, 64, 9)})}));
    player().MP_START();
    RunToTheEnd();
    EXPECT_EQ(clock_->PendingCount(), 0);
    EXPECT_EQ(capture_->SoundingNoteCount(), 0);
    const std::vector<CapturedMidi> calls = capture_->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, Kind::Reset);
    // The notes not yet taken are lost; the end-of-song message comes alone, then nothing.
    EXPECT_EQ(player().MP_GETMIDIMSG(), kEndOfSongMessage);
    EXPECT_EQ(player().MP_GETMIDIMSG(), 0u);

    // Stopped at the head: a new start plays the song from its beginning.
    capture_->Clear();
    player().MP_START();
    PlayNextGroup();
    EXPECT_THAT(NoteMessages(), ElementsAre(Short(0x90, 60, 9), Short(0x91, 62, 9)));
}

// Groups one second apart (960 ticks at 120 bpm), with a change to 60 bpm at the third, after
// which 480 ticks last a second: keys 1..5 at 0, 1, 2, 3 and 4 s.
Bytes FiveSeconds() {
    return Song({Concat({Event(0, 0x90, 1, 1), Event(960, 0x90, 2, 1), TempoEvent(500000, 960),
                         Event(0, 0x90, 3, 1), TempoEvent(1000000), Event(480, 0x90, 4, 1),
                         Event(480, 0x90, 5, 1)})});
}

// The key of the first note played after MP_START; playback is stopped again afterwards.
int FirstKeyPlayed(PlayerLibrary& player, CapturingMidiDevice& capture, VirtualClock& clock) {
    capture.Clear();
    player.MP_START();
    int key = -1;
    while (key < 0 && clock.RunNext()) {
        for (const CapturedMidi& call : capture.Calls()) {
            if (call.kind == Kind::Short && (call.message & 0xF0) == 0x90) {
                key = int((call.message >> 8) & 0x7F);
                break;
            }
        }
    }
    player.MP_STOP();
    return key;
}

TEST_F(PlayerControlsTest, MoveForwardAndBackInWholeSeconds) {
    struct Case {
        std::vector<int16_t> moves;
        int key;
    } cases[] = {
        {{0}, 1},        // stays
        {{1}, 2},        // exactly one second ahead
        {{2}, 3},        // lands on the tempo change that opens key 3's group
        {{3}, 4},        // past the change to 60 bpm key 4 measures 5 s (2.5 s at 120 bpm)
        {{1, -1}, 1},    // back one second
        {{3, -100}, 1},  // back past the first event: the first event
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.moves));
        Open(FiveSeconds());
        for (int16_t move : c.moves) {
            player().MP_MOVE(move);
        }
        EXPECT_EQ(FirstKeyPlayed(player(), *capture_, *clock_), c.key);
    }
}

// Moving back over a tempo change sets the tempo to that change's value, which then measures
// the rest of the way.
TEST_F(PlayerControlsTest, MovingBackOverATempoChangeTakesItsValue) {
    Open(FiveSeconds());
    player().MP_MOVE(3);  // at key 4, 60 bpm
    EXPECT_EQ(player().MP_GETTEMPO(), 60);
    player().MP_SETTEMPO(240);
    player().MP_MOVE(-1);  // 0.25 s back to the change at 240 bpm, then 1 s at 60 bpm
    EXPECT_EQ(player().MP_GETTEMPO(), 60);
    EXPECT_EQ(FirstKeyPlayed(player(), *capture_, *clock_), 3);
}

TEST_F(PlayerControlsTest, MovePastTheEndThenStartEndsTheSong) {
    Open(FiveSeconds());
    player().MP_MOVE(10);
    player().MP_MOVE(10);  // a second move past the end must not fail
    player().MP_START();
    EXPECT_EQ(clock_->PendingCount(), 0);
    EXPECT_THAT(player().DrainQueue(), ElementsAre(kEndOfSongMessage));
    // Moving back from past the end counts from the last event.
    player().MP_MOVE(0);
    EXPECT_EQ(FirstKeyPlayed(player(), *capture_, *clock_), 5);
}

TEST_F(PlayerControlsTest, StopLeavesNothingPendingOrSounding) {
    Open(FiveSeconds());
    player().MP_START();
    PlayNextGroup();
    EXPECT_EQ(capture_->SoundingNoteCount(), 1);
    player().MP_STOP();
    EXPECT_EQ(clock_->PendingCount(), 0);
    EXPECT_EQ(capture_->SoundingNoteCount(), 0);
    EXPECT_EQ(player().MP_GETMIDIMSG(), 0u);  // the queue is emptied
    player().MP_STOP();                       // stopping again sends nothing
    capture_->Clear();
    player().MP_STOP();
    EXPECT_THAT(capture_->Calls(), IsEmpty());
}

}  // namespace
}  // namespace sv::test
