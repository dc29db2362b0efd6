// Recording a show's keyboard commands and replaying them: what is left out of a recording,
// the keystroke file byte for byte, replay at the recorded moments with the recorded
// modifiers, pause and resume with the time left, broken files, and a show that must leave
// the user's files alone. A plain window stands in for the main window: it notes every
// command message it gets and runs the replay step on timer 1, on the virtual clock.
#include <fstream>
#include <sstream>
#include <vector>

#include "HostFixture.h"
#include "app/Keystrokes.h"
#include "platform/time/Timer.h"
#include "platform/window/Keyboard.h"

namespace {

using svtest::HostTest;
namespace fs = std::filesystem;

// A command message as the window received it.
struct Received {
    uint32_t message = 0;
    uintptr_t code = 0;
    intptr_t lParam = 0;
    // Virtual time in milliseconds when the window got the message.
    uint32_t atMs = 0;
    uint16_t modifiers = 0;  // as KeyboardStateFor reported them for this message

    bool operator==(const Received&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Received& r) {
    return out << "{message " << r.message << ", code " << r.code << ", lParam " << r.lParam
               << ", at " << r.atMs << " ms, modifiers " << r.modifiers << "}";
}

// StandInProc is a plain window procedure, so it reaches the test's state and log through these
// pointers, set in SetUp and cleared in TearDown.
sv::AppState* windowState = nullptr;
std::vector<Received>* windowReceived = nullptr;

// Folds the four modifiers into the same bits the records store, so a received message compares
// with one value.
uint16_t ModifierBits(const sv::KeyboardState& keyboard) {
    return static_cast<uint16_t>(
        (keyboard.Shift() ? sv::kShiftBit : 0) | (keyboard.Ctrl() ? sv::kCtrlBit : 0) |
        (keyboard.Space() ? sv::kSpaceBit : 0) | (keyboard.Tab() ? sv::kTabBit : 0));
}

intptr_t StandInProc(sv::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Timer 1 belongs to the replay; each tick runs ReplayStep on the shared state.
    if (message == sv::WM_TIMER && wParam == sv::kReplayTimerId) {
        sv::ReplayStep(*windowState);
        return 0;
    }
    if (message == sv::WM_CHAR || message == sv::WM_KEYDOWN) {
        // The modifiers come from KeyboardStateFor with the message's own lParam, so a replayed
        // message shows the recorded modifiers rather than the live keyboard.
        const uint16_t modifiers = ModifierBits(sv::KeyboardStateFor(*windowState, lParam));
        windowReceived->push_back({message, wParam, lParam, sv::timeGetTime(), modifiers});
        return 0;
    }
    return sv::DefWindowProc(window, message, wParam, lParam);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Builds raw bytes from values 0 to 255 to compare with file content.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// A keystroke file of character records with the given delays ('a', 'b', 'c', ...).
std::string CharacterFile(const std::vector<uint32_t>& delays) {
    std::vector<sv::KeystrokeRecord> records;
    for (size_t i = 0; i < delays.size(); ++i) {
        // Each record has its delay, WM_CHAR, the letter as code and no modifiers; after 'z' the
        // letters start again.
        records.push_back({delays[i], static_cast<uint16_t>(sv::WM_CHAR),
                           static_cast<uint16_t>('a' + i % 26), 0});
    }
    return sv::EncodeKeystrokes(records.data(), static_cast<int>(records.size()));
}

class KeystrokesTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        clock_ = &sv::VirtualClock::Install();
        // The static registers the class once for the whole run, though SetUp runs for every test.
        static bool registered = sv::RegisterWindowClass("KeystrokeStandIn", StandInProc);
        ASSERT_TRUE(registered);
        windowState = &state_;
        windowReceived = &received_;
        state_.hwnd = sv::CreateAppWindow("KeystrokeStandIn", "stand-in");
        ASSERT_NE(state_.hwnd, 0);
        // The keystroke file belongs to the song: song.mid goes with song.mkp, which is where
        // saves are read back from.
        state_.songs[0] = (root_ / "song.mid").string();
        state_.songCount = 1;
        keyFile_ = root_ / "song.mkp";
    }
    void TearDown() override {
        sv::ReleaseAllKeys();
        sv::DestroyWindow(state_.hwnd);
        sv::VirtualClock::UseRealClock();
        windowState = nullptr;
        windowReceived = nullptr;
        HostTest::TearDown();
    }

