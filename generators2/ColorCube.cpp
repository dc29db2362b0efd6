// "Color Cube" (prefix "Cycle_"): a solid square of concentric one-pixel outlines centred in
// the drawing area, outline k drawn once in entry k of a 100-entry animated palette. After
// that nothing is drawn again: every note moves a band of graded colours through the
// palette, so the colours seem to run outward through the square. The channel only decides
// how many palette steps a note makes.
#include "generators2/ColorCube.h"

#include <cstdint>

#include "generators2/Generators2.h"
#include "generators2/PaletteCycle.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

// 100 entries, a band of 60 of them growing by 256 / 60 = 4 per entry; the rest black.
constexpr BandShape kCubeBand{100, 60, 4, 0};
// Outlines per pixel of width: 640 pixels give 99 outlines.
constexpr double kSquareCountFactor = 0.156;

ColorCubeState state;
PaletteCycle cycle(kCubeBand);

ChannelValues& CycleSpeed() {
    return SettingsOf(kColorCube).values[0];
}

int16_t DrawThreshold() {
    return static_cast<int16_t>(10 + ScaledRandom(30));
}

// Ring k is the outline of a 2k × 2k square round the centre, in palette entry k. The rings
// are adjacent and never overlap, so on the black screen each shows exactly its entry.
void DrawSquare(DcHandle dc) {
    const DrawingArea& area = Area();
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int cx = area.width / 2;
    const int cy = area.height / 2;
    const auto count = static_cast<int>(area.width * kSquareCountFactor);
    for (int k = 0; k < count; ++k) {
        const GdiHandle pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(static_cast<uint16_t>(k)));
        SelectObject(dc, pen);
        Rectangle(dc, cx - k, cy - k, cx + k, cy + k);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

}  // namespace

ColorCubeState& ColorCube() {
    return state;
}

PaletteCycle& ColorCubePalette() {
    return cycle;
}

}  // namespace sv

// The CYCLE_* entry points.
namespace sv::color_cube {

void Init() {
    SeedImageRandom();
    state.noteCount = 0;
    state.threshold = DrawThreshold();
    cycle.Factors() = DrawStartFactors();
    LoadGeneratorParams(kColorCube);
}

// The colours are the palette's, not the channels'.
void AssignColors(int16_t) {}

// A later size change (no device context) keeps the square where it is until the screen is
// next redrawn.
void DisplaySize(int16_t width, int16_t height, int16_t dc) {
    if (cycle.DisplaySize(width, height, ToDc(dc))) {
        state.drawn = 0;
    }
}

int16_t Key(int16_t argument) {
    return CycleSpeedKey(argument, CycleSpeed());
}

// Idle never draws: new factors show from the next palette step.
void Idle(int16_t) {
    if (state.noteCount <= state.threshold) {
        return;
    }
    state.noteCount = 0;
    state.threshold = DrawThreshold();
    cycle.Factors() = DrawRenewedFactors();
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t, int16_t) {
    state.noteCount = static_cast<int16_t>(state.noteCount + 1);
    if (state.drawn == 0) {
        // The first note on a clean screen only draws; the band stays where it is.
        const DcHandle dc = ToDc(dcWord);
        state.drawn = 1;
        cycle.Realise(dc);
        SetROP2(dc, R2_XORPEN);
        DrawSquare(dc);
        return;
    }
    cycle.StepsForNote(channel, CycleSpeed());
}

void NoteOff(int16_t, int16_t, int16_t) {}

// The host clears the screen after this; the next note realises the palette again and
// redraws the square.
void AllNotesOff(int16_t) {
    state.drawn = 0;
}

void DeInit() {
    cycle.Delete();
}

}  // namespace sv::color_cube

SV_GENERATOR_EXPORTS(CYCLE_, sv::color_cube);
