// CPU per presented 1920x1080 frame: converting the framebuffer for display, and the repaint
// of the presenting widget (conversion of the damaged area, painting it into the backing
// store) on Qt's offscreen platform, for a whole changed frame and for one small change.
//
// Usage: present_bench [Google Benchmark flags]. Runs on QT_QPA_PLATFORM=offscreen unless
// another platform is set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/draw/Enlarge.h"
#include "platform/draw/Gdi.h"
#include "platform/qt/Gui.h"
#include "platform/window/Window.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A frame like a show's: black mostly, coloured shapes, some palette-index pixels.
void FillLikeAFrame(sv::Framebuffer& framebuffer) {
    uint32_t* pixels = framebuffer.Pixels();
    for (int y = 0; y < framebuffer.Height(); ++y) {
        for (int x = 0; x < framebuffer.Width(); ++x) {
            uint32_t pixel = 0;
            if ((x / 64 + y / 64) % 5 == 0) {
                pixel = sv::Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200);
            } else if ((x / 32 + y / 48) % 7 == 0) {
                pixel = sv::PALETTEINDEX(static_cast<uint16_t>((x + y) % 20));
            }
            pixels[static_cast<size_t>(y) * framebuffer.Width() + x] = pixel;
        }
    }
}

void BM_ConvertForDisplay(benchmark::State& state) {
    sv::Framebuffer framebuffer(kWidth, kHeight);
    FillLikeAFrame(framebuffer);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        sv::ConvertForDisplay(framebuffer, reinterpret_cast<uint32_t*>(image.bits()),
                              static_cast<int>(image.bytesPerLine() / 4));
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertForDisplay)->Unit(benchmark::kMillisecond);

// The same whole frame at pixel scale 2: a 960x540 framebuffer converted, then enlarged to the
// 1920x1080 picture the widget shows.
void BM_ConvertAndEnlargeScale2(benchmark::State& state) {
    constexpr int kScale = 2;
    sv::Framebuffer framebuffer(kWidth / kScale, kHeight / kScale);
    FillLikeAFrame(framebuffer);
    QImage image(framebuffer.Width(), framebuffer.Height(), QImage::Format_RGB32);
    QImage enlarged(kWidth, kHeight, QImage::Format_RGB32);
    const sv::Rect whole{0, 0, framebuffer.Width(), framebuffer.Height()};
    for (auto _ : state) {
        sv::ConvertForDisplay(framebuffer, reinterpret_cast<uint32_t*>(image.bits()),
                              static_cast<int>(image.bytesPerLine() / 4));
        sv::EnlargePixels(reinterpret_cast<const uint32_t*>(image.constBits()),
                          static_cast<int>(image.bytesPerLine() / 4),
                          reinterpret_cast<uint32_t*>(enlarged.bits()),
                          static_cast<int>(enlarged.bytesPerLine() / 4), kWidth, kHeight, kScale,
                          whole);
        benchmark::DoNotOptimize(enlarged.bits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertAndEnlargeScale2)->Unit(benchmark::kMillisecond);

intptr_t PlainProc(sv::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return sv::DefWindowProc(window, message, wParam, lParam);
}

class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// One frame as the show presents it: `changed` was drawn through a device context, and the
// widget repaints what the presenter asks for (synchronously here, where the loop would ask
// once per refresh): the whole frame when everything changed, one small square for a spark.
void PresentFrames(benchmark::State& state, sv::Rect changed) {
    static const bool registered = sv::RegisterWindowClass("PresentBench", PlainProc);
    (void)registered;
    sv::WindowHandle window = sv::CreateAppWindow("PresentBench", "present bench");
    sv::MoveWindow(window, 0, 0, kWidth, kHeight, false);
    sv::ShowWindow(window, sv::SW_SHOW);
    FillLikeAFrame(*sv::WindowFramebuffer(window));
    QWidget* widget = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->windowTitle() == "present bench") {
            widget = candidate;
        }
    }
    if (widget == nullptr) {
        state.SkipWithError("no presenting widget");
        return;
    }
    QCoreApplication::processEvents();
    PaintCounter counter;
    widget->installEventFilter(&counter);
    const QRect area(changed.left, changed.top, changed.right - changed.left,
                     changed.bottom - changed.top);
    const sv::GdiHandle brush = sv::CreateSolidBrush(sv::Rgb(255, 255, 255));
    sv::DcHandle dc = sv::GetDC(window);
    sv::SetROP2(dc, sv::R2_XORPEN);
    for (auto _ : state) {
        sv::FillRect(dc, changed, brush);
        widget->repaint(area);
    }
    sv::ReleaseDC(window, dc);
    sv::DeleteObject(brush);
    widget->removeEventFilter(&counter);
    if (counter.paints < static_cast<int>(state.iterations())) {
        state.SkipWithError("the widget did not paint every frame");
    }
    state.SetItemsProcessed(state.iterations());
    sv::DestroyWindow(window);
}

void BM_PresentWholeFrame(benchmark::State& state) {
    PresentFrames(state, sv::Rect{0, 0, kWidth, kHeight});
}
BENCHMARK(BM_PresentWholeFrame)->Unit(benchmark::kMillisecond);

void BM_PresentSmallChange(benchmark::State& state) {
    PresentFrames(state, sv::Rect{900, 500, 916, 516});
}
BENCHMARK(BM_PresentSmallChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    if (!sv::StartGui(qtArgc, argv)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sv::StopGui();
    return 0;
}
