// Presenting on a real X server (run inside xvfb-run): the window's pixels as the server holds
// them after presents, after the window is shown again, and at a pixel scale.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "WidgetTestSupport.h"
#include "WindowTestSupport.h"
#include "platform/draw/Gdi.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"

namespace {

using namespace std::chrono_literals;
using svtest::PaintCounter;
using svtest::WidgetTitled;

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The pixel at (x, y) of `widget` as the screen shows it, 0xRRGGBB.
uint32_t ScreenPixel(QWidget& widget, int x, int y) {
    const QPoint at = widget.mapToGlobal(QPoint(x, y));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        Connection(),
        xcb_get_image(Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(at.x()),
                      static_cast<int16_t>(at.y()), 1, 1, ~0u),
        nullptr);
    EXPECT_NE(reply, nullptr) << "no image of the screen";
    if (reply == nullptr) {
        return 0xDEADBEEF;
    }
    uint32_t pixel = 0;
    if (xcb_get_image_data_length(reply) >= 4) {
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    }
    std::free(reply);
    return pixel & 0xFFFFFF;
}

class WhiteWindow : public QWidget {
  public:
    WhiteWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {}

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

class X11PresentTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run inside xvfb-run)";
        }
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        svtest::StartOffscreenGui();
    }
    void Open(int scale) {
        window_ = sv::CreateAppWindow(svtest::RecorderClass(), "x11 present test");
        ASSERT_NE(window_, 0);
        sv::SetWindowScale(window_, scale);
        sv::MoveWindow(window_, 0, 0, 320, 200, true);
        sv::ShowWindow(window_, sv::SW_SHOW);
        widget_ = WidgetTitled("x11 present test");
        ASSERT_NE(widget_, nullptr);
        WaitForPaints();
    }
    void TearDown() override {
        if (window_ != 0) {
            sv::DestroyWindow(window_);
        }
        svtest::DispatchAll();
        svtest::Received().clear();
    }
    // Runs the main loop long enough for a few presents, with Qt's events (exposures) handled.
    static void PresentFor(std::chrono::milliseconds length) {
        const auto start = std::chrono::steady_clock::now();
        sv::MainLoopOptions options;
        options.idleRate = 0;
        options.step = [&](bool) {
            if (std::chrono::steady_clock::now() - start > length) {
                sv::PostQuitMessage(0);
            }
            return false;
        };
        sv::RunMainLoop(options);
        QCoreApplication::processEvents();
    }
    static void WaitForPaints() {
        for (int i = 0; i < 20; ++i) {
            PresentFor(20ms);
        }
    }
    void Fill(const sv::Rect& area, sv::Colour colour) {
        sv::DcHandle dc = sv::GetDC(window_);
        sv::GdiHandle brush = sv::CreateSolidBrush(colour);
        sv::FillRect(dc, area, brush);
        sv::DeleteObject(brush);
        sv::ReleaseDC(window_, dc);
    }
    sv::WindowHandle window_ = 0;
    QWidget* widget_ = nullptr;
};

struct Probe {
    int x, y;
    uint32_t rgb;
};

TEST_F(X11PresentTest, PresentedAreasReachTheWindowWithoutAPaintAndSurviveAnExposure) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    PaintCounter counter;
    widget_->installEventFilter(&counter);
    Fill(sv::Rect{2, 3, 40, 150}, sv::Rgb(255, 0, 0));
    Fill(sv::Rect{250, 100, 300, 190}, sv::Rgb(0, 0, 255));
    PresentFor(100ms);
    widget_->removeEventFilter(&counter);
    // The presents went to the server directly: Qt painted nothing for them.
    EXPECT_EQ(counter.paints, 0);
    const Probe probes[] = {{2, 3, 0xFF0000u},     {39, 149, 0xFF0000u}, {250, 100, 0x0000FFu},
                            {299, 189, 0x0000FFu}, {40, 3, 0x000000u},   {2, 150, 0x000000u},
                            {249, 100, 0x000000u}, {150, 50, 0x000000u}};
    for (const Probe& probe : probes) {
        SCOPED_TRACE("presented, at " + std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(ScreenPixel(*widget_, probe.x, probe.y), probe.rgb);
    }

    // Drawn over again and again: each present waits for the server to finish the one before,
    // and the last one shows.
    for (int i = 0; i < 30; ++i) {
        Fill(sv::Rect{100, 50, 120, 70}, sv::Rgb(0, static_cast<uint8_t>(i * 8), 0));
        PresentFor(20ms);
    }
    EXPECT_EQ(ScreenPixel(*widget_, 110, 60), 29u * 8 << 8);

    // Covered by another window and uncovered, or hidden and shown again, the window has lost
    // those pixels on the server; what was last presented must come back.
    {
        WhiteWindow cover;
        cover.setGeometry(0, 0, 320, 200);
        cover.show();
        WaitForPaints();
        EXPECT_EQ(ScreenPixel(*widget_, 150, 50), 0xFFFFFFu) << "the cover did not cover";
    }
    WaitForPaints();
    for (const Probe& probe : probes) {
        SCOPED_TRACE("uncovered, at " + std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(ScreenPixel(*widget_, probe.x, probe.y), probe.rgb);
    }
    widget_->hide();
    QCoreApplication::processEvents();
    widget_->show();
    WaitForPaints();
    for (const Probe& probe : probes) {
        SCOPED_TRACE("shown again, at " + std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(ScreenPixel(*widget_, probe.x, probe.y), probe.rgb);
    }
}

TEST_F(X11PresentTest, AtAPixelScaleTheEnlargedAreaReachesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Open(2));
    Fill(sv::Rect{10, 10, 20, 15}, sv::Rgb(255, 255, 0));
    PresentFor(100ms);
    for (const Probe& probe :
         {Probe{20, 20, 0xFFFF00u}, Probe{39, 29, 0xFFFF00u}, Probe{40, 29, 0x000000u},
          Probe{39, 30, 0x000000u}, Probe{19, 20, 0x000000u}}) {
        SCOPED_TRACE("at " + std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(ScreenPixel(*widget_, probe.x, probe.y), probe.rgb);
    }
}

}  // namespace
