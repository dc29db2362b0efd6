// Windows on Qt's offscreen platform: the presenter's geometry and pixels, paced
// presentation, and keyboard, focus and mouse input turned into messages.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>

#include "WidgetTestSupport.h"
#include "WindowTestSupport.h"
#include "platform/draw/Gdi.h"
#include "platform/window/Keyboard.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"

namespace {

using namespace std::chrono_literals;
using svtest::Received;
using svtest::WidgetTitled;

// Removes every queued message without dispatching it; WM_PAINT is dropped so the tests compare
// only the messages that input produces.
std::vector<sv::Message> TakePosted() {
    std::vector<sv::Message> messages;
    sv::Message message;
    while (sv::PeekMessage(&message)) {
        if (message.id != sv::WM_PAINT) {
            messages.push_back(message);
        }
    }
    return messages;
}

class WindowGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { svtest::StartOffscreenGui(); }
    // Gives each test a fresh window at a known size and position; the offscreen GUI is started
    // once for the whole suite.
    void SetUp() override {
        window_ = sv::CreateAppWindow(svtest::RecorderClass(), "gui test");
        ASSERT_NE(window_, 0);
        sv::MoveWindow(window_, 0, 0, 320, 200, true);
        sv::ShowWindow(window_, sv::SW_SHOW);
        widget_ = WidgetTitled("gui test");
        ASSERT_NE(widget_, nullptr);
        QCoreApplication::processEvents();
        svtest::DispatchAll();
        Received().clear();
        // Key state outlives a window, so any key a previous test left down is released before
        // this one starts.
        sv::ReleaseAllKeys();
    }
    void TearDown() override {
        sv::DestroyWindow(window_);
        svtest::DispatchAll();
        Received().clear();
    }
    // Sends a key event straight to the window's widget; a scan code of 0 means none, and the
    // widget then pairs a release with its press by the Qt key.
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
             quint32 scanCode = 0, bool autoRepeat = false) {
        QKeyEvent event(type, key, modifiers, scanCode, 0, 0, text, autoRepeat);
        QCoreApplication::sendEvent(widget_, &event);
    }
    sv::WindowHandle window_ = 0;
    QWidget* widget_ = nullptr;
};

TEST_F(WindowGuiTest, TheWidgetTakesTheWindowsGeometryAndShowsItsPixels) {
    EXPECT_EQ(widget_->geometry(), QRect(0, 0, 320, 200));
    EXPECT_TRUE(widget_->isVisible());
    EXPECT_TRUE(widget_->windowFlags().testFlag(Qt::FramelessWindowHint));
    // A move with repaint set to false still changes the widget's geometry at once.
    sv::MoveWindow(window_, 10, 20, 64, 48, false);
    EXPECT_EQ(widget_->geometry(), QRect(10, 20, 64, 48));

    sv::DcHandle dc = sv::GetDC(window_);
    sv::GdiHandle red = sv::CreateSolidBrush(sv::Rgb(255, 0, 0));
    sv::FillRect(dc, sv::Rect{0, 0, 8, 8}, red);
    sv::DeleteObject(red);
    // Writes framebuffer pixel 63 directly, which in the 64-pixel-wide framebuffer is the last
    // column of row 0.
    sv::WindowFramebuffer(window_)->Pixels()[63] = sv::PALETTEINDEX(0);
    sv::ReleaseDC(window_, dc);
    const QImage shown = widget_->grab().toImage();
    EXPECT_EQ(shown.pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(20, 20) & 0xFFFFFF, 0x000000u);
    // A palette index is not a colour of its own: the widget shows whatever DisplayedPixel maps it
    // to for this framebuffer.
    EXPECT_EQ(shown.pixel(63, 0) & 0xFFFFFF,
              sv::DisplayedPixel(*sv::WindowFramebuffer(window_), sv::PALETTEINDEX(0)));
}

