// The control bar without a display: its place on the screen, what a click on each cell posts
// to the main window, the cell colours of the selection and of a pressed button, the repeat
// of a held button on the virtual clock, the channel labels from a song, the cursor test and
// closing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MidiBytes.h"
#include "app/ControlBar.h"
#include "platform/time/Timer.h"
#include "platform/window/Window.h"

namespace {

namespace fs = std::filesystem;

constexpr sv::Colour kWhite = sv::Rgb(255, 255, 255);
constexpr sv::Colour kGreen = sv::Rgb(0, 255, 0);
constexpr sv::Colour kBlack = sv::Rgb(0, 0, 0);

intptr_t OwnerProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sv::DefWindowProc(w, m, wp, lp);
}

// A command the bar posted to its owner, and when (virtual milliseconds).
struct Posted {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    int64_t atMs;
};

class ControlBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_ = &sv::VirtualClock::Install();
        sv::SetScreenSizeForTesting(1025, 768);
        static const bool registered = sv::RegisterWindowClass("ControlBarOwner", OwnerProc);
        ASSERT_TRUE(registered);
        owner_ = sv::CreateAppWindow("ControlBarOwner", "owner");
        ASSERT_NE(owner_, 0);
        sv::CreateControlBar(owner_);
        bar_ = sv::ControlBarWindow();
        ASSERT_NE(bar_, 0) << "CreateControlBar should make the bar's window";
    }
    void TearDown() override {
        sv::CloseControlBar();
        sv::DestroyWindow(owner_);
        Pump();
        sv::SetScreenSizeForTesting(0, 0);
        sv::VirtualClock::UseRealClock();
    }

    // Delivers what is waiting as the main loop would; the owner's commands are collected.
    void Pump() {
        sv::Message message;
        while (sv::PeekMessage(&message)) {
            if (message.window == owner_ &&
                (message.id == sv::WM_CHAR || message.id == sv::WM_KEYDOWN)) {
                posted_.push_back(
                    {message.id, message.wParam, message.lParam, clock_->NowMicros() / 1000});
            } else if (message.id != sv::WM_QUIT) {
                sv::DispatchMessage(message);
            }
        }
    }
    // Moves virtual time on in steps of 10 ms, delivering the messages after each step.
    void RunFor(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            clock_->AdvanceBy(10'000);
            Pump();
        }
    }
    // The left button pressed and released at (x, y) of the bar, as the window system says it.
    void Press(int x, int y) {
        sv::SendMessage(bar_, sv::WM_LBUTTONDOWN, 1, static_cast<intptr_t>(x | (y << 16)));
    }
    void Release(int x, int y) {
        sv::SendMessage(bar_, sv::WM_LBUTTONUP, 0, static_cast<intptr_t>(x | (y << 16)));
    }
    std::vector<sv::Colour> ChannelColours() const {
        std::vector<sv::Colour> colours;
        for (int cell = 0; cell < 16; ++cell) {
            colours.push_back(sv::ControlBarCellColour(cell));
        }
        return colours;
    }

    sv::VirtualClock* clock_ = nullptr;
    sv::WindowHandle owner_ = 0;
    sv::WindowHandle bar_ = 0;
    std::vector<Posted> posted_;
};

TEST_F(ControlBarTest, TheBarIsAHiddenOwnedWindowCentredOnePixelAboveTheBottom) {
    EXPECT_EQ(sv::GetWindowTitle(bar_), "SONOVIS Control Window");
    EXPECT_FALSE(sv::IsWindowVisible(bar_));
    // (1025 - 640) / 2 rounds down to 192; 768 - 51 - 1 = 716.
    EXPECT_EQ(sv::GetWindowRect(bar_), (sv::Rect{192, 716, 832, 767}));
    ASSERT_NE(sv::WindowFramebuffer(bar_), nullptr);
    EXPECT_EQ(sv::WindowFramebuffer(bar_)->Width(), 640);
    EXPECT_EQ(sv::WindowFramebuffer(bar_)->Height(), 51);
    for (int cell = 0; cell < 32; ++cell) {
        EXPECT_EQ(sv::ControlBarCellColour(cell), kWhite) << "cell " << cell;
    }

    sv::ShowControlBar();
    EXPECT_TRUE(sv::IsWindowVisible(bar_));
    EXPECT_EQ(sv::GetFocus(), owner_) << "the keyboard must stay with the main window";
    sv::HideControlBar();
    EXPECT_FALSE(sv::IsWindowVisible(bar_));

    // A second bar replaces the first.
    sv::CreateControlBar(owner_);
    EXPECT_FALSE(sv::IsWindow(bar_));
    EXPECT_NE(sv::ControlBarWindow(), 0);
    bar_ = sv::ControlBarWindow();
}

