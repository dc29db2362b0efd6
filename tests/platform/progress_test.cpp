// The busy cursor and the progress window of long work, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/window/Dialogs.h"

namespace {

// The offscreen GUI starts once for the whole suite. SetUp records the name of every dialog shown
// into shown_. TearDown clears that hook and puts the delay back to 1000, since one test sets it
// to 0.
class ProgressTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { svtest::StartOffscreenGui(); }
    void SetUp() override {
        sv::SetDialogShownHook(
            [this](sv::WindowHandle, const std::string& name) { shown_.push_back(name); });
    }
    void TearDown() override {
        sv::SetDialogShownHook(nullptr);
        sv::SetProgressDelay(1000);
    }
    static bool Busy() {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    }
    // Only the bar of a visible top-level window counts, so a hidden window left over from an
    // earlier test is ignored.
    static QProgressBar* Bar() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* bar = window->findChild<QProgressBar*>(); bar && window->isVisible()) {
                return bar;
            }
        }
        return nullptr;
    }
    std::vector<std::string> shown_;
};

TEST_F(ProgressTest, ShortWorkShowsOnlyTheBusyCursor) {
    EXPECT_FALSE(Busy());
    {
        // Three steps finish well inside the delay, so the window never opens and no dialog is
        // reported.
        sv::ProgressScope progress(0, "Reading", 3);
        EXPECT_TRUE(Busy());
        for (int i = 0; i <= 3; ++i) {
            progress.Step(i);
        }
        EXPECT_EQ(Bar(), nullptr);
    }
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(shown_.empty());
}

TEST_F(ProgressTest, WorkLongerThanTheDelayOpensTheWindowUntilItEnds) {
    {
        sv::ProgressScope progress(0, "Reading the selected songs...", 10);
        progress.Step(0);
        EXPECT_EQ(Bar(), nullptr) << "not before about a second";
        // Sleeping past the 1000 ms delay makes the next Step open the window.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        progress.Step(4);
        QProgressBar* bar = Bar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 10);
        EXPECT_EQ(bar->value(), 4);
        EXPECT_NE(bar->window()->findChild<QLabel*>(), nullptr);
        EXPECT_EQ(bar->window()->findChild<QLabel*>()->text(), "Reading the selected songs...");
        EXPECT_TRUE(bar->window()->isModal());
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        progress.Step(10);
        EXPECT_EQ(bar->value(), 10);
        EXPECT_TRUE(Busy());
    }
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_FALSE(Busy());
    // The window is reported exactly once, under the name "#Progress".
    EXPECT_EQ(shown_, (std::vector<std::string>{"#Progress"}));
}

TEST_F(ProgressTest, AnInnerRunChangesNothingAndTheOuterEndEndsIt) {
    // With no delay the outer Begin shows the window at once. The nested Begin, Step and End
    // change nothing, so the maximum stays at the outer 2 and the cursor stays busy.
    sv::SetProgressDelay(0);
    sv::BeginProgress(0, "outer", 2);
    sv::BeginProgress(0, "inner", 50);
    sv::StepProgress(1);
    sv::EndProgress();
    EXPECT_TRUE(Busy());
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->maximum(), 2);
    sv::EndProgress();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Bar(), nullptr);
    sv::EndProgress();  // one too many does no harm
    EXPECT_FALSE(Busy());
}

}  // namespace
