// A window with a pixel scale on Qt's offscreen platform: the framebuffer shown enlarged pixel
// for pixel, only the enlarged damage presented, and mouse positions in framebuffer pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWidget>
#include <functional>

#include "WidgetTestSupport.h"
#include "WindowTestSupport.h"
#include "platform/draw/Gdi.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"

namespace {

using namespace std::chrono_literals;
using svtest::Received;
using svtest::WidgetTitled;

// Every test draws into a framebuffer that the window shows enlarged by kScale in each direction.
class WindowGuiScaleTest : public ::testing::Test {
  protected:
    static constexpr int kScale = 3;
    // The offscreen GUI is started once for the whole suite, before any window is made.
    static void SetUpTestSuite() { svtest::StartOffscreenGui(); }
    void SetUp() override {
        window_ = sv::CreateAppWindow(svtest::RecorderClass(), "gui scale test");
        ASSERT_NE(window_, 0);
        // The scale is set before sizing, so 320 × 200 is the widget's size in screen pixels and
        // the framebuffer is smaller, 107 columns wide as the first test shows.
        sv::SetWindowScale(window_, kScale);
        sv::MoveWindow(window_, 0, 0, 320, 200, true);
        sv::ShowWindow(window_, sv::SW_SHOW);
        widget_ = WidgetTitled("gui scale test");
        ASSERT_NE(widget_, nullptr);
        // Lets Qt and the window procedure handle whatever showing the window produced, then
        // forgets those messages so tests see only their own.
        QCoreApplication::processEvents();
        svtest::DispatchAll();
        Received().clear();
    }
    void TearDown() override {
        sv::DestroyWindow(window_);
        svtest::DispatchAll();
        Received().clear();
    }
    // Runs the main loop for `length`, calling `draw` with a device context on every pass.
    void RunFor(std::chrono::milliseconds length, const std::function<void(sv::DcHandle)>& draw) {
        const auto start = std::chrono::steady_clock::now();
        sv::MainLoopOptions options;
        // An idle rate of 0 runs the step on every pass of the loop, so drawing and presenting
        // happen as fast as the loop turns.
        options.idleRate = 0;
        options.step = [&](bool) {
            sv::DcHandle dc = sv::GetDC(window_);
            draw(dc);
            sv::ReleaseDC(window_, dc);
            // The quit is posted from inside the step, so the loop finishes the current pass and
            // any presenting before RunMainLoop returns.
            if (std::chrono::steady_clock::now() - start > length) {
                sv::PostQuitMessage(0);
            }
            return false;
        };
        sv::RunMainLoop(options);
    }
    sv::WindowHandle window_ = 0;
    QWidget* widget_ = nullptr;
};

TEST_F(WindowGuiScaleTest, TheWidgetHasTheScreenSizeAndShowsEachPixelAsASquare) {
    EXPECT_EQ(widget_->geometry(), QRect(0, 0, 320, 200));
    sv::GdiHandle red = sv::CreateSolidBrush(sv::Rgb(255, 0, 0));
    bool drawn = false;
    RunFor(200ms, [&](sv::DcHandle dc) {
        // Drawn once only: the framebuffer keeps its contents, and later passes just present it.
        if (!drawn) {
            sv::FillRect(dc, sv::Rect{2, 1, 4, 2}, red);  // framebuffer pixels (2, 1) and (3, 1)
            // The last column of the 107-pixel framebuffer is cut at the window's edge (320 =
            // 3 * 106 + 2).
            sv::FillRect(dc, sv::Rect{106, 0, 107, 1}, red);
            drawn = true;
        }
    });
    sv::DeleteObject(red);
    const QImage shown = widget_->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(320, 200));
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 15; ++x) {
            // Framebuffer pixels x 2..3 and y 1 cover screen pixels x 6..11 and y 3..5 at scale 3.
            const bool red = x >= 6 && x < 12 && y >= 3 && y < 6;
            EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, red ? 0xFF0000u : 0u) << x << "," << y;
        }
    }
    // Column 106 would cover screen x 318..320, but the widget ends at 319, so only two screen
    // pixels show it and 317 still belongs to the black column 105.
    EXPECT_EQ(shown.pixel(318, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(319, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(317, 2) & 0xFFFFFF, 0u);
}

TEST_F(WindowGuiScaleTest, OnlyTheEnlargedDamageIsPresented) {
    class PaintRegions : public QObject {
      public:
        std::vector<QRegion> regions;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                regions.push_back(static_cast<QPaintEvent*>(event)->region());
            }
            return false;
        }
    } paints;
    // Presents whatever showing the window left pending before the filter is installed, so the
    // filter sees only the damage drawn below.
    RunFor(100ms, [](sv::DcHandle) {});  // whatever the showing left to paint
    widget_->installEventFilter(&paints);
    RunFor(200ms, [](sv::DcHandle dc) {
        sv::FillRect(dc, sv::Rect{10, 12, 16, 15}, sv::GetStockObject(sv::WHITE_BRUSH));
    });
    widget_->removeEventFilter(&paints);
    ASSERT_FALSE(paints.regions.empty());
    for (const QRegion& region : paints.regions) {
        // The 6 × 3 framebuffer pixels from (10, 12) become 18 × 9 screen pixels from (30, 36).
        EXPECT_EQ(region.boundingRect(), QRect(30, 36, 18, 9));
    }
    const QImage shown = widget_->grab().toImage();
    EXPECT_EQ(shown.pixel(30, 36) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(47, 44) & 0xFFFFFF, 0xFFFFFFu);
    // 47 is the last enlarged column of the fill and 48 the first outside it.
    EXPECT_EQ(shown.pixel(48, 44) & 0xFFFFFF, 0u);
}

TEST_F(WindowGuiScaleTest, MousePositionsArriveInFramebufferPixels) {
    // Screen (31, 62) divided by the scale of 3 and truncated is framebuffer pixel (10, 20).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(31, 62), QPointF(31, 62), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget_, &press);
    sv::Message message;
    std::vector<sv::Message> posted;
    // Drains the whole queue and keeps only the button press, so other queued messages cannot
    // disturb the count.
    while (sv::PeekMessage(&message)) {
        if (message.id == sv::WM_LBUTTONDOWN) {
            posted.push_back(message);
        }
    }
    ASSERT_EQ(posted.size(), 1u);
    // x in the low 16 bits and y in the high 16 bits of lParam.
    EXPECT_EQ(posted[0].lParam, 10 | (20 << 16));
}

}  // namespace