TEST_F(ControlBarTest, EachCellPostsItsKeyCommandToTheOwner) {
    struct Case {
        int x, y;
        std::optional<Posted> expected;  // atMs unused
    };
    auto character = [](char c, intptr_t lParam) {
        return Posted{sv::WM_CHAR, static_cast<uintptr_t>(c), lParam, 0};
    };
    auto key = [](uint8_t vk) { return Posted{sv::WM_KEYDOWN, vk, 1, 0}; };
    const Case cases[] = {
        // Row 0: channels 1..8; cells are 77 pixels wide and 13 high.
        {0, 0, character('1', 1)},
        {76, 12, character('1', 1)},
        {77, 12, character('2', 1)},
        {539, 5, character('8', 1)},
        {615, 0, character('8', 1)},
        // Row 1: channels 9 and 10, then 11..16 as "1".."6" with lParam -1.
        {76, 13, character('9', 1)},
        {77, 20, character('0', 1)},
        {154, 20, character('1', -1)},
        {231, 25, character('2', -1)},
        {539, 25, character('6', -1)},
        // Row 2: "=" and F2..F8.
        {0, 26, character('=', 1)},
        {77, 30, key(0x71)},
        {231, 30, key(0x73)},
        {539, 38, key(0x77)},
        // Row 3: F1 and the buttons.
        {0, 39, key(0x70)},
        {77, 45, character('p', 1)},
        {154, 45, character('s', 1)},
        {231, 45, character('r', 1)},
        {308, 45, character('m', 1)},
        {385, 45, character('n', 1)},
        {462, 45, character('c', 1)},
        {539, 50, character('q', 1)},
        // The strip right of the last column is no cell.
        {616, 0, std::nullopt},
        {620, 20, std::nullopt},
        {639, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("click at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        posted_.clear();
        Press(c.x, c.y);
        Release(c.x, c.y);
        Pump();
        if (!c.expected) {
            EXPECT_TRUE(posted_.empty());
            continue;
        }
        ASSERT_EQ(posted_.size(), 1u);
        EXPECT_EQ(posted_[0].message, c.expected->message);
        EXPECT_EQ(posted_[0].wParam, c.expected->wParam);
        EXPECT_EQ(posted_[0].lParam, c.expected->lParam);
    }
}

TEST_F(ControlBarTest, TheSelectionColoursTheChannelCellsOrTheAllCell) {
    sv::SetHighlight(0xFFFF);
    EXPECT_EQ(sv::ControlBarCellColour(16), kGreen) << "all channels: \" = (all)\" is green";
    EXPECT_EQ(ChannelColours(), std::vector<sv::Colour>(16, kWhite));

    sv::SetHighlight(0x8005);  // channels 1, 3 and 16
    EXPECT_EQ(sv::ControlBarCellColour(16), kWhite);
    std::vector<sv::Colour> expected(16, kWhite);
    expected[0] = expected[2] = expected[15] = kGreen;
    EXPECT_EQ(ChannelColours(), expected);
    for (int cell = 17; cell < 32; ++cell) {
        EXPECT_EQ(sv::ControlBarCellColour(cell), kWhite) << "function cell " << cell;
    }

    sv::SetHighlight(0);
    EXPECT_EQ(ChannelColours(), std::vector<sv::Colour>(16, kWhite));
    EXPECT_EQ(sv::ControlBarCellColour(16), kWhite);
}

TEST_F(ControlBarTest, APressedFunctionCellIsBlackUntilReleased) {
    Press(231, 30);  // " F4(fast)", cell 19
    EXPECT_EQ(sv::ControlBarCellColour(19), kBlack);
    Release(231, 30);
    EXPECT_EQ(sv::ControlBarCellColour(19), kWhite);

    // Channel cells and " = (all)" keep the selection's colours while pressed.
    sv::SetHighlight(0xFFFF);
    Press(0, 26);
    EXPECT_EQ(sv::ControlBarCellColour(16), kGreen);
    Release(0, 26);
    Press(77, 0);
    EXPECT_EQ(sv::ControlBarCellColour(1), kWhite);
    Release(77, 0);
    EXPECT_EQ(sv::ControlBarCellColour(16), kGreen);
}

TEST_F(ControlBarTest, AHeldButtonRepeatsAfterOneSecondThenTenTimesASecond) {
    Press(231, 30);  // " F4(fast)"
    Pump();
    RunFor(1550);
    EXPECT_EQ(sv::ControlBarCellColour(19), kBlack) << "black while held";
    Release(231, 30);
    RunFor(2000);
    std::vector<int64_t> times;
    for (const Posted& p : posted_) {
        EXPECT_EQ(p.message, sv::WM_KEYDOWN);
        EXPECT_EQ(p.wParam, 0x73u);
        times.push_back(p.atMs);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{0, 1000, 1100, 1200, 1300, 1400, 1500}));
    EXPECT_EQ(sv::ControlBarCellColour(19), kWhite);

    // A new press starts again with the long wait.
    posted_.clear();
    const int64_t start = clock_->NowMicros() / 1000;
    Press(0, 0);
    Pump();
    RunFor(1050);
    Release(0, 0);
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[1].atMs - start, 1000);
}

