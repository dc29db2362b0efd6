// "Laser Spirals" (prefix "Spiral_"): every sounding note gets a point that circles a random
// centre (left half of the drawing area for notes up to 59, right half above) while its
// distance from the centre grows or shrinks, tracing a spiral. On every idle step the point
// jumps on by the channel's sweep angle and a thick trail through its three latest positions
// is drawn; with the erase toggle on only that trail shows, with it off the spiral builds up.
// A spiral ends when its radius leaves 1..200 or its note ends. Exclusive-or drawing.
#include "generators2/LaserSpirals.h"

#include <cstdint>

#include "generators2/Generators2.h"
#include "generators2/TrailDrawing.h"
#include "generators2/TrailPens.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/ChannelKeys.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/NoteSlot.h"
#include "platform/Gdi.h"

namespace sv {

namespace {

constexpr int kHighestLeftNote = 59;  // notes above circle in the right half
constexpr int kRadiusOffset = 110;    // start radius = velocity + 0..9 + objectsize − 110
constexpr int kSmallestRadius = 1;
constexpr int kLargestRadius = 200;

TrailSlotTable slots;
TrailPens pens;
// 1: only the moving trail shows and a note's end erases it; 0: the spiral builds up.
int16_t eraseToggle[kChannels];

ChannelValues& Sweep() {
    return SettingsOf(kLaserSpirals).values[0];
}
ChannelValues& ObjectSize() {
    return SettingsOf(kLaserSpirals).values[1];
}
ChannelValues& SizeInc() {
    return SettingsOf(kLaserSpirals).values[2];
}

}  // namespace

int16_t* SpiralEraseToggles() {
    return eraseToggle;
}
TrailSlotTable& SpiralSlots() {
    return slots;
}
TrailPens& SpiralPens() {
    return pens;
}

}  // namespace sv

using namespace sv;

SV_EXPORT void SPIRAL_INIT() {
    LoadGeneratorParams(kLaserSpirals);
    for (int16_t& toggle : eraseToggle) {
        toggle = 1;
    }
    slots.ClearActive();
    pens.AllSlotsEnded();
    LoadChannelColors();
}

SV_EXPORT void SPIRAL_ASSIGNCOLORS(int16_t selector) {
    AssignChannelColors(selector);
}

// The first call (real device context) creates the pens; a later one (device context 0)
// replaces them for the new width, keeping old pens that live spirals still draw with.
SV_EXPORT void SPIRAL_DISPLAYSIZE(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    pens.Recreate(TrailPens::PenWidth(width), slots);
}

SV_EXPORT int16_t SPIRAL_KEY(int16_t argument) {
    const int selector = KeySelector(argument);
    switch (KeyCode(argument)) {
        case 0x71:
            ToggleChannelFlag(selector, eraseToggle);
            return 1;
        case 0x72:
            StepChannelValue(selector, Sweep().data(), -2, -400, 400);
            return 1;
        case 0x73:
            StepChannelValue(selector, Sweep().data(), 2, -400, 400);
            return 1;
        case 0x74:
            StepChannelValue(selector, ObjectSize().data(), -2, 0, 150);
            return 1;
        case 0x75:
            StepChannelValue(selector, ObjectSize().data(), 2, 0, 150);
            return 1;
        case 0x76:
            StepChannelValue(selector, SizeInc().data(), -1, -30, 30);
            return 1;
        case 0x77:
            StepChannelValue(selector, SizeInc().data(), 1, -30, 30);
            return 1;
        default:
            return 0;
    }
}

SV_EXPORT void SPIRAL_IDLE(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    const ChannelValues& sweep = Sweep();
    const ChannelValues& sizeInc = SizeInc();
    for (int channel = 0; channel < kChannels; ++channel) {
        const bool erase = eraseToggle[channel] != 0;
        for (TrailSlot& slot : slots.slots[channel]) {
            if (slot.active == 0) {
                continue;
            }
            if (erase) {
                DrawTrail(dc, slot);
            }
            // The stored radius is unsigned 8-bit: a negative start radius reads as 246..255
            // here and ends the spiral at once.
            const auto radius = static_cast<int16_t>(slot.radius + sizeInc[channel]);
            if (radius < kSmallestRadius || radius > kLargestRadius) {
                slot.active = 0;
                pens.SlotEnded(slot.pen);
                continue;
            }
            slot.angle = static_cast<int16_t>(slot.angle + sweep[channel]);
            slot.radius = static_cast<uint8_t>(radius);
            AdvanceTrail(slot, TrailPointAt(slot.centreX, slot.centreY, radius, slot.angle));
            DrawTrail(dc, slot);
        }
    }
}

SV_EXPORT void SPIRAL_NOTEON(int16_t dcWord, int16_t channel, int16_t note, int16_t velocity) {
    if (!IsSlotIndex(channel, note)) {
        return;
    }
    TrailSlot& slot = slots.At(channel, note);
    if (slot.active != 0) {
        return;
    }
    const DrawingArea& area = Area();
    // The random numbers in this order: radius, centre x, centre y, start angle.
    const auto radius =
        static_cast<int16_t>(velocity + ScaledRandom(10) + ObjectSize()[channel] - kRadiusOffset);
    const auto half = static_cast<int16_t>(area.width / 2);
    auto x = static_cast<int16_t>(ScaledRandom(half));
    if (note > kHighestLeftNote) {
        x = static_cast<int16_t>(x + half);
    }
    auto y = static_cast<int16_t>(ScaledRandom(area.height));
    const auto angle = static_cast<int16_t>(ScaledRandom(6));
    KeepCentreInside(x, y, radius, area.width, area.height);
    slot.active = 1;
    slot.centreX = x;
    slot.centreY = y;
    slot.radius = static_cast<uint8_t>(radius);  // low 8 bits: −10 is kept as 246
    slot.angle = angle;
    slot.pen = pens.Current(ChannelColorSlot()[channel]);
    StartTrail(slot, TrailPointAt(x, y, radius, angle));
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawTrail(dc, slot);
}

SV_EXPORT void SPIRAL_NOTEOFF(int16_t dcWord, int16_t channel, int16_t note) {
    if (!IsSlotIndex(channel, note)) {
        return;
    }
    TrailSlot& slot = slots.At(channel, note);
    if (slot.active == 0) {
        return;
    }
    slot.active = 0;
    if (eraseToggle[channel] != 0) {
        const DcHandle dc = ToDc(dcWord);
        SetROP2(dc, R2_XORPEN);
        DrawTrail(dc, slot);
    }
    pens.SlotEnded(slot.pen);
}

SV_EXPORT void SPIRAL_ALLNOTESOFF(int16_t) {
    slots.ClearActive();
    pens.AllSlotsEnded();
}

SV_EXPORT void SPIRAL_DEINIT() {
    pens.DeleteAll();
}