    void DeliverWaiting() {
        sv::Message message;
        while (sv::PeekMessage(&message)) {
            sv::DispatchMessage(message);
        }
    }
    // Runs the window's messages and timers as the main loop does, up to virtual `ms`.
    void RunUntil(int64_t ms) {
        const int64_t until = ms * 1000;
        DeliverWaiting();
        // Due times come in nanoseconds and the clock in microseconds, so each is rounded up,
        // 1'000'000'001 ns to 1'000'001 µs; std::max keeps the clock from moving back when a timer
        // was due before now, and the loop ends when no timer is left (-1) or the next is past the
        // target.
        for (int64_t due = sv::NextWindowTimerDueNanos(); due >= 0 && (due + 999) / 1000 <= until;
             due = sv::NextWindowTimerDueNanos()) {
            clock_->AdvanceTo(std::max(clock_->NowMicros(), (due + 999) / 1000));
            DeliverWaiting();
        }
        // After the last timer the clock still reaches the target, so a keystroke typed next is
        // stamped there.
        clock_->AdvanceTo(std::max(clock_->NowMicros(), until));
        DeliverWaiting();
    }
    int64_t NowMs() const { return clock_->NowMicros() / 1000; }
    // A keystroke typed now with `held` keys down.
    void Type(uint32_t message, uint16_t code, std::initializer_list<int> held = {}) {
        // The keys are down only while RecordKeystroke reads them, so nothing stays held
        // afterwards.
        for (int key : held) {
            sv::SetKeyDown(key, true);
        }
        sv::RecordKeystroke(state_, message, code);
        for (int key : held) {
            sv::SetKeyDown(key, false);
        }
    }
    std::vector<uint16_t> RecordedCodes() const {
        std::vector<uint16_t> codes;
        for (int i = 0; i < state_.keystrokeCount; ++i) {
            codes.push_back(state_.keystrokes[i].code);
        }
        return codes;
    }

