// The window model without a display: posting and its order, paint and erase, timers, quit,
// sending, destruction, titles, geometry, device contexts and focus.
#include <gtest/gtest.h>

#include <thread>

#include "WindowTestSupport.h"
#include "platform/draw/Gdi.h"
#include "platform/window/Window.h"

namespace {

using namespace std::chrono_literals;
using svtest::DispatchAll;
using svtest::Received;
using svtest::ReceivedIds;

// Fixture for the windowing tests. Each test starts with no GUI running, an empty queue and an
// empty record of received messages, and every window made through Create is destroyed afterwards.
class WindowMessagesTest : public ::testing::Test {
  protected:
    // The earlier DispatchAll and clear keep messages left by another test out of this test's
    // expectations.
    void SetUp() override {
        ASSERT_FALSE(sv::GuiRunning());
        DispatchAll();
        Received().clear();
    }
    // A window a test already destroyed is passed again here, where DestroyWindow returns false.
    // Dispatching afterwards empties the queue before the record is cleared.
    void TearDown() override {
        for (sv::WindowHandle window : windows_) {
            sv::DestroyWindow(window);
        }
        DispatchAll();
        Received().clear();
    }
    // The handle is recorded even when creation failed and returned 0. EXPECT_NE does not stop the
    // test.
    sv::WindowHandle Create(const std::string& title = "test", sv::WindowHandle owner = 0) {
        sv::WindowHandle window = sv::CreateAppWindow(svtest::RecorderClass(), title, owner);
        EXPECT_NE(window, 0);
        windows_.push_back(window);
        return window;
    }
    // Showing the window invalidates it. Dispatching once uses up that first paint and its erase,
    // so the record starts empty for the test.
    sv::WindowHandle CreateShown() {
        sv::WindowHandle window = Create();
        sv::ShowWindow(window, sv::SW_SHOW);
        DispatchAll();  // the first paint
        Received().clear();
        return window;
    }
    // Takes messages out of the queue without dispatching them, until PeekMessage returns false.
    // An empty queue gives an empty vector.
    static std::vector<sv::Message> Drain() {
        std::vector<sv::Message> messages;
        sv::Message message;
        while (sv::PeekMessage(&message)) {
            messages.push_back(message);
        }
        return messages;
    }
    std::vector<sv::WindowHandle> windows_;
};

// Handing-out order depends on the kind of message, not the time it was queued: posted messages in
// posting order, then due timers, then paint.
TEST_F(WindowMessagesTest, PostedMessagesComeFirstThenTimersThenPaint) {
    sv::WindowHandle window = CreateShown();
    sv::InvalidateWindow(window, false);  // before the posts: order is by kind, not by time
    // SetTimer returns the timer id on success. Sleeping 60ms past the 50ms period makes one tick
    // due before the peeks.
    ASSERT_EQ(sv::SetTimer(window, 7, 50), 7u);
    std::this_thread::sleep_for(60ms);
    sv::PostMessage(window, sv::WM_USER + 1, 10, 20);
    sv::PostMessage(window, sv::WM_USER + 2, 0, 0);
    std::vector<sv::Message> messages;
    sv::Message message;
    // Stops at the four expected messages: two posts, one tick and one paint.
    while (messages.size() < 4 && sv::PeekMessage(&message)) {
        messages.push_back(message);
    }
    sv::KillTimer(window, 7);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].id, sv::WM_USER + 1u);
    EXPECT_EQ(messages[0].wParam, 10u);
    EXPECT_EQ(messages[0].lParam, 20);
    EXPECT_EQ(messages[1].id, sv::WM_USER + 2u);
    EXPECT_EQ(messages[2].id, sv::WM_TIMER);
    EXPECT_EQ(messages[2].wParam, 7u);
    EXPECT_EQ(messages[3].id, sv::WM_PAINT);
    EXPECT_EQ(messages[3].window, window);
}

