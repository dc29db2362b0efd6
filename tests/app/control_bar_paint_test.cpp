// The control bar's pixels, with Qt's fonts on the offscreen platform: a grey background, the
// white outline and grid, and the cells' texts in their colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ControlBar.h"
#include "platform/qt/Gui.h"
#include "platform/window/Window.h"

// Fontconfig keeps its caches for the life of the process; they are not ours to report.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGreen = 0x00FF00;

intptr_t OwnerProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sv::DefWindowProc(w, m, wp, lp);
}

class ControlBarPaint : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "control_bar_paint_test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(sv::StartGui(argc, argv)) << "the offscreen Qt platform should start";
    }
    void SetUp() override {
        sv::SetScreenSizeForTesting(1024, 768);
        static const bool registered = sv::RegisterWindowClass("PaintOwner", OwnerProc);
        ASSERT_TRUE(registered);
        owner_ = sv::CreateAppWindow("PaintOwner", "owner");
        ASSERT_NE(owner_, 0);
        sv::CreateControlBar(owner_);
        bar_ = sv::ControlBarWindow();
        ASSERT_NE(bar_, 0);
    }
    void TearDown() override {
        sv::CloseControlBar();
        sv::DestroyWindow(owner_);
        Pump();
        sv::SetScreenSizeForTesting(0, 0);
    }
    static void Pump() {
        sv::Message message;
        while (sv::PeekMessage(&message)) {
            if (message.id != sv::WM_QUIT) {
                sv::DispatchMessage(message);
            }
        }
    }
    uint32_t Pixel(int x, int y) const {
        const sv::Framebuffer& frame = *sv::WindowFramebuffer(bar_);
        return sv::DisplayedPixel(frame, frame.At(x, y));
    }
    // Pixels of `colour` inside a cell, off its grid lines.
    int CountInCell(int cell, uint32_t colour) const {
        const int left = cell % 8 * 77 + 1;
        const int top = cell / 8 * 13 + 1;
        int count = 0;
        for (int y = top; y < top + 12; ++y) {
            for (int x = left; x < left + 76; ++x) {
                count += Pixel(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    }

    sv::WindowHandle owner_ = 0;
    sv::WindowHandle bar_ = 0;
};

TEST_F(ControlBarPaint, GreyBarWithWhiteGridAndColouredTexts) {
    sv::SetHighlight(0xFFFF);
    sv::ShowControlBar();
    Pump();

    // The strip right of the columns holds no text: background, crossed by the row lines.
    EXPECT_EQ(Pixel(625, 6), kGrey);
    EXPECT_EQ(Pixel(625, 45), kGrey);
    for (int y : {13, 26, 39}) {
        EXPECT_EQ(Pixel(625, y), kWhite) << "row line at y = " << y;
    }
    // The outline.
    EXPECT_EQ(Pixel(625, 0), kWhite);
    EXPECT_EQ(Pixel(625, 50), kWhite);
    EXPECT_EQ(Pixel(639, 20), kWhite);
    EXPECT_EQ(Pixel(0, 20), kWhite);
    // Column lines, where the cells' leading blanks leave them uncovered.
    for (int x : {77, 154, 231, 308, 385, 462, 539}) {
        EXPECT_EQ(Pixel(x, 6), kWhite) << "column line at x = " << x;
    }
    // Texts: " = (all)" in green (all channels selected), the other captions in white.
    EXPECT_GT(CountInCell(16, kGreen), 15) << "\" = (all)\" should be drawn in green";
    EXPECT_EQ(CountInCell(17, kGreen), 0);
    EXPECT_GT(CountInCell(17, kWhite), 15) << "\" F2(mix)\" should be drawn in white";
    EXPECT_GT(CountInCell(31, kWhite), 15) << "\" q (quit)\" should be drawn in white";
    EXPECT_EQ(CountInCell(0, kWhite), 0) << "a channel without a label shows no text";
    EXPECT_GT(CountInCell(0, kGrey), 0);

    // A new selection is shown at the next paint.
    sv::SetHighlight(0x0001);
    Pump();
    EXPECT_EQ(CountInCell(16, kGreen), 0);
    EXPECT_GT(CountInCell(16, kWhite), 15);
}

}  // namespace