    sv::VirtualClock* clock_ = nullptr;
    sv::AppState state_;
    std::vector<Received> received_;
    fs::path keyFile_;
};

constexpr uint32_t kChar = sv::WM_CHAR;
constexpr uint32_t kKeyDown = sv::WM_KEYDOWN;

TEST_F(KeystrokesTest, ARecordedShowIsSavedByteExactAndReplayedWithItsGapsAndModifiers) {
    sv::BeginKeystrokes(state_);
    ASSERT_TRUE(state_.recording);
    ASSERT_FALSE(state_.replaying);
    RunUntil(250);
    Type(kChar, '3', {sv::VK_CONTROL});  // a control-bar channel click with Ctrl held
    RunUntil(1250);
    Type(kKeyDown, 0x71, {sv::VK_SHIFT});  // Shift+F2
    RunUntil(1290);
    Type(kChar, 'e');
    ASSERT_EQ(state_.keystrokeCount, 3);
    ASSERT_TRUE(sv::SaveKeystrokes(state_));

    // After the "1.00" header each record is ten little-endian bytes: a 4-byte delay since the
    // last keystroke or the start (250, 1000 = 0x03E8, 40), the message (0x0102 for the
    // characters, 0x0100 for the key-down), the code ('3', 0x71, 'e') and the modifiers (Ctrl 2,
    // Shift 1, none 0).
    EXPECT_EQ(ReadFile(keyFile_), "1.00" + Bytes({0xFA, 0, 0, 0, 0x02, 0x01, 0x33, 0, 0x02, 0}) +
                                      Bytes({0xE8, 0x03, 0, 0, 0x00, 0x01, 0x71, 0, 0x01, 0}) +
                                      Bytes({0x28, 0, 0, 0, 0x02, 0x01, 0x65, 0, 0x00, 0}));

    // The song starts again at 5 s: the three commands come back at their moments, posted
    // with lParam 0 and seen with the modifiers they were typed with, although no key is
    // held now and Space is held for real.
    state_.keystrokeCount = 0;
    // With no records and no recording, BeginKeystrokes finds the saved file and replays it.
    state_.recording = 0;
    RunUntil(5000);
    sv::BeginKeystrokes(state_);
    EXPECT_TRUE(state_.replaying);
    EXPECT_FALSE(state_.recording);
    sv::SetKeyDown(sv::VK_SPACE, true);
    // The delays add up from the start at 5000: 5250, 6250 and 6290.
    RunUntil(10000);
    const std::vector<Received> expected = {
        {kChar, '3', 0, 5250, sv::kCtrlBit},
        {kKeyDown, 0x71, 0, 6250, sv::kShiftBit},
        {kChar, 'e', 0, 6290, 0},
    };
    EXPECT_EQ(received_, expected);
    EXPECT_EQ(state_.replayIndex, 3);
    EXPECT_TRUE(state_.replaying);  // the replay has ended, but stays set
    EXPECT_EQ(state_.replayTimer, 0);
    EXPECT_EQ(sv::NextWindowTimerDueNanos(), -1);

    // A real keystroke during a replay (lParam 1, as the desktop posts them) sees the real
    // keyboard.
    EXPECT_EQ(ModifierBits(sv::KeyboardStateFor(state_, 1)), sv::kSpaceBit);
    // With the replay flag still set, lParam 0 ignores the Space held for real and gives no
    // modifiers.
    EXPECT_EQ(ModifierBits(sv::KeyboardStateFor(state_, 0)), 0);
}

TEST_F(KeystrokesTest, OnlyTheKeystrokesThatMakeAShowAreRecorded) {
    struct Case {
        uint32_t message;
        uint16_t code;
        bool shiftHeld;
        bool recorded;
    };
    // Modifier keys alone, Esc, plain F1 and the characters S, D, ?, l and L are left out;
    // Shift+F1, F3 (0x72), Right and the other characters are kept.
    const Case cases[] = {
        {kKeyDown, sv::VK_SHIFT, false, false},
        {kKeyDown, sv::VK_CONTROL, false, false},
        {kKeyDown, sv::VK_SPACE, false, false},
        {kKeyDown, sv::VK_TAB, false, false},
        {kKeyDown, sv::VK_ESCAPE, false, false},
        {kKeyDown, sv::VK_F1, false, false},
        {kKeyDown, sv::VK_F1, true, true},
        {kKeyDown, 0x72, false, true},
        {kKeyDown, sv::VK_RIGHT, false, true},
        {kChar, 'S', false, false},
        {kChar, 'D', false, false},
        {kChar, '?', false, false},
        {kChar, 'l', false, false},
        {kChar, 'L', false, false},
        {kChar, 's', false, true},
        {kChar, 'd', false, true},
        {kChar, '\t', false, true},
        {kChar, 'x', false, true},
    };
    for (const Case& c : cases) {
        // Each case starts an empty recording, so the count shows whether that one keystroke was
        // kept.
        state_.keystrokeCount = 0;
        state_.recording = 1;
        Type(c.message, c.code,
             c.shiftHeld ? std::initializer_list<int>{sv::VK_SHIFT} : std::initializer_list<int>{});
        EXPECT_EQ(state_.keystrokeCount, c.recorded ? 1 : 0)
            << "message " << c.message << " code " << c.code << " shift " << c.shiftHeld;
    }
}

TEST_F(KeystrokesTest, ARepeatedDigitIsStoredOnceAndNothingIsRecordedPastFiveHundred) {
    sv::BeginKeystrokes(state_);
    // Only a digit typed straight after the same digit is dropped: each pair of '1's and the pair
    // of '0's collapse, while 'e' is kept both times.
    for (uint16_t code : {'1', '1', '2', '1', '1', 'e', 'e', '0', '0'}) {
        Type(kChar, code);
    }
    EXPECT_EQ(RecordedCodes(), (std::vector<uint16_t>{'1', '2', '1', 'e', 'e', '0'}));

    while (state_.keystrokeCount < sv::kMaxKeystrokes) {
        Type(kChar, 'e');
    }
    // Past kMaxKeystrokes a keystroke is dropped, so the last record is still 'e'.
    Type(kChar, 'i');
    EXPECT_EQ(state_.keystrokeCount, sv::kMaxKeystrokes);
    EXPECT_EQ(state_.keystrokes[sv::kMaxKeystrokes - 1].code, 'e');
    ASSERT_TRUE(sv::SaveKeystrokes(state_));
    // A full file is the 4-byte header plus ten bytes per record.
    EXPECT_EQ(ReadFile(keyFile_).size(), 4u + 10u * sv::kMaxKeystrokes);
}

TEST_F(KeystrokesTest, BrokenOrMissingFilesGiveTheirWholeRecordsOnly) {
    const std::string twoRecords = CharacterFile({100, 200});
    std::string tooMany = CharacterFile(std::vector<uint32_t>(sv::kMaxKeystrokes, 5));
    // Bytes 4 to 13 are the first record, appended once more to make one record over the limit.
    tooMany += tooMany.substr(4, 10);
    struct Case {
        const char* what;
        std::optional<std::string> content;  // nullopt: no file
        int records;
    };
    const Case cases[] = {
        {"no file", std::nullopt, 0},
        {"empty", "", 0},
        {"header only", "1.00", 0},
        {"foreign header", "1.01" + twoRecords.substr(4), 0},
        {"text", "[SonoVis]\nigen=3\n", 0},
        {"short header", "1.0", 0},
        {"two records", twoRecords, 2},
        {"truncated last record", twoRecords.substr(0, twoRecords.size() - 1), 1},
        {"501 records", tooMany, sv::kMaxKeystrokes},
    };
    for (const Case& c : cases) {
        fs::remove(keyFile_);
        if (c.content) {
            WriteFile(keyFile_, *c.content);
        }
        state_.recording = 0;
        state_.replaying = 0;
        sv::BeginKeystrokes(state_);
        // InterruptReplay halts a replay the case started, so its timer cannot fire into the next
        // case.
        sv::InterruptReplay(state_);
        EXPECT_EQ(state_.keystrokeCount, c.records) << c.what;
        // With no whole record read the show records; with any it replays.
        EXPECT_EQ(state_.recording != 0, c.records == 0) << c.what;
        EXPECT_EQ(state_.replaying != 0, c.records > 0) << c.what;
    }
    // The records that were read are the file's own.
    WriteFile(keyFile_, twoRecords);
    // LoadKeystrokes alone reads the records, and they re-encode to the same bytes.
    sv::LoadKeystrokes(state_);
    EXPECT_EQ(state_.keystrokeCount, 2);
    EXPECT_EQ(state_.keystrokes[1].code, 'b');
    EXPECT_EQ(sv::EncodeKeystrokes(state_.keystrokes.data(), 2), twoRecords);
}

TEST_F(KeystrokesTest, StopAndPlayKeepTheTimeLeftForTheWaitingRecord) {
    WriteFile(keyFile_, CharacterFile({1000, 500}));
    sv::BeginKeystrokes(state_);
    RunUntil(300);
    sv::PauseReplay(state_);  // "s" with 700 ms left
    EXPECT_EQ(state_.replayTimer, 0);
    RunUntil(9000);
    EXPECT_TRUE(received_.empty());
    sv::ResumeReplay(state_);  // "p"
    RunUntil(20000);
    ASSERT_EQ(received_.size(), 2u);
    // Resuming at 9000 with 700 ms left gives 9700, and the next record's 500 ms follow at 10200.
    EXPECT_EQ(received_[0].atMs, 9700u);
    EXPECT_EQ(received_[1].atMs, 10200u);
}

TEST_F(KeystrokesTest, StopWithNoTimeLeftDropsTheWaitingRecord) {
    WriteFile(keyFile_, CharacterFile({1000, 500}));
    sv::BeginKeystrokes(state_);
    // The timer is due, but the loop has not taken it yet when "s" arrives.
    clock_->AdvanceTo(1000 * 1000);
    sv::PauseReplay(state_);
    // A pause at the exact due moment counts the first record as passed without posting it,
    // leaving index 1.
    EXPECT_EQ(state_.replayIndex, 1);
    RunUntil(3000);
    sv::ResumeReplay(state_);
    RunUntil(9000);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].code, static_cast<uintptr_t>('b'));
    // Resumed at 3000, 'b' waits its full 500 ms.
    EXPECT_EQ(received_[0].atMs, 3500u);
    // Nothing is left to resume.
    sv::ResumeReplay(state_);
    EXPECT_EQ(state_.replayTimer, 0);
}

