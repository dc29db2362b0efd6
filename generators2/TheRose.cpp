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
#include "generators2/TrailGenerator.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/KeyTable.h"

namespace sv {

namespace {

constexpr int kLargestAmplitude = 200;

TrailGenerator roses;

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

TrailGenerator& TheRoseState() {
    return roses;
}

}  // namespace sv

// The ROSE_* entry points.
namespace sv::the_rose {

void Init() {
    LoadGeneratorParams(kTheRose);
    roses.Reset();
    LoadChannelColors();
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    roses.Resize(width);
}

int16_t Key(int16_t argument) {
    int16_t* sweep = Sweep().data();
    int16_t* objectSize = ObjectSize().data();
    int16_t* modify = Modify().data();
    const KeyEntry keys[] = {
        ToggleKey(0x71, roses.eraseToggle),     // F2
        StepKey(0x72, sweep, -2, -400, 400),    // F3
        StepKey(0x73, sweep, 2, -400, 400),     // F4
        StepKey(0x74, objectSize, -2, 0, 150),  // F5
        StepKey(0x75, objectSize, 2, 0, 150),   // F6
        StepKey(0x76, modify, -1, 0, 60),       // F7
        StepKey(0x77, modify, 1, 0, 60),        // F8
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dc) {
    const ChannelValues& sweep = Sweep();
    const ChannelValues& modify = Modify();
    roses.Step(ToDc(dc), [&](int channel, TrailSlot& slot) {
        const uint8_t amplitude = slot.radius;
        if (amplitude == 0 || amplitude > kLargestAmplitude) {
            return false;
        }
        slot.angle = static_cast<int16_t>(slot.angle + sweep[channel]);
        const int32_t radius = CurveRadius(amplitude, slot.angle, PetalFactor(modify[channel]));
        AdvanceTrail(slot, TrailPointAt(slot.centreX, slot.centreY, radius, slot.angle));
        return true;
    });
}

void NoteOn(int16_t dc, int16_t channel, int16_t note, int16_t) {
    TrailSlot* slot = roses.slots.FreeSlot(channel, note);
    if (slot == nullptr) {
        return;
    }
    const DrawingArea& area = Area();
    const int16_t amplitude = ObjectSize()[channel];
    // The random numbers in this order: start angle, centre (x, then y).
    const auto angle = static_cast<int16_t>(ScaledRandom(6));
    const auto radius =
        static_cast<int16_t>(CurveRadius(amplitude, angle, PetalFactor(Modify()[channel])));
    TrailPoint centre = RandomCentre(note, area.width, area.height);
    KeepCentreInside(centre, radius, area.width, area.height);
    // The slot keeps the amplitude (low 8 bits); the start point lies at the curve's radius.
    roses.Start(ToDc(dc), *slot, channel, centre, amplitude, angle,
                TrailPointAt(centre.x, centre.y, radius, angle));
}

void NoteOff(int16_t dc, int16_t channel, int16_t note) {
    roses.NoteOff(ToDc(dc), channel, note);
}

void AllNotesOff(int16_t) {
    roses.AllNotesOff();
}

void DeInit() {
    roses.DeInit();
}

}  // namespace sv::the_rose

SV_GENERATOR_EXPORTS(ROSE_, sv::the_rose);
