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
#include "generators2/TrailGenerator.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/KeyTable.h"

namespace sv {

namespace {

constexpr int kRadiusOffset = 110;  // start radius = velocity + 0..9 + objectsize − 110
constexpr int kSmallestRadius = 1;
constexpr int kLargestRadius = 200;

TrailGenerator spirals;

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

TrailGenerator& LaserSpiralsState() {
    return spirals;
}

}  // namespace sv

// The SPIRAL_* entry points.
namespace sv::laser_spirals {

void Init() {
    LoadGeneratorParams(kLaserSpirals);
    spirals.Reset();
    LoadChannelColors();
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    spirals.Resize(width);
}

int16_t Key(int16_t argument) {
    int16_t* sweep = Sweep().data();
    int16_t* objectSize = ObjectSize().data();
    int16_t* sizeInc = SizeInc().data();
    const KeyEntry keys[] = {
        ToggleKey(0x71, spirals.eraseToggle),   // F2
        StepKey(0x72, sweep, -2, -400, 400),    // F3
        StepKey(0x73, sweep, 2, -400, 400),     // F4
        StepKey(0x74, objectSize, -2, 0, 150),  // F5
        StepKey(0x75, objectSize, 2, 0, 150),   // F6
        StepKey(0x76, sizeInc, -1, -30, 30),    // F7
        StepKey(0x77, sizeInc, 1, -30, 30),     // F8
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dc) {
    const ChannelValues& sweep = Sweep();
    const ChannelValues& sizeInc = SizeInc();
    spirals.Step(ToDc(dc), [&](int channel, TrailSlot& slot) {
        // The stored radius is unsigned 8-bit: a negative start radius reads as 246..255
        // here and ends the spiral at once.
        const auto radius = static_cast<int16_t>(slot.radius + sizeInc[channel]);
        if (radius < kSmallestRadius || radius > kLargestRadius) {
            return false;
        }
        slot.angle = static_cast<int16_t>(slot.angle + sweep[channel]);
        slot.radius = static_cast<uint8_t>(radius);
        AdvanceTrail(slot, TrailPointAt(slot.centreX, slot.centreY, radius, slot.angle));
        return true;
    });
}

void NoteOn(int16_t dc, int16_t channel, int16_t note, int16_t velocity) {
    TrailSlot* slot = spirals.slots.FreeSlot(channel, note);
    if (slot == nullptr) {
        return;
    }
    const DrawingArea& area = Area();
    // The random numbers in this order: radius, centre (x, then y), start angle.
    const auto radius =
        static_cast<int16_t>(velocity + ScaledRandom(10) + ObjectSize()[channel] - kRadiusOffset);
    TrailPoint centre = RandomCentre(note, area.width, area.height);
    const auto angle = static_cast<int16_t>(ScaledRandom(6));
    KeepCentreInside(centre, radius, area.width, area.height);
    // The slot keeps the radius's low 8 bits (−10 as 246); the start point uses it signed.
    spirals.Start(ToDc(dc), *slot, channel, centre, radius, angle,
                  TrailPointAt(centre.x, centre.y, radius, angle));
}

void NoteOff(int16_t dc, int16_t channel, int16_t note) {
    spirals.NoteOff(ToDc(dc), channel, note);
}

void AllNotesOff(int16_t) {
    spirals.AllNotesOff();
}

void DeInit() {
    spirals.DeInit();
}

}  // namespace sv::laser_spirals

SV_GENERATOR_EXPORTS(SPIRAL_, sv::laser_spirals);
