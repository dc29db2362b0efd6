// The control bar in the running program: the real main window procedure finds fixture
// plug-ins, which creates the bar; each song start labels it, selects all channels and shows
// it when the user wants it; its clicks reach the main window; the cursor over the bar is
// left where it is when the main window gets the focus; and the bar goes with the window.
#include <vector>

#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/ControlBar.h"
#include "app/Playback.h"
#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/Player.h"

namespace {

using svtest::HostTest;
using svtest::MidiBytes;

constexpr sv::Colour kWhite = sv::Rgb(255, 255, 255);
constexpr sv::Colour kGreen = sv::Rgb(0, 255, 0);

class ControlBarShowTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        sv::VirtualClock::Install();
        sv::CapturingMidiDevice::Install();
        sv::SetScreenSizeForTesting(800, 600);
        InstallFixture("fixture_three", 1);
        static bool registered = sv::RegisterWindowClass("SONOVIS", sv::MainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("SONOVIS", "SONOVIS");
        ASSERT_NE(window_, 0);
        sv::ShowWindow(window_, sv::SW_SHOWNORMAL);
        state_ = sv::Program().appState;
        ASSERT_NE(state_, nullptr);
        bar_ = sv::ControlBarWindow();
        ASSERT_NE(bar_, 0) << "discovery should have created the control bar";
        DeliverExceptConfiguration();
        state_->port = 0;
        state_->randomGenerator = 0;
        MP_CHANNELMASK(0xFFFF);
    }
    void TearDown() override {
        if (sv::Program().appState != nullptr) {
            sv::SendMessage(window_, sv::WM_CLOSE, 0, 0);
        }
        DrainMessages();
        sv::VirtualClock::UseRealClock();
        sv::SetScreenSizeForTesting(0, 0);
        HostTest::TearDown();
    }
    // Delivers what waits as the main loop would, without running the configuration dialog.
    std::vector<sv::Message> DeliverExceptConfiguration() {
        std::vector<sv::Message> messages = DrainMessages();
        for (const sv::Message& m : messages) {
            if (m.id != sv::UM_CONFIGURE && m.id != sv::WM_QUIT) {
                sv::DispatchMessage(m);
            }
        }
        return messages;
    }
    void StartSong(bool barVisible) {
        const std::string path = (root_ / "song.mid").string();
        MidiBytes().TrackName(0, "Strings").NoteOn(0, 1, 60, 100).NoteOff(480, 1, 60).Save(path);
        state_->songs[0] = path;
        state_->songCount = 1;
        state_->currentSong = 0;
        state_->controlBarVisible = barVisible ? 1 : 0;
        sv::StartCurrentSong(*state_);
        ASSERT_EQ(state_->playing, 1);
    }

    sv::WindowHandle window_ = 0;
    sv::WindowHandle bar_ = 0;
    sv::AppState* state_ = nullptr;
};

TEST_F(ControlBarShowTest, ASongStartLabelsTheBarSelectsAllAndShowsItWhenWanted) {
    sv::SetHighlight(0x0004);
    StartSong(false);
    EXPECT_FALSE(sv::IsWindowVisible(bar_)) << "the user switched the bar off";
    EXPECT_EQ(sv::ControlBarCellText(1), " Strings   ");
    EXPECT_EQ(sv::ControlBarCellText(0), std::string(11, ' '));
    EXPECT_EQ(sv::ControlBarCellColour(16), kGreen);
    EXPECT_EQ(sv::ControlBarCellColour(2), kWhite);

    MP_CLOSE();
    state_->playing = 0;
    StartSong(true);
    EXPECT_TRUE(sv::IsWindowVisible(bar_));
    EXPECT_EQ(sv::GetWindowRect(bar_), (sv::Rect{80, 548, 720, 599}));
    EXPECT_EQ(sv::GetFocus(), window_) << "the keyboard stays with the main window";
}

TEST_F(ControlBarShowTest, ClicksReachTheMainWindow) {
    StartSong(true);
    DeliverExceptConfiguration();
    const intptr_t quitCell = (539 + 10) | (39 + 5) << 16;  // " q (quit)"
    sv::SendMessage(bar_, sv::WM_LBUTTONDOWN, 1, quitCell);
    sv::SendMessage(bar_, sv::WM_LBUTTONUP, 0, quitCell);
    bool quitCharacter = false;
    for (const sv::Message& m : DrainMessages()) {
        quitCharacter =
            quitCharacter || (m.window == window_ && m.id == sv::WM_CHAR && m.wParam == 'q');
    }
    EXPECT_TRUE(quitCharacter);
}

TEST_F(ControlBarShowTest, TheCursorOverTheBarStaysWhenTheMainWindowGetsTheFocus) {
    StartSong(true);
    DeliverExceptConfiguration();
    const struct {
        sv::Point cursor;
        sv::Point after;
    } cases[] = {
        {{400, 560}, {400, 560}},  // over the bar: the user is about to click it
        {{400, 100}, {800, 600}},  // elsewhere: parked in the corner, out of the picture
    };
    for (const auto& c : cases) {
        sv::SetCursorPos(c.cursor.x, c.cursor.y);
        sv::SendMessage(window_, sv::WM_SETFOCUS, 0, 0);
        EXPECT_EQ(sv::GetCursorPos(), c.after);
    }
}

TEST_F(ControlBarShowTest, TheBarGoesWithTheMainWindow) {
    StartSong(true);
    sv::SendMessage(window_, sv::WM_CLOSE, 0, 0);
    EXPECT_FALSE(sv::IsWindow(bar_));
    EXPECT_EQ(sv::ControlBarWindow(), 0);
}

}  // namespace
