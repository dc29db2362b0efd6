// A window's pixel scale without a display: the client area in framebuffer pixels, WM_SIZE,
// client-to-screen mapping, and the nearest-neighbour enlargement that shows such a window.
#include <gtest/gtest.h>

#include <vector>

#include "WindowTestSupport.h"
#include "platform/draw/Enlarge.h"
#include "platform/draw/Gdi.h"
#include "platform/window/Window.h"

namespace {

using svtest::DispatchAll;
using svtest::Received;

class WindowScaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(sv::GuiRunning());
        window_ = sv::CreateAppWindow(svtest::RecorderClass(), "scale test");
        ASSERT_NE(window_, 0);
        DispatchAll();
        Received().clear();
    }
    void TearDown() override {
        sv::DestroyWindow(window_);
        DispatchAll();
        Received().clear();
    }
    // The lParam of the last WM_SIZE the window received; -1 when none came.
    intptr_t LastSize() const {
        intptr_t size = -1;
        for (const sv::Message& message : Received()) {
            if (message.window == window_ && message.id == sv::WM_SIZE) {
                size = message.lParam;
            }
        }
        return size;
    }
    sv::Point FramebufferSize() const {
        const sv::Framebuffer* framebuffer = sv::WindowFramebuffer(window_);
        return sv::Point{framebuffer->Width(), framebuffer->Height()};
    }
    sv::WindowHandle window_ = 0;
};

TEST_F(WindowScaleTest, TheClientAreaIsTheWindowDividedByTheScaleRoundedUp) {
    struct Case {
        int width, height, scale;
        sv::Point client;
    };
    const Case cases[] = {
        {1920, 1080, 1, {1920, 1080}}, {1920, 1080, 2, {960, 540}}, {1920, 1080, 3, {640, 360}},
        {1366, 768, 3, {456, 256}},    {5, 4, 16, {1, 1}},          {0, 0, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " +
                     std::to_string(c.scale));
        ASSERT_TRUE(sv::SetWindowScale(window_, c.scale));
        sv::MoveWindow(window_, 0, 0, c.width, c.height, false);
        EXPECT_EQ(sv::GetWindowScale(window_), c.scale);
        EXPECT_EQ(sv::GetClientSize(window_), c.client);
        EXPECT_EQ(FramebufferSize(), c.client);
        EXPECT_EQ(sv::ClientSizeAt(window_, c.width, c.height), c.client);
        // The window itself stays in screen pixels.
        EXPECT_EQ(sv::GetWindowRect(window_), (sv::Rect{0, 0, c.width, c.height}));
    }
}

TEST_F(WindowScaleTest, ANewScaleResizesTheFramebufferAndTellsTheProcedure) {
    sv::ShowWindow(window_, sv::SW_SHOW);
    sv::MoveWindow(window_, 0, 0, 800, 600, false);
    DispatchAll();
    Received().clear();

    ASSERT_TRUE(sv::SetWindowScale(window_, 2));
    EXPECT_EQ(LastSize(), 400 | (300 << 16)) << "WM_SIZE carries the client size";
    EXPECT_EQ(FramebufferSize(), (sv::Point{400, 300}));
    DispatchAll();
    EXPECT_EQ(svtest::ReceivedIds(window_),
              (std::vector<uint32_t>{sv::WM_SIZE, sv::WM_PAINT, sv::WM_ERASEBKGND}))
        << "the window is painted afresh";

    Received().clear();
    EXPECT_TRUE(sv::SetWindowScale(window_, 2));
    EXPECT_EQ(LastSize(), -1) << "the same scale again changes nothing";
    sv::MoveWindow(window_, 0, 0, 640, 480, false);
    EXPECT_EQ(LastSize(), 320 | (240 << 16));

    EXPECT_FALSE(sv::SetWindowScale(window_, 0));
    EXPECT_FALSE(sv::SetWindowScale(0, 2));
    EXPECT_EQ(sv::GetWindowScale(window_), 2);
    EXPECT_EQ(sv::GetWindowScale(0), 1);
}

TEST_F(WindowScaleTest, ClientPointsMapToTheScreenTimesTheScale) {
    sv::MoveWindow(window_, 100, 50, 600, 400, false);
    sv::SetWindowScale(window_, 3);
    EXPECT_EQ(sv::ClientToScreen(window_, {0, 0}), (sv::Point{100, 50}));
    EXPECT_EQ(sv::ClientToScreen(window_, {10, 20}), (sv::Point{130, 110}));
    // 400 / 3 rounds up to 134 client rows: the last one is cut at the window's edge.
    EXPECT_EQ(sv::ClientToScreen(window_, sv::GetClientSize(window_)), (sv::Point{700, 452}));
}

// A 3 x 2 source with distinct pixels.
std::vector<uint32_t> Source() {
    return {1, 2, 3, 4, 5, 6};
}

// The expected enlargement of Source() at `scale`, written pixel by pixel from the rule.
std::vector<uint32_t> Expected(int scale, int width, int height, const sv::Rect& area,
                               uint32_t background) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, background);
    const std::vector<uint32_t> source = Source();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = x / scale;
            const int sy = y / scale;
            if (sx >= area.left && sx < area.right && sy >= area.top && sy < area.bottom) {
                pixels[static_cast<size_t>(y) * width + x] = source[sy * 3 + sx];
            }
        }
    }
    return pixels;
}

TEST(EnlargeTest, EachPixelBecomesASquareCutAtTheDestinationsEdge) {
    struct Case {
        int scale;
        int width, height;  // destination
        sv::Rect area;      // of the source
    };
    const Case cases[] = {
        {1, 3, 2, {0, 0, 3, 2}},  // a plain copy
        {2, 6, 4, {0, 0, 3, 2}},  // exactly twice the size
        {3, 9, 6, {1, 1, 3, 2}},  // a damaged part only: the rest is left alone
        {3, 7, 5, {0, 0, 3, 2}},  // the last squares cut at the edge
        {4, 5, 3, {2, 0, 3, 2}},  // an area wholly outside the destination
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const std::vector<uint32_t> source = Source();
        const int stride = c.width + 2;  // strides wider than the rows are honoured
        std::vector<uint32_t> destination(static_cast<size_t>(stride) * c.height, 99);
        sv::EnlargePixels(source.data(), 3, destination.data(), stride, c.width, c.height, c.scale,
                          c.area);
        std::vector<uint32_t> rows;
        for (int y = 0; y < c.height; ++y) {
            rows.insert(rows.end(), destination.begin() + y * stride,
                        destination.begin() + y * stride + c.width);
            EXPECT_EQ(destination[y * stride + c.width], 99u) << "beyond the row, row " << y;
        }
        EXPECT_EQ(rows, Expected(c.scale, c.width, c.height, c.area, 99));
    }
    EXPECT_EQ(sv::EnlargedRect({1, 2, 3, 4}, 3), (sv::Rect{3, 6, 9, 12}));
}

}  // namespace