// Both the screen metrics and the cursor go through Qt, not through state kept by the window
// layer.
TEST_F(WindowGuiTest, ScreenSizeAndCursorAreTheRealOnes) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(sv::GetSystemMetrics(sv::SM_CXSCREEN), screen.width());
    EXPECT_EQ(sv::GetSystemMetrics(sv::SM_CYSCREEN), screen.height());
    sv::SetCursorPos(123, 45);
    EXPECT_EQ(QCursor::pos(), QPoint(123, 45));
    EXPECT_EQ(sv::GetCursorPos(), (sv::Point{123, 45}));
}

TEST_F(WindowGuiTest, KeysBecomeKeyDownCharAndKeyUpMessages) {
    Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", 38);
    // An auto-repeated press yields another key-down and character, each with a repeat count of 1
    // in lParam.
    Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", 38, true);    // held: repeats
    // An auto-repeated release is ignored, so the key is still down after it.
    Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", 38, true);  // not a real release
    EXPECT_TRUE(sv::IsKeyDown('A'));
    Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", 38);
    Key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t", 23);
    Key(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, "", 69);
    const std::vector<sv::Message> messages = TakePosted();
    std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> seen;
    for (const sv::Message& m : messages) {
        seen.emplace_back(m.id, m.wParam, m.lParam);
    }
    // The real release carries the repeat count 1 together with the two top bits set, the
    // previous-state and transition flags.
    const intptr_t up = static_cast<intptr_t>(0xC0000001u);
    // F3 has empty text, so its key-down comes with no character message.
    EXPECT_EQ(seen, (std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>>{
                        {sv::WM_KEYDOWN, 'A', 1},
                        {sv::WM_CHAR, 'a', 1},
                        {sv::WM_KEYDOWN, 'A', 1},
                        {sv::WM_CHAR, 'a', 1},
                        {sv::WM_KEYUP, 'A', up},
                        {sv::WM_KEYDOWN, sv::VK_TAB, 1},
                        {sv::WM_CHAR, 9, 1},
                        {sv::WM_KEYDOWN, 0x72, 1}}));
    EXPECT_FALSE(sv::IsKeyDown('A'));
    EXPECT_TRUE(sv::IsKeyDown(sv::VK_TAB));
    // A key that is down makes GetKeyState negative.
    EXPECT_LT(sv::GetKeyState(sv::VK_TAB), 0);
}

// A key is released by the code its press set down, whatever Qt calls it at the release.
TEST_F(WindowGuiTest, ReleasesMatchTheirPresses) {
    // "+" pressed with Shift, Shift released first, the key released as "=".
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, "", 50);
    // The press of "+" sets key 0xBB down; the release that follows arrives as Qt's "=" with the
    // same scan code 21 and must still release 0xBB.
    Key(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, "+", 21);
    EXPECT_TRUE(sv::IsKeyDown(sv::VK_SHIFT));
    EXPECT_TRUE(sv::IsKeyDown(0xBB));
    Key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, "", 50);
    // Shift was released first, yet the other key still releases by its own scan code and not by
    // the modifiers now in force.
    Key(QEvent::KeyRelease, Qt::Key_Equal, Qt::NoModifier, "=", 21);
    EXPECT_FALSE(sv::IsKeyDown(sv::VK_SHIFT));
    EXPECT_FALSE(sv::IsKeyDown(0xBB));

    // A layout where the shifted symbol belongs to another key code than the plain one.
    Key(QEvent::KeyPress, Qt::Key_Asterisk, Qt::ShiftModifier, "*", 35);
    EXPECT_TRUE(sv::IsKeyDown('8'));
    // The release names a different Qt key, and only the shared scan code 35 ties it to the '8'
    // pressed above.
    Key(QEvent::KeyRelease, Qt::Key_Plus, Qt::NoModifier, "+", 35);
    EXPECT_FALSE(sv::IsKeyDown('8'));
    const std::vector<sv::Message> messages = TakePosted();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().id, sv::WM_KEYUP);
    EXPECT_EQ(messages.back().wParam, '8');

    // Without scan codes the toolkit key of the press is the link.
    Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(sv::IsKeyDown(sv::VK_SPACE));
    Key(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(sv::IsKeyDown(sv::VK_SPACE));
}