TEST_F(KeystrokesTest, TheKeySummaryForgetsTheTimeLeft) {
    WriteFile(keyFile_, CharacterFile({1000}));
    sv::BeginKeystrokes(state_);
    RunUntil(600);
    sv::InterruptReplay(state_);  // "?"
    EXPECT_TRUE(state_.replaying);
    RunUntil(2000);
    sv::ResumeReplay(state_);
    RunUntil(5000);
    ASSERT_EQ(received_.size(), 1u);
    // The interrupt at 600 drops the 400 ms left, so the resume at 2000 waits the whole 1000 ms.
    EXPECT_EQ(received_[0].atMs, 3000u);
}

// Timers take 32 bits here, so a pause of more than 65.5 s is replayed as long as it was
// recorded, not cut to its low 16 bits.
TEST_F(KeystrokesTest, ALongPauseIsReplayedWhole) {
    sv::BeginKeystrokes(state_);
    RunUntil(70000);
    Type(kChar, 'e');
    ASSERT_TRUE(sv::SaveKeystrokes(state_));
    // 70000 ms is 0x00011170, stored low byte first.
    EXPECT_EQ(ReadFile(keyFile_).substr(4, 4), Bytes({0x70, 0x11, 0x01, 0x00}));
    RunUntil(100000);
    sv::BeginKeystrokes(state_);
    RunUntil(200000);
    ASSERT_EQ(received_.size(), 1u);
    // The replay starts at 100000, and its one record follows 70000 ms later.
    EXPECT_EQ(received_[0].atMs, 170000u);
}

