// "Spiral Carpet" (prefix "Carpet_"): up to 150 filled dots along a spiral that starts near
// the centre, dot k filled with entry k of a 90-entry animated palette. Every note start and
// end adds the next dot until the carpet is complete, and every note start moves a band of
// colours through the palette. Once the carpet is complete, note starts are counted; after
// more than 20 the next idle step replaces it by a new carpet with a slightly different
// spiral and new colours.
#include "generators2/SpiralCarpet.h"

#include <cstdint>

#include "generators2/Generators2.h"
#include "generators2/PaletteCycle.h"
#include "imagelib/ChannelKeys.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

// 90 entries, all of them band, growing by 256 / 90 = 2 per entry; components below 100 are
// lifted by 100, so no entry is dark.
constexpr BandShape kCarpetBand{90, 90, 2, 100};
constexpr int16_t kThreshold = 20;
constexpr int16_t kFirstDotSize = 8;
constexpr int16_t kCentreOffset = 10;
constexpr int16_t kStartAngleAdvance = 10;
constexpr int16_t kLastStartAngle = 360;
// A key that changes the steps makes the next idle step lay a new carpet.
constexpr int16_t kForceNewCarpet = 100;

SpiralCarpetState state;
PaletteCycle cycle(kCarpetBand);

ChannelValues& CycleSpeed() {
    return SettingsOf(kSpiralCarpet).values[0];
}

bool Complete() {
    return state.shownCount >= state.dotCount;
}

void MakeLayout() {
    if (state.startAngle > kLastStartAngle) {
        state.startAngle = 0;
    }
    const int16_t angle = state.startAngle;
    state.startAngle = static_cast<int16_t>(state.startAngle + kStartAngleAdvance);
    const DrawingArea& area = Area();
    const auto radius = static_cast<int16_t>(20 + ScaledRandom(20));
    state.dotCount = LayCarpet(area.width, area.height, angle, radius, state.steps, state.dots);
    state.shownCount = 0;
}

void PrepareDc(DcHandle dc) {
    cycle.Realise(dc);
    SetROP2(dc, R2_XORPEN);
}

// Fills dot k's circle with palette entry k (drawn again, it is erased).
void DrawDot(DcHandle dc, int k) {
    const CarpetDot& dot = state.dots[k];
    SelectObject(dc, GetStockObject(NULL_PEN));
    const GdiHandle brush = CreateSolidBrush(PALETTEINDEX(static_cast<uint16_t>(k)));
    SelectObject(dc, brush);
    Ellipse(dc, dot.x, dot.y, dot.x + dot.size, dot.y + dot.size);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    DeleteObject(brush);
}

// A complete carpet has no next dot: the count never passes the layout (a carpet of no
// dots at all, in an area too small for the first, stays empty).
void DrawNextDot(DcHandle dc) {
    if (Complete()) {
        return;
    }
    DrawDot(dc, state.shownCount);
    ++state.shownCount;
}

void DrawShownDots(DcHandle dc) {
    for (int k = 0; k < state.shownCount; ++k) {
        DrawDot(dc, k);
    }
}

// The step keys: change one step within its range, then make the next idle step lay a new
// carpet. That carpet's own +1 on the angle step is taken back here in advance.
void ChangeSteps(uint8_t code) {
    CarpetSteps& steps = state.steps;
    const auto clamped = [](int value, int minimum, int maximum) {
        return static_cast<int16_t>(value < minimum ? minimum : value > maximum ? maximum : value);
    };
    switch (code) {
        case 0x74:
        case 0x75:
            steps.size = clamped(steps.size + (code == 0x74 ? -1 : 1), 0, 10);
            break;
        case 0x76:
        case 0x77:
            steps.radius = clamped(steps.radius + (code == 0x76 ? -1 : 1), 1, 20);
            break;
        case 0x78:
            steps.angle = clamped(steps.angle - 3, 10, INT16_MAX);
            break;
        default:  // 0x79, without an upper limit (the 16-bit step wraps)
            steps.angle = static_cast<int16_t>(steps.angle + 3);
            break;
    }
    state.noteCount = kForceNewCarpet;
    steps.angle = static_cast<int16_t>(steps.angle - 1);
}

}  // namespace

