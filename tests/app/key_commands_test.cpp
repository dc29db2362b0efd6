// The keyboard commands of a playing show, through the real main window procedure: channel
// and generator selection from digits, the character and key-down tables, their limits, and
// what the render and a live-input show leave out.
#include <string>
#include <vector>

#include "ShowFixture.h"
#include "app/KeyCommands.h"
#include "app/SettingsTable.h"
#include "platform/window/Keyboard.h"

namespace {

using svtest::MidiBytes;

// One note per channel 1 and 10 a second after the start, so that transpositions show.
MidiBytes TwoChannels() {
    MidiBytes song;
    // Ticks 960 and 1440 place each note; channel indices 0 and 9 are channels 1 and 10, with
    // notes 60 and 36 at velocity 100, which the ']' check reads back as 0x644890 and 0x642499.
    song.NoteOn(960, 0, 60, 100).NoteOn(960, 9, 36, 100);
    song.NoteOff(1440, 0, 60).NoteOff(1440, 9, 36);
    return song;
}

class KeyCommandsTest : public svtest::ShowTest {
  protected:
    // Each test begins with the song playing, the messages of its start dispatched, the log taken
    // and the device capture cleared, so later checks see only what the tested command caused.
    void SetUp() override {
        ShowTest::SetUp();
        UseSongs({Song("song.mid", TwoChannels())});
        sv::StartCurrentSong(*state_);
        ASSERT_EQ(state_->playing, 1);
        Dispatch(DrainMessages());
        TakeLog();
        device_->Clear();
    }
    void TearDown() override {
        // Keys set down by Hold stay down in the shared keyboard state, so they are released
        // before the base teardown.
        sv::ReleaseAllKeys();
        ShowTest::TearDown();
    }

