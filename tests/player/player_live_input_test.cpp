// Live input through the player: MP_INPUTMSG sounds a keyboard's messages with the channel's
// live controls and returns what to draw; MP_OPENLIVE opens the device without a song. On the
// virtual clock with the capturing device.
#include <gmock/gmock.h>

#include <functional>

#include "tests/player/PlayerHarness.h"

namespace sv::test {
namespace {

using Kind = CapturedMidi::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture in which each test opens the device without a song, so the capture holds only what the
// test itself causes.
class PlayerLiveInputTest : public PlayerTest {
  protected:
    // Opens device 0 live and clears what the open sent, so later checks see only the effects of
    // input and controls.
    void OpenLive() {
        ASSERT_EQ(player().MP_OPENLIVE(1, 0), 0);
        capture_->Clear();
    }
    // The words of every short message sent, in sending order and without times; unlike NotesSent
    // it keeps controllers and program changes.
    std::vector<uint32_t> Shorts() const {
        std::vector<uint32_t> out;
        for (const Sent& s : ShortsSent()) {
            out.push_back(s.message);
        }
        return out;
    }
};

// One row of the table: `controls` runs after the live open and before the input, `sent` is
// compared with every short message and `drawn` with the return value, where 0 means nothing to
// draw.
struct InputCase {
    const char* what;
    std::function<void(PlayerLibrary&)> controls;
    uint32_t input;
    std::vector<uint32_t> sent;  // what reaches the device
    uint32_t drawn;              // what MP_INPUTMSG returns
};

TEST_F(PlayerLiveInputTest, InputGoesThroughTheChannelsControls) {
    const InputCase cases[] = {
        {"a plain note-on",
         [](PlayerLibrary&) {},
         Short(0x90, 60, 100),
         {Short(0x90, 60, 100)},
         Short(0x90, 60, 100)},
        {"a note-on with velocity 0 stays one",
         [](PlayerLibrary&) {},
         Short(0x93, 60, 0),
         {Short(0x93, 60, 0)},
         Short(0x93, 60, 0)},
        {"transposed up, held at 127",
         [](PlayerLibrary& p) { p.MP_CHANGEOCTAVE(0, 1); },
         Short(0x90, 120, 9),
         {Short(0x90, 127, 9)},
         Short(0x90, 127, 9)},
        {"transposed down",
         [](PlayerLibrary& p) { p.MP_CHANGEOCTAVE(2, -1); },
         Short(0x92, 64, 70),
         {Short(0x92, 52, 70)},
         Short(0x92, 52, 70)},
        {"a muted channel is silent but still draws",
         [](PlayerLibrary& p) { p.MP_TOGGLEMUTE(1); },
         Short(0x91, 64, 80),
         {},
         Short(0x91, 64, 80)},
        {"a channel outside the note mask sounds but draws nothing",
         [](PlayerLibrary& p) { p.MP_CHANNELMASK(0xFFFE); },
         Short(0x90, 60, 100),
         {Short(0x90, 60, 100)},
         0},
        {"drums move to channel 16",
         [](PlayerLibrary& p) { p.MP_MAPDRUMS(1); },
         Short(0x99, 36, 127),
         {Short(0x9F, 36, 127)},
         Short(0x9F, 36, 127)},
        {"a controller sounds and draws nothing",
         [](PlayerLibrary&) {},
         Short(0xB4, 1, 64),
         {Short(0xB4, 1, 64)},
         0},
        {"a muted channel's pitch bend is not sent",
         [](PlayerLibrary& p) { p.MP_TOGGLEMUTE(5); },
         Short(0xE5, 0, 64),
         {},
         0},
        {"a system message is refused", [](PlayerLibrary&) {}, 0xF8, {}, 0},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Mute is a toggle, and octave, mask and drum mapping persist, so each case needs a fresh
        // copy or one case's controls would leak into the next.
        player_ = std::make_unique<PlayerLibrary>();  // every case from the load-time state
        OpenLive();
        c.controls(player());
        // Some controls send at once; MP_TOGGLEMUTE, for example, sends all-notes-off and
        // sustain-off for its channel, so only the input's own messages are kept.
        capture_->Clear();
        EXPECT_EQ(player().MP_INPUTMSG(c.input), c.drawn);
        EXPECT_EQ(Shorts(), c.sent);
    }
}

// A release uses the key its note-on sounded, not the current transposition.
TEST_F(PlayerLiveInputTest, ANoteOffReleasesTheKeyItsNoteOnSounded) {
    OpenLive();
    // Sounds key 60; the octave change after it moves only later note-ons: the note-off below
    // still releases 60, and the next note-on sounds 72.
    player().MP_INPUTMSG(Short(0x90, 60, 100));
    player().MP_CHANGEOCTAVE(0, 1);
    EXPECT_EQ(player().MP_INPUTMSG(Short(0x80, 60, 0)), Short(0x80, 60, 0));
    EXPECT_EQ(player().MP_INPUTMSG(Short(0x90, 60, 100)), Short(0x90, 72, 100));
    // From +12 this goes to -12, yet the velocity-0 note-on still ends key 72 where it sounds, so
    // no note is left hanging.
    player().MP_CHANGEOCTAVE(0, -2);
    // Also a note-on with velocity 0 ends the note where it sounds.
    EXPECT_EQ(player().MP_INPUTMSG(Short(0x90, 60, 0)), Short(0x90, 72, 0));
    EXPECT_EQ(capture_->SoundingNoteCount(), 0);
}

// Volume 100 and program 40 taken from the input become the base for relative changes: +5 gives
// 105 and +1 gives 41.
TEST_F(PlayerLiveInputTest, VolumeAndProgramFromTheInputAreWhereTheKeysCarryOn) {
    OpenLive();
    player().MP_INPUTMSG(Short(0xB3, 7, 100));
    player().MP_INPUTMSG(Short(0xC3, 40, 0));
    capture_->Clear();
    player().MP_CHANGEVOLUME(3, 5);
    player().MP_CHANGEPROGRAM(3, 1);
    EXPECT_THAT(Shorts(), ElementsAre(Short(0xB3, 7, 105), Short(0xC3, 41, 0)));
}

TEST_F(PlayerLiveInputTest, ALiveOpenHasADeviceAndNothingThatEnds) {
    ASSERT_EQ(player().MP_OPENLIVE(1, 0), 0);
    // The first open initialises the device; every live open sets the volume the keys use.
    const std::vector<uint32_t> opened = Shorts();
    // Each of the 16 channels must have had volume 80 sent at least once during the open.
    for (uint8_t channel = 0; channel < 16; ++channel) {
        EXPECT_NE(std::count(opened.begin(), opened.end(), Short(0xB0 | channel, 7, 80)), 0)
            << "channel " << int(channel);
    }
    capture_->Clear();
    // Without a song, none of these arms a timer, queues the end-of-song message or sends
    // anything.
    player().MP_START();
    player().MP_MOVE(10);
    player().MP_REWIND();
    EXPECT_FALSE(clock_->RunNext()) << "no timer runs";
    EXPECT_THAT(player().DrainQueue(), IsEmpty()) << "no end of the song";
    EXPECT_THAT(Shorts(), IsEmpty());

    EXPECT_EQ(player().MP_CLOSE(), MMSYSERR_NOERROR);
    EXPECT_EQ(CallsOf(Kind::Close).size(), 1u);
    // After MP_CLOSE the device is gone, so input reaches nothing.
    player().MP_INPUTMSG(Short(0x90, 60, 100));  // no device: nothing is sent
    EXPECT_THAT(NotesSent(), IsEmpty());
}

TEST_F(PlayerLiveInputTest, ASongAfterALiveShowPlaysAndEnds) {
    OpenLive();
    Open(Song({Concat({Event(0, 0x90, 60, 9), Event(10, 0x80, 60, 0)})}));
    EXPECT_EQ(CallsOf(Kind::Open).size(), 0u);  // Open cleared what came before
    // The input is sent at once, before any timer runs, which is why it is the first note
    // captured.
    player().MP_START();
    // Input on another channel mixes with the song.
    EXPECT_EQ(player().MP_INPUTMSG(Short(0x91, 64, 90)), Short(0x91, 64, 90));
    RunToTheEnd();
    EXPECT_THAT(player().DrainQueue(), ElementsAre(kEndOfSongMessage));
    EXPECT_EQ(NotesSent().front().message, Short(0x91, 64, 90));
}

TEST_F(PlayerLiveInputTest, ALiveOpenThatFailsLeavesThePlayerClosed) {
    // With the open failing, MP_OPENLIVE returns -1; the following MP_START then acts as on a
    // closed player and queues only the end-of-song message.
    capture_->SetFailOpen(true);
    EXPECT_EQ(player().MP_OPENLIVE(1, 0), -1);
    capture_->SetFailOpen(false);
    player().MP_START();
    EXPECT_THAT(player().DrainQueue(), ElementsAre(kEndOfSongMessage))
        << "a closed player is not a live one";
}

}  // namespace
}  // namespace sv::test
