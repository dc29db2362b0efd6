// The span rasteriser against QPainter's exclusive-or on the shapes the generators draw on a
// 1920x1080 screen, and the conversion of a frame for display.
//
//   ninja -C build rasteriser_bench && build/bin/rasteriser_bench
//
// Each shape is timed once with our device context and once with a QPainter in
// RasterOp_SourceXorDestination mode on a QImage (Format_RGB32) of the same size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/Gdi.h"

namespace {

// Times the device context's span rasteriser against QPainter's raster exclusive-or on the same
// shapes, and times the conversion of a 1920x1080 frame for display with three mixes of
// palette-index pixels. RegisterAll makes two benchmarks for each entry of kShapes, an "Ours/" one
// and a "QPainter/" one, each lambda holding its own copy of the Shape, and then three
// ConvertForDisplay benchmarks. Each benchmark sets its pen, brush, raster mode or palette once
// before its timing loop, so the loop times only the drawing or conversion. Objects it creates are
// freed after the loop.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr sv::Colour kPenColour = sv::Rgb(0x40, 0xA0, 0xF0);
constexpr sv::Colour kBrushColour = sv::Rgb(0xF0, 0x30, 0x80);

struct Shape {
    enum class Kind { Line, Ellipse, Rectangle } kind;
    // A width of 0 selects NULL_PEN in DrawOurs and Qt::NoPen in DrawQPainter.
    int penWidth;  // 0: no pen
    bool brush;
    // For lines these are the two end points. For ellipses and rectangles they are box corners
    // with x1 and y1 exclusive.
    int x0, y0, x1, y1;
};

// Ours: a device context on a framebuffer with the pen and brush of the shape selected.
void DrawOurs(benchmark::State& state, const Shape& shape) {
    sv::Framebuffer framebuffer(kWidth, kHeight);
    const sv::DcHandle dc = sv::CreateSurfaceDC(&framebuffer);
    const sv::GdiHandle pen = shape.penWidth > 0
                                  ? sv::CreatePen(sv::PS_SOLID, shape.penWidth, kPenColour)
                                  : sv::GetStockObject(sv::NULL_PEN);
    const sv::GdiHandle brush =
        shape.brush ? sv::CreateSolidBrush(kBrushColour) : sv::GetStockObject(sv::NULL_BRUSH);
    sv::SelectObject(dc, pen);
    sv::SelectObject(dc, brush);
    sv::SetROP2(dc, sv::R2_XORPEN);
    // Each iteration exclusive-ors the same shape again, so every second pass restores the
    // framebuffer. DoNotOptimize and ClobberMemory keep the drawing from being optimised away.
    for (auto _ : state) {
        switch (shape.kind) {
            case Shape::Kind::Line:
                sv::MoveTo(dc, shape.x0, shape.y0);
                sv::LineTo(dc, shape.x1, shape.y1);
                break;
            case Shape::Kind::Ellipse:
                sv::Ellipse(dc, shape.x0, shape.y0, shape.x1, shape.y1);
                break;
            case Shape::Kind::Rectangle:
                sv::Rectangle(dc, shape.x0, shape.y0, shape.x1, shape.y1);
                break;
        }
        benchmark::DoNotOptimize(framebuffer.Pixels());
        benchmark::ClobberMemory();
    }
    // Stock objects go back into the context first, so neither created object is still selected
    // when it is deleted.
    sv::SelectObject(dc, sv::GetStockObject(sv::BLACK_PEN));
    sv::SelectObject(dc, sv::GetStockObject(sv::WHITE_BRUSH));
    sv::DeleteObject(pen);
    sv::DeleteObject(brush);
    sv::DeleteDC(dc);
}

QColor ToQColor(sv::Colour c) {
    return QColor(sv::RedOf(c), sv::GreenOf(c), sv::BlueOf(c));
}

void DrawQPainter(benchmark::State& state, const Shape& shape) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(0);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (shape.penWidth > 0) {
        // The pen width is in pixels, with round caps and joins.
        painter.setPen(
            QPen(ToQColor(kPenColour), shape.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(shape.brush ? QBrush(ToQColor(kBrushColour)) : QBrush(Qt::NoBrush));
    // A QRect built from two points includes both, so taking 1 off x1 and y1 keeps the size of the
    // exclusive box. For example, 900..940 by 500..540 becomes (900,500) to (939,539), which is 40
    // by 40.
    const QRect box(QPoint(shape.x0, shape.y0), QPoint(shape.x1 - 1, shape.y1 - 1));
    for (auto _ : state) {
        switch (shape.kind) {
            case Shape::Kind::Line:
                painter.drawLine(shape.x0, shape.y0, shape.x1, shape.y1);
                break;
            case Shape::Kind::Ellipse:
                painter.drawEllipse(box);
                break;
            case Shape::Kind::Rectangle:
                painter.drawRect(box);
                break;
        }
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

struct NamedShape {
    const char* name;
    Shape shape;
};

// A number after the slash repeats the pen width or the box size. SmallRectangleFilled is the only
// shape drawn without a pen.
const NamedShape kShapes[] = {
    {"ThinDiagonalLine", {Shape::Kind::Line, 1, false, 0, 0, kWidth - 1, kHeight - 1}},
    {"ThinHorizontalLine", {Shape::Kind::Line, 1, false, 0, 540, kWidth - 1, 540}},
    {"WideDiagonalLine/15", {Shape::Kind::Line, 15, false, 0, 0, kWidth - 1, kHeight - 1}},
    {"WideVerticalLine/15", {Shape::Kind::Line, 15, false, 960, 0, 960, kHeight - 1}},
    {"WideDiagonalLine/60", {Shape::Kind::Line, 60, false, 0, 0, kWidth - 1, kHeight - 1}},
    {"LargeEllipseFilled", {Shape::Kind::Ellipse, 1, true, 0, 0, kWidth, kHeight}},
    {"LargeEllipseRing/13", {Shape::Kind::Ellipse, 13, false, 200, 20, 1260, 1060}},
    {"SmallEllipseFilled/24", {Shape::Kind::Ellipse, 1, true, 700, 500, 724, 524}},
    {"SmallEllipseRing/13", {Shape::Kind::Ellipse, 13, false, 700, 500, 760, 560}},
    {"RectangleFilled", {Shape::Kind::Rectangle, 1, true, 0, 0, kWidth, kHeight}},
    {"RectangleOutline/1", {Shape::Kind::Rectangle, 1, false, 10, 10, kWidth - 10, kHeight - 10}},
    {"SmallRectangleFilled/40", {Shape::Kind::Rectangle, 0, true, 900, 500, 940, 540}},
};

enum class PalettePixels { None, CentredSquare, EveryOther };

// A frame of RGB noise, with palette-index pixels (of a realised palette of 100 entries, as
// the palette-animating generators use) nowhere, in a centred 1000 x 1000 square (what the
// palette generators draw), or in every other pixel (the worst mix).
void ConvertFrame(benchmark::State& state, PalettePixels where) {
    sv::Framebuffer framebuffer(kWidth, kHeight);
    // A linear congruential step from a fixed seed, so every run fills the same frame. Bits 8 and
    // up give either the RGB value or, modulo 120, an index from 0 to 119.
    uint32_t seed = 12345;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = i % kWidth;
        const int y = i / kWidth;
        // The 1000-pixel square starts 460 in from each side (1920 - 1000 = 920, halved) and 40
        // from top and bottom (1080 - 1000 = 80, halved).
        const bool inSquare = x >= 460 && x < 1460 && y >= 40 && y < 1040;
        const bool index = (where == PalettePixels::CentredSquare && inSquare) ||
                           (where == PalettePixels::EveryOther && i % 2 == 0);
        framebuffer.Pixels()[i] =
            index ? sv::PALETTEINDEX(static_cast<uint16_t>((seed >> 8) % 120)) : (seed >> 8);
    }
    // Holds 100 identical entries, each flagged PC_RESERVED.
    std::vector<sv::PaletteEntry> entries(100, sv::PaletteEntry{10, 20, 30, sv::PC_RESERVED});
    const sv::GdiHandle palette = sv::CreatePalette(0x300, entries.data(), 100);
    const sv::DcHandle dc = sv::CreateSurfaceDC(&framebuffer);
    // The palette is selected and realised before the timing loop starts.
    sv::SelectPalette(dc, palette, false);
    sv::RealizePalette(dc);
    std::vector<uint32_t> display(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        sv::ConvertForDisplay(framebuffer, display.data(), kWidth);
        benchmark::DoNotOptimize(display.data());
        benchmark::ClobberMemory();
    }
    // The default palette goes back before the context and then the palette are deleted, so the
    // palette is not selected when DeleteObject runs.
    sv::SelectPalette(dc, sv::GetStockObject(sv::DEFAULT_PALETTE), false);
    sv::RealizePalette(dc);
    sv::DeleteDC(dc);
    sv::DeleteObject(palette);
}

void RegisterAll() {
    for (const NamedShape& named : kShapes) {
        // The shape is copied out of the table, so each lambda captures the shape by value.
        const Shape shape = named.shape;
        // The temporary name string lasts for the whole call, and the library keeps its own copy
        // of the name.
        benchmark::RegisterBenchmark((std::string("Ours/") + named.name).c_str(),
                                     [shape](benchmark::State& s) { DrawOurs(s, shape); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("QPainter/") + named.name).c_str(),
                                     [shape](benchmark::State& s) { DrawQPainter(s, shape); })
            ->Unit(benchmark::kMicrosecond);
    }
    const std::pair<const char*, PalettePixels> frames[] = {
        {"ConvertForDisplay/RgbOnly", PalettePixels::None},
        {"ConvertForDisplay/PaletteSquare", PalettePixels::CentredSquare},
        {"ConvertForDisplay/EveryOtherPaletteIndex", PalettePixels::EveryOther}};
    for (const auto& [name, where] : frames) {
        // The binding is copied into a plain variable so the lambda can capture it by value.
        const PalettePixels kind = where;
        benchmark::RegisterBenchmark(name, [kind](benchmark::State& s) {
            ConvertFrame(s, kind);
        })->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The shapes and frames are registered at run time, so this must come before
    // RunSpecifiedBenchmarks for them to be listed, filtered and run.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