    static void Hold(std::initializer_list<int> keys) {
        // Releasing first makes each call hold exactly the listed keys, not those of the previous
        // case as well.
        sv::ReleaseAllKeys();
        for (int key : keys) {
            sv::SetKeyDown(key, true);
        }
    }
    // lParam 1 is an ordinary typed key; the channel cases show that -1 is taken as Space held.
    void Char(uintptr_t character, intptr_t lParam = 1) {
        sv::OnCharacter(*state_, character, lParam);
    }
    void Key(uintptr_t virtualKey, intptr_t lParam = 1) {
        sv::OnKeyDown(*state_, virtualKey, lParam);
    }
    // The short messages the device received, of the given status kind (0xB0, 0xC0 ...).
    std::vector<uint32_t> Sent(uint32_t kind) const {
        std::vector<uint32_t> sent;
        for (const sv::CapturedMidi& call : device_->Calls()) {
            // Only the high nibble is compared, so a kind matches on every channel: 0x01C0 and
            // 0x0BC0 both pass for 0xC0.
            if (call.kind == sv::CapturedMidi::Kind::Short && (call.message & 0xF0) == kind) {
                sent.push_back(call.message);
            }
        }
        return sent;
    }
    int Resets() const {
        int resets = 0;
        for (const sv::CapturedMidi& call : device_->Calls()) {
            resets += call.kind == sv::CapturedMidi::Kind::Reset ? 1 : 0;
        }
        return resets;
    }
    std::vector<sv::Message> Posted(uint32_t id) {
        std::vector<sv::Message> found;
        // DrainMessages empties the queue, so messages of other ids are dropped and a later call
        // sees none of what this one took.
        for (const sv::Message& m : DrainMessages()) {
            if (m.id == id) {
                found.push_back(m);
            }
        }
        return found;
    }
};

TEST_F(KeyCommandsTest, DigitsSelectChannels) {
    constexpr uint32_t kChar = sv::WM_CHAR;
    constexpr uint32_t kKeyDown = sv::WM_KEYDOWN;
    struct Case {
        const char* name;
        std::initializer_list<int> held;
        uint32_t message;
        uintptr_t code;
        intptr_t lParam;
        uint16_t before;
        uint16_t after;
    };
    // Channel n is bit n-1: '0' is channel 10, bit 9, 0x0200; Space adds ten, so Space+6 is
    // channel 16, 0x8000. Without Ctrl a digit replaces the selection; with Ctrl it flips one bit,
    // as 0x0001 with '3' gives 0x0005.
    const Case cases[] = {
        {"1 selects channel 1 alone", {}, kChar, '1', 1, 0xFFFF, 0x0001},
        {"0 is channel 10", {}, kChar, '0', 1, 0xFFFF, 0x0200},
        {"Space+1 is channel 11", {sv::VK_SPACE}, kChar, '1', 1, 0xFFFF, 0x0400},
        {"Space+6 is channel 16", {sv::VK_SPACE}, kChar, '6', 1, 0xFFFF, 0x8000},
        {"Space+7 selects nothing", {sv::VK_SPACE}, kChar, '7', 1, 0xFFFF, 0x0000},
        {"Ctrl+Space+7 changes nothing", {sv::VK_SPACE, sv::VK_CONTROL}, kChar, '7', 1, 3, 3},
        {"the bar's lParam -1 is Space", {}, kChar, '1', -1, 0xFFFF, 0x0400},
        {"a Ctrl-click adds a channel", {sv::VK_CONTROL}, kChar, '3', 1, 0x0001, 0x0005},
        {"a Ctrl-click removes a channel", {sv::VK_CONTROL}, kChar, '1', 1, 0x0005, 0x0004},
        {"typed Ctrl+2 toggles", {sv::VK_CONTROL}, kKeyDown, '2', 1, 0x0001, 0x0003},
        {"typed Ctrl+Space+1 toggles 11",
         {sv::VK_CONTROL, sv::VK_SPACE},
         kKeyDown,
         '1',
         1,
         0,
         0x0400},
        {"a digit key without Ctrl waits for its character", {}, kKeyDown, '2', 1, 1, 1},
        {"= selects all", {}, kChar, '=', 1, 0x0003, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(c.held);
        state_->selectedChannels = c.before;
        // The case's message kind picks the handler; a key-down digit acts only with Ctrl held,
        // otherwise the character message does the work.
        c.message == kChar ? Char(c.code, c.lParam) : Key(c.code, c.lParam);
        EXPECT_EQ(state_->selectedChannels, c.after);
    }
}

TEST_F(KeyCommandsTest, GeneratorsAreSwitchedInACircleAndStored) {
    struct Case {
        const char* name;
        std::initializer_list<int> held;
        uintptr_t character;
        int16_t from;
        int16_t to;
    };
    // The catalogue here holds five generators, indices 0 to 4; Tab+2 gives index 1 and Tab+5
    // index 4, while Tab+0 gives 9 and Tab+Space+1 gives 10, so the last two cases fall outside
    // and keep index 2.
    const Case cases[] = {
        {"i steps on", {}, 'i', 1, 2},
        {"i wraps to the first", {}, 'i', 4, 0},
        {"I wraps to the last", {}, 'I', 0, 4},
        {"Tab+2 picks the second", {sv::VK_TAB}, '2', 4, 1},
        {"Tab+5 picks the fifth", {sv::VK_TAB}, '5', 0, 4},
        {"Tab+0 is position 9: not in the catalogue", {sv::VK_TAB}, '0', 2, 2},
        {"Tab+Space+1 is position 10: not in the catalogue", {sv::VK_TAB, sv::VK_SPACE}, '1', 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(c.held);
        state_->currentGenerator = c.from;
        state_->selectedChannels = 0x0001;
        // The log is emptied first so a change can be told from none by what this one character
        // logs.
        TakeLog();
        Char(c.character);
        EXPECT_EQ(state_->currentGenerator, c.to);
        // Tab with a digit never selects channels.
        EXPECT_EQ(state_->selectedChannels, 0x0001);
        // A change stores the new index as a setting and restarts the generator at the 320 by 200
        // display; an unchanged index logs nothing at all.
        if (c.from != c.to) {
            EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Generator), c.to);
            const std::string log = TakeLog();
            EXPECT_NE(log.find("DeInit;"), std::string::npos) << log;
            EXPECT_NE(log.find("Init;DisplaySize(320,200,dc);"), std::string::npos) << log;
        } else {
            EXPECT_EQ(TakeLog(), "");
        }
    }
}

TEST_F(KeyCommandsTest, TempoStepsStopAtTheirLimits) {
    struct Case {
        int16_t tempo;
        uintptr_t character;
        int16_t expected;
    };
    // A step of 5 is taken only while the tempo is under 480 or over 5, so 479 rises to 484 and 6
    // falls to 1, while 480 and 5 stay.
    for (const Case& c : {Case{479, '+', 484}, Case{480, '+', 480}, Case{6, '-', 1},
                          Case{5, '-', 5}, Case{120, '-', 115}}) {
        // The trace reads as the tempo followed by the character, such as "479+".
        SCOPED_TRACE(std::to_string(c.tempo) + static_cast<char>(c.character));
        MP_SETTEMPO(c.tempo);
        Char(c.character);
        EXPECT_EQ(MP_GETTEMPO(), c.expected);
    }
}

TEST_F(KeyCommandsTest, WithAllChannelsSelectedChannelCommandsSpareWhatTheyMust) {
    // "g" with all channels selected changes nothing.
    state_->channelMask = 0xFFFF;
    Char('g');
    EXPECT_EQ(state_->channelMask, 0xFFFF);
    // "m" toggles all sixteen channels: each one muted resets the device.
    Char('m');
    EXPECT_EQ(Resets(), 16);
    // The second 'm' toggles the channels back, and the capture is cleared so only the program
    // changes are read next.
    Char('m');
    device_->Clear();
    // Right changes the program of channel 1 only; with Shift ten steps.
    Key(sv::VK_RIGHT);
    Hold({sv::VK_SHIFT});
    Key(sv::VK_RIGHT);
    Hold({});
    // Each message packs the status in the low byte and the data bytes above it: 0x01C0 is program
    // 1 on channel 1, and Shift's ten steps give 0x0BC0, program 11.
    EXPECT_EQ(Sent(0xC0), (std::vector<uint32_t>{0x01C0, 0x0BC0}));
    // Up raises the volume of every channel.
    device_->Clear();
    Key(sv::VK_UP);
    EXPECT_EQ(Sent(0xB0).size(), 16u);
    // "]" shifts fifteen channels an octave and leaves channel 10 alone.
    device_->Clear();
    Char(']');
    // The notes are due a second into the song, so the clock is moved past them before the
    // note-ons are read: 0x48 is note 72, twelve above 60, while channel 10 keeps note 36.
    clock_->AdvanceTo(1'200'000);
    EXPECT_EQ(Sent(0x90), (std::vector<uint32_t>{0x644890, 0x642499}));
}

TEST_F(KeyCommandsTest, ChannelCommandsActOnTheSelection) {
    state_->selectedChannels = 0x0005;  // channels 1 and 3
    state_->channelMask = 0xFFFF;
    Char('g');
    // Clearing the bits of channels 1 and 3 from 0xFFFF gives 0xFFFA, stored as its low byte 0xFA
    // and high byte 0xFF.
    EXPECT_EQ(state_->channelMask, 0xFFFA);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Channels1To8), 0xFA);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Channels9To16), 0xFF);
    Char('c');
    Key(sv::VK_F1 + 1);  // F2
    Hold({sv::VK_SHIFT});
    Key(sv::VK_F1 + 7);  // Shift+F8
    Key(sv::VK_F1);      // Shift+F1
    // Each selected channel gets its own key call, channel times 256 plus the key code plus 8 with
    // Shift: F2 is 0x71, so channel 1 gives 369 and channel 3 gives 881; Shift+F1 on channel 1
    // gives 0x178, 376.
    EXPECT_EQ(TakeLog(),
              "AssignColors(1);AssignColors(3);Key(369);Key(881);Key(383);Key(895);Key(376);"
              "Key(888);");
    Hold({});
    state_->selectedChannels = 0xFFFF;
    Char('c');
    Key(sv::VK_F1 + 3);  // F4
    // With every channel selected one call is made, for channel 0: F4 alone, 115.
    EXPECT_EQ(TakeLog(), "AssignColors(0);Key(115);");
}