TEST_F(WindowGuiTest, LosingTheFocusReleasesEveryKeyAndRegainingItSaysSo) {
    QCoreApplication::processEvents();  // activation from showing the window
    // Clears the focus and the messages this produced, so the only message counted later is the
    // one that regaining focus sends.
    sv::SetFocus(0);
    Received().clear();
    Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", 65);
    ASSERT_TRUE(sv::IsKeyDown(sv::VK_SPACE));
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // Losing focus releases every key, because the window will never see the key's release.
    QCoreApplication::sendEvent(widget_, &out);
    EXPECT_FALSE(sv::IsKeyDown(sv::VK_SPACE));

    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(widget_, &in);
    // The focus change reaches the window only through the event loop, so GetFocus still has the
    // old value until the events are processed.
    QCoreApplication::processEvents();  // the focus change reaches the window from the loop
    EXPECT_EQ(sv::GetFocus(), window_);
    EXPECT_EQ(svtest::ReceivedIds(window_), (std::vector<uint32_t>{sv::WM_SETFOCUS}));
}

TEST_F(WindowGuiTest, ModifiersHeldOverOtherWidgetsCount) {
    QLineEdit other;
    // The key event goes to a different widget, yet Ctrl is marked down, so key state is tracked
    // for the whole application and not per window.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, 0, 0);
    QCoreApplication::sendEvent(&other, &ctrl);
    EXPECT_TRUE(sv::IsKeyDown(sv::VK_CONTROL));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &click);
    // The click carries no Ctrl modifier, and that resets the held Ctrl even though no release was
    // ever sent.
    EXPECT_FALSE(sv::IsKeyDown(sv::VK_CONTROL)) << "the click saw Ctrl up";
}

TEST_F(WindowGuiTest, MouseButtonsBecomeClientPositionMessages) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(widget_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(11, 21), QPointF(11, 21),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget_, &release);
    const std::vector<sv::Message> messages = TakePosted();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].id, sv::WM_LBUTTONDOWN);
    EXPECT_EQ(messages[0].lParam, 10 | (20 << 16));
    // The left-button flag and the Ctrl flag, from the press's button and modifier.
    EXPECT_EQ(messages[0].wParam, 0x0001u | 0x0008u);
    EXPECT_EQ(messages[1].id, sv::WM_LBUTTONUP);
    // The release is a separate message with its own position, one pixel further on.
    EXPECT_EQ(messages[1].lParam, 11 | (21 << 16));
}

TEST_F(WindowGuiTest, ClosingTheWidgetAsksTheWindowProcedure) {
    widget_->close();
    const std::vector<sv::Message> messages = TakePosted();
    // Closing only posts WM_CLOSE; the window still exists until that message is dispatched.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, sv::WM_CLOSE);
    EXPECT_TRUE(sv::IsWindow(window_));
    // QPointer becomes null once the widget is deleted, which shows destroying the window also
    // deleted its widget.
    QPointer<QWidget> watched(widget_);
    sv::DispatchMessage(messages[0]);  // the default procedure destroys the window
    EXPECT_FALSE(sv::IsWindow(window_));
    EXPECT_TRUE(watched.isNull());
}

TEST_F(WindowGuiTest, ARestoredWindowIsPaintedAfresh) {
    sv::ShowWindow(window_, sv::SW_MINIMIZE);
    EXPECT_TRUE(widget_->isMinimized());
    // Invalidating a minimised window queues no WM_PAINT.
    sv::InvalidateWindow(window_, false);
    sv::Message message;
    EXPECT_FALSE(sv::PeekMessage(&message)) << "a minimised window is not painted";
    // Restoring the window, as the desktop would, causes a fresh paint together with a background
    // erase.
    widget_->showNormal();  // the user restores it from the desktop
    svtest::DispatchAll();
    EXPECT_EQ(svtest::ReceivedIds(window_),
              (std::vector<uint32_t>{sv::WM_PAINT, sv::WM_ERASEBKGND}));
}

