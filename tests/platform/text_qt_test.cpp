// Text through the Qt glyph source on Qt's offscreen platform: "Courier New" bold as the
// control bar uses it, its monospaced grid, exclusive-or erasing, and the source going away
// with the GUI.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "WindowTestSupport.h"
#include "platform/draw/Gdi.h"
#include "platform/draw/GlyphSource.h"
#include "platform/qt/Gui.h"
#include "tests/platform/gdi_test_canvas.h"

namespace sv {
namespace {

using test::Canvas;

const FontDescription kBarFont{14, FW_BOLD, false, "Courier New"};

class QtText : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { svtest::StartOffscreenGui(); }
    void SetUp() override {
        ASSERT_NE(InstalledGlyphSource(), nullptr) << "StartGui should install a glyph source";
        font_ = CreateFont(kBarFont);
        ASSERT_NE(font_, 0);
    }
    void TearDown() override { DeleteObject(font_); }

    GdiHandle font_ = 0;
};

// Counted in place: copying the pixels out (Canvas::Count) trips a false
// -Wfree-nonheap-object of GCC 12 once inlined here.
int CountPixels(const Canvas& canvas, uint32_t pixel) {
    const Framebuffer& surface = canvas.Surface();
    return static_cast<int>(
        std::count(surface.Pixels(), surface.Pixels() + surface.Width() * surface.Height(), pixel));
}

// The smallest box holding every pixel that is not `paper`; empty when there is none.
Rect InkBox(const Canvas& canvas, uint32_t paper) {
    Rect box{canvas.Surface().Width(), canvas.Surface().Height(), 0, 0};
    for (int y = 0; y < canvas.Surface().Height(); ++y) {
        for (int x = 0; x < canvas.Surface().Width(); ++x) {
            if (canvas.At(x, y) != paper) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box;
}

TEST_F(QtText, CourierNewBoldDrawsGlyphPixelsInTheTextColourInsideItsCell) {
    Canvas canvas(120, 24);
    SelectObject(canvas.Dc(), font_);
    SetBkMode(canvas.Dc(), TRANSPARENT);
    SetTextColor(canvas.Dc(), Rgb(0, 255, 0));
    const std::string caption = " F7(shrink)";
    ASSERT_TRUE(TextOut(canvas.Dc(), 5, 4, caption));

    const int green = CountPixels(canvas, Rgb(0, 255, 0));
    EXPECT_GT(green, 60) << "the caption should leave visible glyphs";
    EXPECT_EQ(green + CountPixels(canvas, 0), 120 * 24) << "only the text colour may be written";
    const TextSize cell = GetTextExtent(canvas.Dc(), caption);
    const Rect ink = InkBox(canvas, 0);
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 4);
    EXPECT_LE(ink.right, 5 + cell.width);
    EXPECT_LE(ink.bottom, 4 + cell.height);

    // Different letters, different pixels: the glyphs are really there.
    Canvas dot(20, 20);
    Canvas wide(20, 20);
    for (Canvas* c : {&dot, &wide}) {
        SelectObject(c->Dc(), font_);
        SetTextColor(c->Dc(), Rgb(255, 255, 255));
        SetBkMode(c->Dc(), TRANSPARENT);
    }
    TextOut(dot.Dc(), 0, 0, ".");
    TextOut(wide.Dc(), 0, 0, "W");
    EXPECT_LT(CountPixels(dot, Rgb(255, 255, 255)), CountPixels(wide, Rgb(255, 255, 255)));
}

TEST_F(QtText, CourierNewIsMonospacedOnAWholePixelGrid) {
    Canvas canvas(4, 4);
    SelectObject(canvas.Dc(), font_);
    const TextSize first = GetTextExtent(canvas.Dc(), " ");
    ASSERT_GT(first.width, 0);
    EXPECT_GT(first.height, 0);
    EXPECT_LE(first.height, kBarFont.height) << "the cell must fit the height asked for";
    for (char c = ' '; c <= '~'; ++c) {
        EXPECT_EQ(GetTextExtent(canvas.Dc(), std::string(1, c)), first) << "character " << c;
    }
    // The control bar puts 11 characters in each 77-pixel column.
    EXPECT_EQ(first.width, 7);
    EXPECT_EQ(GetTextExtent(canvas.Dc(), " F8(expand)").width, 11 * first.width);
}

TEST_F(QtText, ExclusiveOrTwiceRestoresThePicture) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
        SCOPED_TRACE(mode);
        Canvas canvas(90, 20);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 90; ++x) {
                canvas.Surface().Pixels()[y * 90 + x] =
                    Rgb(static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 11), 128);
            }
        }
        const std::vector<uint32_t> before = canvas.Pixels();
        SelectObject(canvas.Dc(), font_);
        SetROP2(canvas.Dc(), R2_XORPEN);
        SetBkMode(canvas.Dc(), mode);
        SetBkColor(canvas.Dc(), Rgb(128, 128, 128));
        SetTextColor(canvas.Dc(), Rgb(255, 255, 255));
        // Partly off the left and bottom edges too.
        for (Point at : {Point{3, 2}, Point{-10, 12}}) {
            ASSERT_TRUE(TextOut(canvas.Dc(), at.x, at.y, " s (stop) g|"));
            EXPECT_NE(canvas.Pixels(), before);
            TextOut(canvas.Dc(), at.x, at.y, " s (stop) g|");
            EXPECT_EQ(canvas.Pixels(), before);
        }
    }
}

// Runs last: it stops the GUI for the rest of this program.
TEST_F(QtText, StoppingTheGuiRemovesTheGlyphSource) {
    Canvas canvas(16, 16);
    StopGui();
    EXPECT_EQ(InstalledGlyphSource(), nullptr);
    EXPECT_FALSE(TextOut(canvas.Dc(), 0, 0, "q"));
    EXPECT_EQ(GetTextExtent(canvas.Dc(), "q"), (TextSize{0, 0}));
    EXPECT_EQ(CountPixels(canvas, 0), 16 * 16);
}

}  // namespace
}  // namespace sv