TEST_F(KeyCommandsTest, EscAndF1StopAndBringTheMenuBack) {
    for (const int key : {int{sv::VK_ESCAPE}, int{sv::VK_F1}}) {
        SCOPED_TRACE(key);
        // MP_START before each key makes the second key act on a playing song just as the first
        // did.
        MP_START();
        Key(key);
        EXPECT_EQ(Posted(sv::UM_CONFIGURE).size(), 1u);
        EXPECT_EQ(state_->playing, 1);  // the dialog resumes or restarts the song
    }
}

TEST_F(KeyCommandsTest, WithoutASongAKeyOpensTheMenuAndACharacterDoesNothing) {
    state_->playing = 0;
    Key('Q');
    EXPECT_EQ(Posted(sv::UM_CONFIGURE).size(), 1u);
    Char('q');
    EXPECT_TRUE(DrainMessages().empty());
    // The playing flag is put back to what SetUp established.
    state_->playing = 1;
}

TEST_F(KeyCommandsTest, PreviousSongStepsBackAndTheFirstRestarts) {
    const std::string song = Song("song.mid", TwoChannels());
    UseSongs({song, song, song, song});
    struct Case {
        int16_t playing;
        uintptr_t character;
        int16_t next;
    };
    // From index 0 'b' restarts song 0 instead of moving back; from index 3 'N' leads to 0.
    for (const Case& c : {Case{0, 'b', 0}, Case{3, 'b', 2}, Case{1, 'n', 2}, Case{3, 'N', 0}}) {
        SCOPED_TRACE(std::to_string(c.playing) + static_cast<char>(c.character));
        state_->currentSong = c.playing;
        Char(c.character);
        // The end-of-song message makes the next step start the song.
        while (sv::IdleStep(*state_, false)) {
        }
        EXPECT_EQ(state_->currentSong, c.next);
        EXPECT_EQ(state_->playing, 1);
        // Leftover messages are dispatched here so they do not reach the next case.
        Dispatch(DrainMessages());
    }
}