// The erase is recorded after the paint, so it is sent while the paint is handled. It comes only
// when the invalidation asked for it.
TEST_F(WindowMessagesTest, PaintErasesFirstOnlyWhenAsked) {
    sv::WindowHandle window = CreateShown();
    sv::InvalidateWindow(window, true);
    DispatchAll();
    EXPECT_EQ(ReceivedIds(window), (std::vector<uint32_t>{sv::WM_PAINT, sv::WM_ERASEBKGND}));
    // The erase message carries the device context that the paint draws on.
    EXPECT_NE(Received()[1].wParam, 0u);

    Received().clear();
    sv::InvalidateWindow(window, false);
    DispatchAll();
    EXPECT_EQ(ReceivedIds(window), (std::vector<uint32_t>{sv::WM_PAINT}));
    Received().clear();
    DispatchAll();
    // A second dispatch finds nothing, because handling WM_PAINT cleared the pending paint.
    EXPECT_TRUE(Received().empty()) << "painting validates the window";
}

// Peeking a paint is enough to hand it out; it does not come again until the next invalidation.
// The erase request from the first invalidation (true) survives the second one (false) and goes
// with the next paint.
TEST_F(WindowMessagesTest, PaintIsHandedOutOncePerInvalidation) {
    sv::WindowHandle window = CreateShown();
    sv::InvalidateWindow(window, true);
    std::vector<sv::Message> first = Drain();  // taken out but never dispatched
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].id, sv::WM_PAINT);
    EXPECT_TRUE(Drain().empty());
    sv::InvalidateWindow(window, false);
    std::vector<sv::Message> second = Drain();
    ASSERT_EQ(second.size(), 1u);
    // The erase asked for first is still owed.
    sv::DispatchMessage(second[0]);
    EXPECT_EQ(ReceivedIds(window), (std::vector<uint32_t>{sv::WM_PAINT, sv::WM_ERASEBKGND}));
}

// A hidden window queues no paint when invalidated. Showing it brings a paint with an erase, even
// though the invalidation did not ask for one. A minimised window gets no paint at all.
TEST_F(WindowMessagesTest, HiddenWindowsArePaintedWhenShown) {
    sv::WindowHandle window = Create();
    Received().clear();
    sv::InvalidateWindow(window, false);
    EXPECT_TRUE(Drain().empty());
    sv::ShowWindow(window, sv::SW_SHOW);
    DispatchAll();
    EXPECT_EQ(ReceivedIds(window), (std::vector<uint32_t>{sv::WM_PAINT, sv::WM_ERASEBKGND}));
    Received().clear();
    sv::ShowWindow(window, sv::SW_MINIMIZE);
    sv::InvalidateWindow(window, true);
    EXPECT_TRUE(Drain().empty()) << "a minimised window is not painted";
}

// A handler that paints from inside WM_ERASEBKGND calls BeginPaint again; it must not be
// asked to erase a second time.
int eraseCount = 0;
// Calls BeginPaint from inside the erase. If that BeginPaint erased again, the handler would be
// entered again and eraseCount would pass 1.
intptr_t PaintInEraseProc(sv::WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) {
    if (message == sv::WM_ERASEBKGND) {
        ++eraseCount;
        sv::DcHandle dc = sv::BeginPaint(window);
        EXPECT_NE(dc, 0);
        sv::EndPaint(window, dc);
        return 1;
    }
    return sv::DefWindowProc(window, message, wParam, lParam);
}

// Pushed onto windows_ so that TearDown destroys it. Showing and dispatching drive the single
// paint.
TEST_F(WindowMessagesTest, BeginPaintInsideEraseDoesNotEraseAgain) {
    ASSERT_TRUE(sv::RegisterWindowClass("PaintInErase", PaintInEraseProc));
    sv::WindowHandle window = sv::CreateAppWindow("PaintInErase", "erase");
    windows_.push_back(window);
    sv::ShowWindow(window, sv::SW_SHOW);
    DispatchAll();
    EXPECT_EQ(eraseCount, 1);
}

// SetTimer returns 0 for a null window or an id of 0. During the 50ms sleep, five 10ms periods
// pass, yet only one WM_TIMER is queued. KillTimer succeeds once, and no tick follows it.
TEST_F(WindowMessagesTest, TimerTicksDoNotPileUp) {
    sv::WindowHandle window = CreateShown();
    EXPECT_EQ(sv::SetTimer(0, 1, 10), 0u);
    EXPECT_EQ(sv::SetTimer(window, 0, 10), 0u);
    ASSERT_EQ(sv::SetTimer(window, 2, 10), 2u);
    std::this_thread::sleep_for(50ms);  // several periods
    std::vector<sv::Message> messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, sv::WM_TIMER);
    EXPECT_EQ(messages[0].wParam, 2u);
    EXPECT_TRUE(sv::KillTimer(window, 2));
    EXPECT_FALSE(sv::KillTimer(window, 2));
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(Drain().empty());
}

