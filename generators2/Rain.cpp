// "Rain" (prefix "Rain_"): every sounding note drops a filled circle at a random place, in
// the left half of the drawing area for notes up to 60 and in the right half above. On every
// idle step each drop moves by its channel's direction (down) and wind speed (right) and
// wraps around at the area's edges. With the erase toggle on a drop moves; with it off every
// step leaves a copy behind. Drops are drawn and erased with exclusive-or.
#include "generators2/Rain.h"

#include <cstdint>

#include "generators2/Generators2.h"
#include "generators2/Raindrop.h"
#include "imagelib/ChannelBrushes.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/KeyTable.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

constexpr int kHighestLeftNote = 60;  // notes above start in the right half

RaindropTable drops;
// 1: a drop moves and is erased when its note ends; 0: it leaves copies and stays.
int16_t eraseToggle[kChannels];
// Brush i fills in ChannelColors() entry i; created by Init, deleted by DeInit.
ChannelBrushes brushes;

ChannelValues& Direction() {
    return SettingsOf(kRain).values[0];
}
ChannelValues& ObjectSize() {
    return SettingsOf(kRain).values[1];
}
ChannelValues& Sweep() {
    return SettingsOf(kRain).values[2];
}

// Draws (or, drawn again, erases) a drop: only its inside shows, since the device context's
// pen is the stock black one, which exclusive-or leaves invisible.
void DrawDrop(DcHandle dc, const Raindrop& drop) {
    SelectObject(dc, drop.brush);
    Ellipse(dc, drop.x, drop.y, static_cast<int16_t>(drop.x + drop.diameter),
            static_cast<int16_t>(drop.y + drop.diameter));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
}

// A coordinate moved by `step` that wraps at the edges: past `limit` it starts again at 0,
// below 0 it starts again at `limit`. 16-bit arithmetic, as the drop stores it.
int16_t Wrapped(int16_t position, int16_t step, int16_t limit) {
    const auto moved = static_cast<int16_t>(position + step);
    if (moved > limit) {
        return 0;
    }
    if (moved < 0) {
        return limit;
    }
    return moved;
}

}  // namespace

int16_t* RainEraseToggles() {
    return eraseToggle;
}
RaindropTable& RainDrops() {
    return drops;
}
const std::array<GdiHandle, 16>& RainBrushes() {
    return brushes.Handles();
}

}  // namespace sv

// The RAIN_* entry points.
namespace sv::rain {

void Init() {
    drops.ClearActive();
    LoadChannelColors();
    LoadGeneratorParams(kRain);
    // Brushes still held (an Init without DeInit) are no longer used by any drop.
    brushes.Create();
    for (int16_t& toggle : eraseToggle) {
        toggle = 1;
    }
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
}

int16_t Key(int16_t argument) {
    int16_t* direction = Direction().data();
    int16_t* objectSize = ObjectSize().data();
    int16_t* sweep = Sweep().data();
    const KeyEntry keys[] = {
        ToggleKey(0x71, eraseToggle),             // F2
        StepKey(0x72, direction, -1, -100, 100),  // F3
        StepKey(0x73, direction, 1, -100, 100),   // F4
        StepKey(0x74, objectSize, -1, 5, 100),    // F5
        StepKey(0x75, objectSize, 1, 5, 100),     // F6
        StepKey(0x76, sweep, -1, -100, 100),      // F7
        StepKey(0x77, sweep, 1, -100, 100),       // F8
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    const DrawingArea area = Area();
    const ChannelValues& direction = Direction();
    const ChannelValues& sweep = Sweep();
    for (int channel = 0; channel < kChannels; ++channel) {
        // A still channel's drops are neither erased nor redrawn.
        if (direction[channel] == 0 && sweep[channel] == 0) {
            continue;
        }
        const bool erase = eraseToggle[channel] != 0;
        for (Raindrop& drop : drops.slots[channel]) {
            if (drop.active == 0) {
                continue;
            }
            if (erase) {
                DrawDrop(dc, drop);
            }
            drop.y = Wrapped(drop.y, direction[channel], area.height);
            drop.x = Wrapped(drop.x, sweep[channel], area.width);
            DrawDrop(dc, drop);
        }
    }
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t note, int16_t) {
    Raindrop* const freeDrop = drops.FreeSlot(channel, note);
    if (freeDrop == nullptr) {
        return;
    }
    Raindrop& drop = *freeDrop;
    const DrawingArea& area = Area();
    const int16_t diameter = ObjectSize()[channel];
    const auto half = static_cast<int16_t>(area.width / 2);
    // x is drawn before y; a right-half drop never starts right of width − diameter.
    auto x = static_cast<int16_t>(ScaledRandom(half));
    if (note > kHighestLeftNote) {
        x = static_cast<int16_t>(x + static_cast<int16_t>(half - diameter));
    }
    const auto y = static_cast<int16_t>(ScaledRandom(static_cast<int16_t>(area.height - diameter)));
    drop = {1, x, y, diameter, brushes.ForChannel(channel)};
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawDrop(dc, drop);
}

void NoteOff(int16_t dcWord, int16_t channel, int16_t note) {
    const Raindrop* const drop = drops.EndLiveSlot(channel, note);
    if (drop != nullptr && eraseToggle[channel] != 0) {
        const DcHandle dc = ToDc(dcWord);
        SetROP2(dc, R2_XORPEN);
        DrawDrop(dc, *drop);
    }
}

void AllNotesOff(int16_t) {
    drops.ClearActive();
}

void DeInit() {
    brushes.Delete();
}

}  // namespace sv::rain

SV_GENERATOR_EXPORTS(RAIN_, sv::rain);