TEST_F(KeyCommandsTest, TheWindowShrinksGrowsAndMovesWithinTheScreen) {
    auto width = [this] { return state_->windowRight - state_->windowLeft; };
    Char('f');
    EXPECT_EQ(sv::GetWindowRect(window_).right, 320);
    // "W" does nothing on a full-screen window.
    Char('W');
    EXPECT_EQ(width(), 320);
    // "w" shrinks by 40 while the window is wider than half the screen.
    for (int step = 0; step < 6; ++step) {
        Char('w');
    }
    EXPECT_EQ(width(), 160);
    EXPECT_EQ(state_->windowLeft, 80);
    const sv::Rect rect = sv::GetWindowRect(window_);
    EXPECT_EQ(rect.left, 80);
    EXPECT_EQ(rect.right - rect.left, 160);
    Char('W');
    EXPECT_EQ(width(), 200);
    // Ctrl+arrows move it 20 pixels, but not past an edge.
    Hold({sv::VK_CONTROL});
    // Five 20-pixel steps are more than the room to the left edge: left stops at 0 and the width
    // stays 200.
    for (int step = 0; step < 5; ++step) {
        Key(sv::VK_LEFT);
    }
    EXPECT_EQ(state_->windowLeft, 0);
    EXPECT_EQ(state_->windowRight, 200);
    Key(sv::VK_DOWN);
    EXPECT_EQ(state_->windowTop, 80);
    EXPECT_EQ(sv::GetWindowRect(window_).top, 80);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("DisplaySize(200,80,0)"), std::string::npos) << log;
    Hold({});
    Char('f');
    EXPECT_EQ(width(), 320);
    // Going full screen again puts the cursor at the screen's lower right corner, 320 by 200.
    EXPECT_EQ(sv::GetCursorPos().x, 320);
    EXPECT_EQ(sv::GetCursorPos().y, 200);
}