TEST_F(ControlBarTest, TheMenuCellReleasesItselfAndDoesNotRepeat) {
    Press(0, 45);  // " F1(menu)", held
    EXPECT_EQ(sv::ControlBarCellColour(24), kWhite) << "the cell must not stay black";
    Pump();
    RunFor(3000);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].message, sv::WM_KEYDOWN);
    EXPECT_EQ(posted_[0].wParam, 0x70u);
}

TEST_F(ControlBarTest, ChannelLabelsShowTrackNamesCutOrPaddedToTenCharacters) {
    const fs::path song =
        fs::temp_directory_path() / ("sv_control_bar_" + std::to_string(::getpid()) + ".mid");
    svtest::MidiBytes()
        .TrackName(0, "Piano Left Hand")
        .NoteOn(0, 0, 60, 100)
        .TrackName(0, "Bass")
        .NoteOn(0, 2, 40, 100)
        .TrackName(0, "Caf\xE9")  // Latin-1, as many songs have it
        .NoteOn(0, 4, 50, 100)
        .NoteOn(0, 9, 36, 100)  // no track name of its own
        .NoteOff(480, 0, 60)
        .Save(song.string());
    sv::SetChannelLabels(song.string());
    fs::remove(song);

    EXPECT_EQ(sv::ControlBarCellText(0), " Piano Left");
    EXPECT_EQ(sv::ControlBarCellText(2), " Bass      ");
    EXPECT_EQ(sv::ControlBarCellText(4), " Caf\xC3\xA9      ");
    EXPECT_EQ(sv::ControlBarCellText(9), " No track n");
    for (int channel : {1, 3, 5, 8, 10, 15}) {
        EXPECT_EQ(sv::ControlBarCellText(channel), std::string(11, ' '))
            << "channel " << channel + 1 << " plays no notes";
    }

    // A song that cannot be read leaves every label empty.
    sv::SetChannelLabels((fs::temp_directory_path() / "sv_no_such_song.mid").string());
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(sv::ControlBarCellText(channel), std::string(11, ' '));
    }
}

TEST_F(ControlBarTest, TheCursorIsOverTheBarFromItsTopRowDownAcrossTheScreen) {
    const struct {
        int x, y;
        bool over;
    } cases[] = {
        {500, 716, false}, {500, 717, true}, {0, 767, true}, {1024, 740, true}, {500, 0, false}};
    for (const auto& c : cases) {
        sv::SetCursorPos(c.x, c.y);
        EXPECT_EQ(sv::CursorOverControlBar(), c.over) << c.x << ", " << c.y;
    }
}

TEST_F(ControlBarTest, ClosingStopsTheRepeatAndFreesTheFontOnce) {
    const int objectsWithBar = sv::LiveObjectCount();
    Press(231, 30);
    Pump();
    sv::CloseControlBar();
    EXPECT_EQ(sv::LiveObjectCount(), objectsWithBar - 1) << "the bar's font should be deleted";
    RunFor(2000);
    EXPECT_EQ(posted_.size(), 1u) << "no repeat after closing";
    EXPECT_TRUE(sv::IsWindow(bar_)) << "the window itself goes with its owner";
    sv::DestroyWindow(owner_);
    EXPECT_FALSE(sv::IsWindow(bar_));
    EXPECT_EQ(sv::LiveObjectCount(), objectsWithBar - 1);
}

}  // namespace