TEST_F(WindowGuiTest, AnOwnedWindowStaysAboveItsOwnerWithoutTakingTheKeyboard) {
    sv::WindowHandle bar = sv::CreateAppWindow(svtest::RecorderClass(), "owned bar", window_);
    QWidget* child = WidgetTitled("owned bar");
    ASSERT_NE(child, nullptr);
    // The owned window's widget has the owner's widget as parent yet remains a top-level window of
    // its own, one that does not accept focus.
    EXPECT_EQ(child->parentWidget(), widget_);
    EXPECT_TRUE(child->isWindow());
    EXPECT_TRUE(child->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    sv::ShowWindow(bar, sv::SW_SHOW);
    // Activating the owner while the owned window is shown leaves the keyboard focus on the owner.
    EXPECT_TRUE(sv::SetActiveWindow(window_));
    EXPECT_EQ(sv::GetFocus(), window_);
    QPointer<QWidget> watched(child);
    // Destroying the owner also destroys the owned window and deletes its widget.
    sv::DestroyWindow(window_);  // takes the owned window with it
    EXPECT_FALSE(sv::IsWindow(bar));
    EXPECT_TRUE(watched.isNull());
}

// Drawing as fast as possible must not repaint faster than the display refreshes.
TEST_F(WindowGuiTest, PresentsAtMostOncePerRefresh) {
    svtest::PaintCounter counter;
    widget_->installEventFilter(&counter);
    int draws = 0;
    const auto start = std::chrono::steady_clock::now();
    sv::MainLoopOptions options;
    // An idle rate of 0 means no pacing, so the step draws on every pass and more than 100 draws
    // are expected in half a second.
    options.idleRate = 0;  // unpaced: draws on every pass
    options.step = [&](bool) {
        sv::DcHandle dc = sv::GetDC(window_);
        sv::FillRect(dc, sv::Rect{0, 0, 4, 4}, sv::GetStockObject(sv::WHITE_BRUSH));
        sv::ReleaseDC(window_, dc);
        ++draws;
        if (std::chrono::steady_clock::now() - start > 500ms) {
            sv::PostQuitMessage(0);
        }
        return false;
    };
    sv::RunMainLoop(options);
    widget_->removeEventFilter(&counter);
    const double refresh = QGuiApplication::primaryScreen()->refreshRate();
    EXPECT_GT(draws, 100);
    EXPECT_GE(counter.paints, 3);
    // Half a second allows at most refresh / 2 presents; 0.7 and +3 leave room for timing slack,
    // so at 60 Hz the limit is 45 paints.
    EXPECT_LE(counter.paints, static_cast<int>(refresh * 0.7) + 3);
}

TEST_F(WindowGuiTest, PresentsOnlyTheDamagedAreaAndNothingWhenNothingChanged) {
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
    // Runs the loop for `length`, calling `draw` with a device context on every pass.
    const auto runFor = [this](std::chrono::milliseconds length,
                               const std::function<void(sv::DcHandle)>& draw) {
        const auto start = std::chrono::steady_clock::now();
        sv::MainLoopOptions options;
        options.idleRate = 0;
        options.step = [&](bool) {
            sv::DcHandle dc = sv::GetDC(window_);
            draw(dc);
            sv::ReleaseDC(window_, dc);
            if (std::chrono::steady_clock::now() - start > length) {
                sv::PostQuitMessage(0);
            }
            return false;
        };
        sv::RunMainLoop(options);
    };
    // Presents what showing left pending before the filter is installed, so the filter counts only
    // what follows.
    runFor(100ms, [](sv::DcHandle) {});  // whatever the showing left to paint
    widget_->installEventFilter(&paints);
    runFor(200ms, [](sv::DcHandle) {});
    // GetDC and ReleaseDC alone, with no drawing in between, cause no paint at all.
    EXPECT_TRUE(paints.regions.empty()) << "a device context without drawing presents nothing";

    runFor(200ms, [](sv::DcHandle dc) {
        sv::FillRect(dc, sv::Rect{10, 12, 16, 15}, sv::GetStockObject(sv::WHITE_BRUSH));
    });
    widget_->removeEventFilter(&paints);
    ASSERT_FALSE(paints.regions.empty());
    for (const QRegion& region : paints.regions) {
        // FillRect excludes the right and bottom edges, so {10, 12, 16, 15} damages a 6 × 3 area
        // starting at (10, 12).
        EXPECT_EQ(region.boundingRect(), QRect(10, 12, 6, 3));
    }
    EXPECT_EQ(widget_->grab().toImage().pixel(12, 13) & 0xFFFFFF, 0xFFFFFFu);
}

// The presenter writes the damaged pixels straight into the window's backing store (what the
// window system is sent): every changed pixel must arrive there, untouched pixels keep what was
// presented before, and a grab of the widget (which paints elsewhere) still sees them all.
TEST_F(WindowGuiTest, PresentedPixelsReachTheBackingStoreAndAGrab) {
    // Runs the loop for 100 ms without drawing, so pending damage is presented; the events
    // processed afterwards deliver what presenting posted.
    const auto presentAll = [this] {
        const auto start = std::chrono::steady_clock::now();
        sv::MainLoopOptions options;
        options.idleRate = 0;
        options.step = [&](bool) {
            if (std::chrono::steady_clock::now() - start > 100ms) {
                sv::PostQuitMessage(0);
            }
            return false;
        };
        sv::RunMainLoop(options);
        QCoreApplication::processEvents();
    };
    presentAll();  // whatever the showing left to paint
    sv::DcHandle dc = sv::GetDC(window_);
    sv::GdiHandle red = sv::CreateSolidBrush(sv::Rgb(255, 0, 0));
    sv::GdiHandle blue = sv::CreateSolidBrush(sv::Rgb(0, 0, 255));
    // Two areas far apart, so that the repainted region is more than one rectangle.
    sv::FillRect(dc, sv::Rect{2, 3, 40, 150}, red);
    // A rectangle far from the red one, so the damage is two separate rectangles rather than one
    // bounding box.
    sv::FillRect(dc, sv::Rect{250, 100, 300, 190}, blue);
    sv::DeleteObject(red);
    sv::DeleteObject(blue);
    sv::ReleaseDC(window_, dc);
    presentAll();

    QPaintDevice* device = widget_->backingStore()->paintDevice();
    // The static_cast below is valid only if the backing store's paint device is an image, which
    // this assert ensures first.
    ASSERT_EQ(device->devType(), QInternal::Image);
    const QImage& store = *static_cast<QImage*>(device);
    const QImage grabbed = widget_->grab().toImage();
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    // Probes the corners inside each fill, the pixels just past the red fill's right and bottom
    // edges and left of the blue fill, and a point between the two fills, which must keep the
    // earlier black.
    for (const Probe& probe :
         {Probe{2, 3, 0xFF0000u}, Probe{39, 149, 0xFF0000u}, Probe{250, 100, 0x0000FFu},
          Probe{299, 189, 0x0000FFu}, Probe{40, 3, 0x000000u}, Probe{2, 150, 0x000000u},
          Probe{249, 100, 0x000000u}, Probe{150, 50, 0x000000u}}) {
        SCOPED_TRACE("at " + std::to_string(probe.x) + ", " + std::to_string(probe.y));
        EXPECT_EQ(store.pixel(probe.x, probe.y) & 0xFFFFFF, probe.rgb);
        EXPECT_EQ(grabbed.pixel(probe.x, probe.y) & 0xFFFFFF, probe.rgb);
    }
}

}  // namespace