// DispatchAll returns the quit code, 3, after dispatching only the message posted before the quit.
// The later post stays queued. The next DispatchAll delivers it and returns no value, because no
// quit came.
TEST_F(WindowMessagesTest, QuitComesAfterTheMessagesBeforeIt) {
    sv::WindowHandle window = CreateShown();
    sv::PostMessage(window, sv::WM_USER, 1, 0);
    sv::PostQuitMessage(3);
    sv::PostMessage(window, sv::WM_USER, 2, 0);
    EXPECT_EQ(DispatchAll(), 3);
    EXPECT_EQ(ReceivedIds(window), (std::vector<uint32_t>{sv::WM_USER}));
    EXPECT_FALSE(DispatchAll().has_value());
    EXPECT_EQ(ReceivedIds(window), (std::vector<uint32_t>{sv::WM_USER, sv::WM_USER}));
}

// WM_USER returns wParam plus lParam, for example 40 + 2 = 42. Returning -1 from WM_CREATE refuses
// the window. Checking the title there relies on the title being set before WM_CREATE is sent.
intptr_t AnswerProc(sv::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == sv::WM_USER) {
        return static_cast<intptr_t>(wParam) + lParam;
    }
    if (message == sv::WM_CREATE && sv::GetWindowTitle(window) == "refuse") {
        return -1;
    }
    return sv::DefWindowProc(window, message, wParam, lParam);
}

// Registering a duplicate or an empty class name fails. SendMessage to window 0 returns 0. A
// refused creation leaves nothing findable by its title, and an unknown class gives 0.
TEST_F(WindowMessagesTest, SendMessageCallsTheProcedureAtOnce) {
    ASSERT_TRUE(sv::RegisterWindowClass("Answer", AnswerProc));
    EXPECT_FALSE(sv::RegisterWindowClass("Answer", AnswerProc));
    EXPECT_FALSE(sv::RegisterWindowClass("", AnswerProc));
    sv::WindowHandle window = sv::CreateAppWindow("Answer", "answer");
    windows_.push_back(window);
    EXPECT_EQ(sv::SendMessage(window, sv::WM_USER, 40, 2), 42);
    EXPECT_EQ(sv::SendMessage(0, sv::WM_USER, 40, 2), 0);
    // A procedure that refuses WM_CREATE gets no window.
    EXPECT_EQ(sv::CreateAppWindow("Answer", "refuse"), 0);
    EXPECT_EQ(sv::FindWindowByTitle("refuse"), 0);
    EXPECT_EQ(sv::CreateAppWindow("NoSuchClass", "x"), 0);
}

// WM_CREATE is the first message recorded. A new window is hidden and 640 by 480 at the origin,
// with a framebuffer of the same width. Renaming it makes the old title unfindable.
TEST_F(WindowMessagesTest, CreationSendsCreateWithTheTitleInPlace) {
    sv::WindowHandle window = Create("SONOVIS");
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received()[0].id, sv::WM_CREATE);
    EXPECT_EQ(Received()[0].window, window);
    EXPECT_EQ(sv::FindWindowByTitle("SONOVIS"), window);
    EXPECT_EQ(sv::GetWindowRect(window), (sv::Rect{0, 0, 640, 480}));
    EXPECT_FALSE(sv::IsWindowVisible(window));
    ASSERT_NE(sv::WindowFramebuffer(window), nullptr);
    EXPECT_EQ(sv::WindowFramebuffer(window)->Width(), 640);
    EXPECT_TRUE(sv::SetWindowTitle(window, "other"));
    EXPECT_EQ(sv::FindWindowByTitle("SONOVIS"), 0);
    EXPECT_EQ(sv::FindWindowByTitle("other"), window);
}