TEST_F(KeyCommandsTest, ToggleCommandsAndQuit) {
    state_->mixMode = 0;
    Char('C');
    EXPECT_EQ(state_->mixMode, 1);
    // Any threshold from 100 to 149 is accepted.
    EXPECT_GE(state_->mixThreshold, 100);
    EXPECT_LT(state_->mixThreshold, 150);
    state_->randomGenerator = 0;
    Char('R');
    EXPECT_EQ(state_->randomGenerator, 1);
    const int16_t visible = state_->controlBarVisible;
    Char('l');
    EXPECT_NE(state_->controlBarVisible, visible);
    Char('q');
    EXPECT_EQ(Posted(sv::WM_CLOSE).size(), 1u);
}

// A render has no screen to act on and must not end itself: window commands, quitting and the
// menu are ignored; a live-input show has no song to move.
TEST_F(KeyCommandsTest, RenderAndLiveInputLeaveOutWhatHasNoMeaningThere) {
    state_->offline = true;
    const sv::Rect before = sv::GetWindowRect(window_);
    Char('w');
    Char('q');
    Char('h');
    Key(sv::VK_ESCAPE);
    Hold({sv::VK_CONTROL});
    Char('w');
    Key(sv::VK_LEFT);
    Hold({});
    // None of the window, quit or menu commands posted a message in the render.
    EXPECT_TRUE(DrainMessages().empty());
    EXPECT_EQ(sv::GetWindowRect(window_).right, before.right);
    EXPECT_EQ(sv::GetWindowRect(window_).left, before.left);
    // What does not need a screen still works in a render.
    Char('i');
    // The generator starts at index 0 here, so 'i' steps it to 1.
    EXPECT_EQ(state_->currentGenerator, 1);
    state_->offline = false;

    state_->liveOnly = true;
    MP_SETTEMPO(120);
    Char('+');
    Char('n');
    EXPECT_EQ(MP_GETTEMPO(), 120);
    // MP_GETMIDIMSG reads 0 because 'n' posted no end-of-song message.
    EXPECT_EQ(MP_GETMIDIMSG(), 0u);  // no end-of-song message
    state_->liveOnly = false;
}

// The full catalogue of thirteen generators: the digit positions beyond the fifth.
class KeyCommandsWithAllGeneratorsTest : public KeyCommandsTest {
  protected:
    // Real plugins give the full catalogue, and ExpectedGenerators lets the base check that all 13
    // loaded.
    void InstallPlugins() override { InstallRealPlugins(); }
    int ExpectedGenerators() const override { return 13; }
};

TEST_F(KeyCommandsWithAllGeneratorsTest, TabWithZeroAndSpaceReachTheLaterPositions) {
    struct Case {
        std::initializer_list<int> held;
        uintptr_t digit;
        int16_t expected;
    };
    // currentGenerator is not reset between cases, so the '4' case expects the 12 left by the case
    // before it, Space+4 being index 13, past the last index 12.
    const Case cases[] = {
        {{sv::VK_TAB}, '0', 9},
        {{sv::VK_TAB, sv::VK_SPACE}, '3', 12},
        {{sv::VK_TAB, sv::VK_SPACE}, '4', 12},  // position 13 is past the catalogue
        {{sv::VK_TAB, sv::VK_SPACE}, '1', 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.digit));
        Hold(c.held);
        Char(c.digit);
        EXPECT_EQ(state_->currentGenerator, c.expected);
    }
}

}  // namespace