TEST_F(KeystrokesTest, DeleteEndsTheReplayAndRemovesTheFile) {
    WriteFile(keyFile_, CharacterFile({1000, 1000}));
    sv::BeginKeystrokes(state_);
    RunUntil(1500);
    sv::DeleteKeystrokes(state_);
    EXPECT_FALSE(state_.replaying);
    EXPECT_FALSE(state_.recording);
    EXPECT_FALSE(fs::exists(keyFile_));
    RunUntil(9000);
    // Only the record due at 1000 arrived before the delete at 1500.
    EXPECT_EQ(received_.size(), 1u);
    // A replayed message seen after the replay ended has the real keyboard.
    sv::SetKeyDown(sv::VK_TAB, true);
    EXPECT_EQ(ModifierBits(sv::KeyboardStateFor(state_, 0)), sv::kTabBit);
}

TEST_F(KeystrokesTest, AnOfflineShowWritesAndDeletesNothing) {
    state_.offline = true;
    sv::BeginKeystrokes(state_);
    RunUntil(100);
    Type(kChar, 'e');
    // An offline show reports success without writing the file.
    EXPECT_TRUE(sv::SaveKeystrokes(state_));
    EXPECT_FALSE(fs::exists(keyFile_));

    const std::string content = CharacterFile({100});
    WriteFile(keyFile_, content);
    sv::BeginKeystrokes(state_);
    ASSERT_TRUE(state_.replaying);
    sv::DeleteKeystrokes(state_);
    EXPECT_FALSE(state_.replaying);
    // Deleting ends the replay but leaves the file as it was.
    EXPECT_EQ(ReadFile(keyFile_), content);
}

TEST_F(KeystrokesTest, AChosenFileIsReplayedInsteadOfTheSongsOwn) {
    WriteFile(keyFile_, CharacterFile({100, 100}));
    const fs::path chosen = root_ / "performance.mkp";
    WriteFile(chosen, CharacterFile({300}));
    state_.keystrokeFile = chosen.string();
    sv::BeginKeystrokes(state_);
    // The chosen file's one record replaces the two of song.mkp.
    EXPECT_EQ(state_.keystrokeCount, 1);
    EXPECT_EQ(state_.keystrokes[0].delay, 300u);

    state_.keystrokeFile = "";  // --keys none
    sv::BeginKeystrokes(state_);
    EXPECT_EQ(state_.keystrokeCount, 0);
    EXPECT_TRUE(state_.recording);

    // An empty problem text means the file can be used; otherwise the text names the problem.
    EXPECT_EQ(sv::KeystrokeFileProblem(chosen.string()), "");
    EXPECT_NE(sv::KeystrokeFileProblem((root_ / "missing.mkp").string()).find("cannot read"),
              std::string::npos);
    WriteFile(root_ / "foreign.mkp", "MThd");
    EXPECT_NE(sv::KeystrokeFileProblem((root_ / "foreign.mkp").string()).find("not a keystroke"),
              std::string::npos);
}

TEST_F(KeystrokesTest, ASongWithoutAMidNameCannotSaveKeystrokes) {
    state_.songs[0] = (root_ / "song.kar").string();
    sv::BeginKeystrokes(state_);
    Type(kChar, 'e');
    // A song not named .mid gets no keystroke file, and a save into a folder that does not exist
    // fails as well.
    EXPECT_FALSE(sv::SaveKeystrokes(state_));
    state_.songs[0] = (root_ / "no such folder" / "song.mid").string();
    EXPECT_FALSE(sv::SaveKeystrokes(state_));
}

}  // namespace
