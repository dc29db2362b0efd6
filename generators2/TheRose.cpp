// "The Rose" (prefix "Rose_"): every sounding note gets a rose curve, radius = amplitude ×
// cos(k × angle), centred at a random place (left half of the drawing area for notes up to
// 59, right half above). On every idle step the angle advances by the channel's sweep and a
// thick trail through the three latest curve points is drawn, so the rose is traced out over
// time: a moving fragment with the erase toggle on, a growing figure with it off.
// Exclusive-or drawing.
#include "generators2/TheRose.h"

#include <cmath>
#include <cstdint>

#include "generators2/Generators2.h"
#include "generators2/TrailDrawing.h"
#include "generators2/TrailPens.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/ChannelKeys.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/NoteSlot.h"
#include "platform/Gdi.h"

namespace sv {

namespace {

constexpr int kHighestLeftNote = 59;  // notes above are centred in the right half
constexpr int kLargestAmplitude = 200;

TrailSlotTable slots;
TrailPens pens;
// 1: a moving fragment shows and a note's end erases it; 0: the whole rose builds up.
int16_t eraseToggle[kChannels];

ChannelValues& Sweep() {
    return SettingsOf(kTheRose).values[0];
}
ChannelValues& ObjectSize() {
    return SettingsOf(kTheRose).values[1];
}
ChannelValues& Modify() {
    return SettingsOf(kTheRose).values[2];
}

// The petal factor k = modify / 10, rounded to a 32-bit float.
float PetalFactor(int16_t modify) {
    return static_cast<float>(modify) / 10.0f;
}

// The angle fed to the petal cosine: θ × k formed exactly (a 16-bit integer times a 32-bit
// float fits a double), truncated toward zero, and kept to the 16 bits of a degree angle.
int16_t PetalAngle(int16_t angle, float k) {
    const double product = static_cast<double>(angle) * static_cast<double>(k);
    return static_cast<int16_t>(static_cast<int32_t>(std::trunc(product)));
}

// The curve's distance from the centre at `angle` for amplitude `amplitude`: amplitude ×
// DegCos(trunc(angle × k)) / 10000, in 32 bits, truncated toward zero.
int32_t CurveRadius(int32_t amplitude, int16_t angle, float k) {
    return amplitude * DegCos(PetalAngle(angle, k)) / 10000;
}

}  // namespace

int16_t* RoseEraseToggles() {
    return eraseToggle;
}
TrailSlotTable& RoseSlots() {
    return slots;
}
TrailPens& RosePens() {
    return pens;
}

}  // namespace sv

using namespace sv;

SV_EXPORT void ROSE_INIT() {
    LoadGeneratorParams(kTheRose);
    for (int16_t& toggle : eraseToggle) {
        toggle = 1;
    }
    slots.ClearActive();
    pens.AllSlotsEnded();
    LoadChannelColors();
}

SV_EXPORT void ROSE_ASSIGNCOLORS(int16_t selector) {
    AssignChannelColors(selector);
}

// The first call (real device context) creates the pens; a later one (device context 0)
// replaces them for the new width, keeping old pens that live roses still draw with.
SV_EXPORT void ROSE_DISPLAYSIZE(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    pens.Recreate(TrailPens::PenWidth(width), slots);
}

SV_EXPORT int16_t ROSE_KEY(int16_t argument) {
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
            StepChannelValue(selector, Modify().data(), -1, 0, 60);
            return 1;
        case 0x77:
            StepChannelValue(selector, Modify().data(), 1, 0, 60);
            return 1;
        default:
            return 0;
    }
}

SV_EXPORT void ROSE_IDLE(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    const ChannelValues& sweep = Sweep();
    const ChannelValues& modify = Modify();
    for (int channel = 0; channel < kChannels; ++channel) {
        const bool erase = eraseToggle[channel] != 0;
        const float k = PetalFactor(modify[channel]);
        for (TrailSlot& slot : slots.slots[channel]) {
            if (slot.active == 0) {
                continue;
            }
            if (erase) {
                DrawTrail(dc, slot);
            }
            const uint8_t amplitude = slot.radius;
            if (amplitude == 0 || amplitude > kLargestAmplitude) {
                slot.active = 0;
                pens.SlotEnded(slot.pen);
                continue;
            }
            const auto angle = static_cast<int16_t>(slot.angle + sweep[channel]);
            const int32_t radius = CurveRadius(amplitude, angle, k);
            AdvanceTrail(slot, TrailPointAt(slot.centreX, slot.centreY, radius, angle));
            slot.angle = angle;
            DrawTrail(dc, slot);
        }
    }
}

SV_EXPORT void ROSE_NOTEON(int16_t dcWord, int16_t channel, int16_t note, int16_t) {
    if (!IsSlotIndex(channel, note)) {
        return;
    }
    TrailSlot& slot = slots.At(channel, note);
    if (slot.active != 0) {
        return;
    }
    const DrawingArea& area = Area();
    const int16_t amplitude = ObjectSize()[channel];
    // The random numbers in this order: start angle, centre x, centre y.
    const auto angle = static_cast<int16_t>(ScaledRandom(6));
    const auto radius =
        static_cast<int16_t>(CurveRadius(amplitude, angle, PetalFactor(Modify()[channel])));
    const auto half = static_cast<int16_t>(area.width / 2);
    auto x = static_cast<int16_t>(ScaledRandom(half));
    if (note > kHighestLeftNote) {
        x = static_cast<int16_t>(x + half);
    }
    auto y = static_cast<int16_t>(ScaledRandom(area.height));
    KeepCentreInside(x, y, radius, area.width, area.height);
    slot.active = 1;
    slot.centreX = x;
    slot.centreY = y;
    slot.radius = static_cast<uint8_t>(amplitude);  // low 8 bits
    slot.angle = angle;
    slot.pen = pens.Current(ChannelColorSlot()[channel]);
    StartTrail(slot, TrailPointAt(x, y, radius, angle));
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawTrail(dc, slot);
}

SV_EXPORT void ROSE_NOTEOFF(int16_t dcWord, int16_t channel, int16_t note) {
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

SV_EXPORT void ROSE_ALLNOTESOFF(int16_t) {
    slots.ClearActive();
    pens.AllSlotsEnded();
}

SV_EXPORT void ROSE_DEINIT() {
    pens.DeleteAll();
}