int16_t LayCarpet(int16_t width, int16_t height, int16_t angle, int16_t radius,
                  const CarpetSteps& steps, CarpetDot* dots) {
    const int32_t cx = width / 2 - kCentreOffset;
    const int32_t cy = height / 2 - kCentreOffset;
    int16_t size = kFirstDotSize;
    int16_t count = 0;
    for (int i = 0; i < kMaxCarpetDots; ++i) {
        const auto x = static_cast<int16_t>(cx + radius * DegCos(angle) / 10000);
        const auto y = static_cast<int16_t>(cy + radius * DegSin(angle) / 10000);
        if (x < 0 || x + size > width || y < 0 || y + size > height) {
            break;
        }
        dots[i] = {x, y, size};
        ++count;
        if (i % 3 == 0) {
            size = static_cast<int16_t>(size + steps.size);
        }
        radius = static_cast<int16_t>(radius + steps.radius);
        angle = static_cast<int16_t>(angle + steps.angle);
    }
    return count;
}

SpiralCarpetState& SpiralCarpet() {
    return state;
}

PaletteCycle& SpiralCarpetPalette() {
    return cycle;
}

}  // namespace sv

// The CARPET_* entry points.
namespace sv::spiral_carpet {

void Init() {
    SeedImageRandom();
    state.noteCount = 0;
    state.threshold = kThreshold;
    state.steps = CarpetSteps{};
    cycle.Factors() = DrawStartFactors();
    LoadGeneratorParams(kSpiralCarpet);
}

// The colours are the palette's, not the channels'.
void AssignColors(int16_t) {}

// A later size change (no device context) keeps the layout until the next carpet is laid.
void DisplaySize(int16_t width, int16_t height, int16_t dc) {
    if (cycle.DisplaySize(width, height, ToDc(dc))) {
        MakeLayout();
        state.drawn = 0;
    }
}

// The selector matters for the cycle speeds only; the spiral's steps are the same for all.
int16_t Key(int16_t argument) {
    const uint8_t code = KeyCode(argument);
    if (code >= 0x74 && code <= 0x79) {
        ChangeSteps(code);
        return 1;
    }
    return CycleSpeedKey(argument, CycleSpeed());
}

void Idle(int16_t dcWord) {
    if (state.noteCount <= state.threshold || state.drawn == 0) {
        return;
    }
    const DcHandle dc = ToDc(dcWord);
    state.noteCount = 0;
    state.threshold = kThreshold;
    state.steps.angle = static_cast<int16_t>(state.steps.angle + 1);
    PrepareDc(dc);
    DrawShownDots(dc);  // erases the old carpet
    MakeLayout();
    DrawNextDot(dc);
    cycle.Factors() = DrawRenewedFactors();
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t, int16_t) {
    const DcHandle dc = ToDc(dcWord);
    if (state.drawn == 0) {
        // The first note on a clean screen only puts the carpet back.
        state.drawn = 1;
        PrepareDc(dc);
        DrawShownDots(dc);
        return;
    }
    if (Complete()) {
        state.noteCount = static_cast<int16_t>(state.noteCount + 1);
    } else {
        PrepareDc(dc);
        DrawNextDot(dc);
    }
    cycle.StepsForNote(channel, CycleSpeed());
}

void NoteOff(int16_t dcWord, int16_t, int16_t) {
    if (state.drawn == 0 || Complete()) {
        return;
    }
    const DcHandle dc = ToDc(dcWord);
    PrepareDc(dc);
    DrawNextDot(dc);
}

// The host clears the screen after this; the next note start draws the shown dots again.
void AllNotesOff(int16_t) {
    state.drawn = 0;
}

void DeInit() {
    cycle.Delete();
}

}  // namespace sv::spiral_carpet

SV_GENERATOR_EXPORTS(CARPET_, sv::spiral_carpet);