// Exactly two WM_DESTROY messages arrive, the owned window's before the owner's. Focus becomes 0.
// Posting to, or destroying, the gone window fails. Its 1ms timer and its posted message are
// removed, so after 5ms nothing is queued.
TEST_F(WindowMessagesTest, DestroyTakesOwnedWindowsFirstAndForgetsEverything) {
    sv::WindowHandle owner = CreateShown();
    sv::WindowHandle owned = Create("owned", owner);
    sv::SetTimer(owner, 1, 1);
    sv::PostMessage(owner, sv::WM_USER, 0, 0);
    sv::SetFocus(owner);
    Received().clear();
    EXPECT_TRUE(sv::DestroyWindow(owner));
    ASSERT_EQ(Received().size(), 2u);
    EXPECT_EQ(Received()[0].window, owned);
    EXPECT_EQ(Received()[0].id, sv::WM_DESTROY);
    EXPECT_EQ(Received()[1].window, owner);
    EXPECT_EQ(Received()[1].id, sv::WM_DESTROY);
    EXPECT_FALSE(sv::IsWindow(owner));
    EXPECT_FALSE(sv::IsWindow(owned));
    EXPECT_EQ(sv::GetFocus(), 0);
    EXPECT_FALSE(sv::PostMessage(owner, sv::WM_USER, 0, 0));
    EXPECT_FALSE(sv::DestroyWindow(owner));
    std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(Drain().empty()) << "its posted messages and timers went with it";
}

// The recorder's default procedure handles WM_CLOSE by destroying the window, so WM_DESTROY is the
// last message recorded.
TEST_F(WindowMessagesTest, CloseDestroysThroughTheDefaultProcedure) {
    sv::WindowHandle window = Create();
    sv::PostMessage(window, sv::WM_CLOSE, 0, 0);
    DispatchAll();
    EXPECT_FALSE(sv::IsWindow(window));
    EXPECT_EQ(ReceivedIds(window).back(), sv::WM_DESTROY);
}

// MoveWindow sends WM_SIZE at once, before any dispatch. Its lParam packs the width low and the
// height high: 200 | (100 << 16) = 6553800. The rect right edge is 20 + 200 = 220 and the bottom
// is 30 + 100 = 130. ClientToScreen adds the origin: (5, 6) becomes (25, 36).
TEST_F(WindowMessagesTest, MoveWindowResizesTheFramebuffer) {
    sv::WindowHandle window = CreateShown();
    EXPECT_TRUE(sv::MoveWindow(window, 20, 30, 200, 100, true));
    EXPECT_EQ(sv::GetWindowRect(window), (sv::Rect{20, 30, 220, 130}));
    EXPECT_EQ(sv::WindowFramebuffer(window)->Width(), 200);
    EXPECT_EQ(sv::WindowFramebuffer(window)->Height(), 100);
    ASSERT_EQ(ReceivedIds(window), (std::vector<uint32_t>{sv::WM_SIZE}));
    EXPECT_EQ(Received()[0].lParam, 200 | (100 << 16));
    EXPECT_EQ(sv::ClientToScreen(window, {5, 6}), (sv::Point{25, 36}));
    DispatchAll();
    EXPECT_EQ(ReceivedIds(window),
              (std::vector<uint32_t>{sv::WM_SIZE, sv::WM_PAINT, sv::WM_ERASEBKGND}));

    // A move without a size change keeps the picture.
    sv::WindowFramebuffer(window)->Pixels()[0] = 0x123456;
    Received().clear();
    // With the same size and no repaint, no WM_SIZE is sent and the framebuffer, with its marked
    // pixel, is kept.
    sv::MoveWindow(window, 0, 0, 200, 100, false);
    EXPECT_EQ(sv::WindowFramebuffer(window)->At(0, 0), 0x123456u);
    EXPECT_TRUE(Received().empty());
}

// A context from GetDC draws straight on the window framebuffer, starts with the copy pen and
// reports palette support. ReleaseDC returns 1 the first time and 0 for a context already
// released.
TEST_F(WindowMessagesTest, DeviceContextsDrawOnTheWindowFramebuffer) {
    sv::WindowHandle window = CreateShown();
    sv::DcHandle dc = sv::GetDC(window);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(sv::SurfaceOf(dc), sv::WindowFramebuffer(window));
    EXPECT_EQ(sv::GetROP2(dc), sv::R2_COPYPEN);
    EXPECT_NE(sv::GetDeviceCaps(dc, sv::RASTERCAPS) & sv::RC_PALETTE, 0);
    sv::FillRect(dc, sv::Rect{0, 0, 2, 2}, sv::GetStockObject(sv::WHITE_BRUSH));
    EXPECT_EQ(sv::WindowFramebuffer(window)->At(1, 1), sv::Rgb(255, 255, 255));
    EXPECT_EQ(sv::ReleaseDC(window, dc), 1);
    EXPECT_EQ(sv::ReleaseDC(window, dc), 0);

    // A context still open when the window goes is closed with it.
    sv::DcHandle open = sv::GetDC(window);
    ASSERT_NE(open, 0);
    // Destroying the window closes its open context: the context has no surface, and releasing it
    // returns 0.
    sv::DestroyWindow(window);
    EXPECT_EQ(sv::SurfaceOf(open), nullptr);
    EXPECT_EQ(sv::ReleaseDC(window, open), 0);
}

// Focus moving from first to second sends WM_KILLFOCUS to first and then WM_SETFOCUS to second,
// whose wParam is the previous focus. Setting the same focus again sends nothing, so three
// messages in all. SetActiveWindow also moves focus.
TEST_F(WindowMessagesTest, FocusMovesWithMessagesOnlyWhenItChanges) {
    sv::WindowHandle first = CreateShown();
    sv::WindowHandle second = CreateShown();
    sv::SetFocus(first);
    sv::SetFocus(second);
    sv::SetFocus(second);
    std::vector<std::pair<sv::WindowHandle, uint32_t>> seen;
    for (const sv::Message& m : Received()) {
        seen.emplace_back(m.window, m.id);
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<sv::WindowHandle, uint32_t>>{
                  {first, sv::WM_SETFOCUS}, {first, sv::WM_KILLFOCUS}, {second, sv::WM_SETFOCUS}}));
    EXPECT_EQ(Received()[2].wParam, first);
    EXPECT_EQ(sv::GetFocus(), second);
    EXPECT_TRUE(sv::SetActiveWindow(first));
    EXPECT_EQ(sv::GetFocus(), first);
}

// The screen is 640 by 480 by default. SetScreenSizeForTesting(0, 0) brings the default back. The
// cursor position set is the one returned.
TEST_F(WindowMessagesTest, ScreenAndCursorWithoutDisplay) {
    EXPECT_EQ(sv::GetSystemMetrics(sv::SM_CXSCREEN), 640);
    EXPECT_EQ(sv::GetSystemMetrics(sv::SM_CYSCREEN), 480);
    sv::SetScreenSizeForTesting(1920, 1080);
    EXPECT_EQ(sv::GetSystemMetrics(sv::SM_CXSCREEN), 1920);
    EXPECT_EQ(sv::GetSystemMetrics(sv::SM_CYSCREEN), 1080);
    sv::SetScreenSizeForTesting(0, 0);
    EXPECT_EQ(sv::GetSystemMetrics(sv::SM_CXSCREEN), 640);
    EXPECT_TRUE(sv::SetCursorPos(300, 200));
    EXPECT_EQ(sv::GetCursorPos(), (sv::Point{300, 200}));
}

// Four threads each post 500 messages carrying the thread index in wParam and a running count in
// lParam. Threads may interleave, but each thread's posts must arrive in its own order.
TEST_F(WindowMessagesTest, PostingFromOtherThreadsKeepsEachThreadsOrder) {
    sv::WindowHandle window = CreateShown();
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([window, t] {
            for (int i = 0; i < kEach; ++i) {
                ASSERT_TRUE(sv::PostMessage(window, sv::WM_USER, t, i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    DispatchAll();
    std::vector<int> next(kThreads, 0);
    for (const sv::Message& m : Received()) {
        // next[t] is the count expected next from thread t. Every recorded message comes from
        // these posts, because CreateShown cleared the record.
        ASSERT_EQ(m.lParam, next[m.wParam]++);
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

// The queue accepts exactly 10000 posts. The cap of 20000 only ends the loop if posts are never
// refused.
TEST_F(WindowMessagesTest, AFullQueueRefusesPosts) {
    sv::WindowHandle window = CreateShown();
    int accepted = 0;
    while (sv::PostMessage(window, sv::WM_USER, 0, 0) && accepted < 20000) {
        ++accepted;
    }
    EXPECT_EQ(accepted, 10000);
    sv::PostQuitMessage(0);  // quitting still works
    // A full queue still takes the quit. DispatchAll delivers the 10000 posts before it and
    // returns code 0.
    EXPECT_EQ(DispatchAll(), 0);
}

}  // namespace
