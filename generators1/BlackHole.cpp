// "Black Hole" (prefix "BlkHole_"): every note puts a filled circle on a large circle around
// the middle of the drawing area; every idle step turns each circle further around the middle
// and lets it fall closer, so that it spirals into the centre and vanishes there. The note
// chooses the starting angle, the channel's parity the starting distance. Note-offs do not
// stop a circle. Circles are drawn and erased with exclusive-or.
#include "generators1/BlackHole.h"

#include <cstdint>

#include "generators1/Generators1.h"
#include "generators1/SharedNoteSlots.h"
#include "imagelib/ChannelBrushes.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/KeyTable.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

// NoteSlot words of a circle; the brush sits in the slot's object word.
constexpr int kX = 1;       // top-left corner of the bounding box
constexpr int kY = 2;       //
constexpr int kRadius = 3;  // distance from the centre
constexpr int kSize = 4;    // diameter
constexpr int kAngle = 9;   // whole degrees

// A circle closer to the centre than this has fallen in.
constexpr int16_t kEventHorizon = 10;
constexpr int kLowestHighNote = 60;

int16_t eraseToggle[kChannels];
ChannelBrushes brushes;
int16_t centreX;
int16_t centreY;

ChannelValues& Spin() {
    return SettingsOf(kBlackHole).values[0];
}
ChannelValues& ObjectSize() {
    return SettingsOf(kBlackHole).values[1];
}
ChannelValues& Gravity() {
    return SettingsOf(kBlackHole).values[2];
}

// The corner at distance `radius` and `angle` degrees from the centre (y grows downwards):
// 32-bit products, divisions truncating toward zero.
void PlaceAt(NoteSlot& slot, int16_t radius, int16_t angle) {
    slot.words[kX] = static_cast<int16_t>(centreX + radius * DegCos(angle) / 10000);
    slot.words[kY] = static_cast<int16_t>(centreY - radius * DegSin(angle) / 10000);
    slot.words[kRadius] = radius;
    slot.words[kAngle] = angle;
}

// Draws (or, drawn again, erases) a slot's circle; the caller has set exclusive-or.
void DrawCircle(DcHandle dc, const NoteSlot& slot) {
    SelectObject(dc, slot.SlotObject());
    const int x = slot.words[kX];
    const int y = slot.words[kY];
    const int size = slot.words[kSize];
    Ellipse(dc, x, y, x + size, y + size);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
}

// 2.25 degrees per note, the product truncated toward zero before it is added.
int16_t NoteDegrees(int noteOffset) {
    return static_cast<int16_t>(noteOffset * 2.25);
}

// Even channels start half the height out, odd channels half the width; low notes of even
// channels go round one way from 135 degrees, high notes from 225, and odd channels mirror
// them.
void StartingPoint(int channel, int note, int16_t& radius, int16_t& angle) {
    const bool high = note >= kLowestHighNote;
    if (channel % 2 == 0) {
        radius = centreY;
        angle = high ? static_cast<int16_t>(NoteDegrees(note - 60) + 225)
                     : static_cast<int16_t>(135 - NoteDegrees(note - 20));
    } else {
        radius = centreX;
        angle = high ? static_cast<int16_t>(405 - NoteDegrees(note - 60))
                     : static_cast<int16_t>(NoteDegrees(note - 20) + 135);
    }
}

}  // namespace

int16_t* BlackHoleEraseToggles() {
    return eraseToggle;
}
const GdiHandle* BlackHoleBrushes() {
    return brushes.Handles().data();
}

}  // namespace sv

// The BLKHOLE_* entry points.
namespace sv::black_hole {

void Init() {
    LoadGeneratorParams(kBlackHole);
    SharedNoteSlots().ClearActive();
    LoadChannelColors();
    for (int16_t& toggle : eraseToggle) {
        toggle = 1;
    }
    // No circle is live any more, so brushes of an Init without DeInit may go.
    brushes.Create();
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    centreX = static_cast<int16_t>(width / 2);
    centreY = static_cast<int16_t>(height / 2);
}

int16_t Key(int16_t argument) {
    int16_t* spin = Spin().data();
    int16_t* objectSize = ObjectSize().data();
    int16_t* gravity = Gravity().data();
    const KeyEntry keys[] = {
        ToggleKey(0x71, eraseToggle),          // F2
        StepKey(0x72, spin, -1, 1, 60),        // F3
        StepKey(0x73, spin, 1, 1, 60),         // F4
        StepKey(0x74, objectSize, -1, 5, 60),  // F5
        StepKey(0x75, objectSize, 1, 5, 60),   // F6
        StepKey(0x76, gravity, -1, 1, 60),     // F7
        StepKey(0x77, gravity, 1, 1, 60),      // F8
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    const ChannelValues& spin = Spin();
    const ChannelValues& gravity = Gravity();
    NoteSlotTable& slots = SharedNoteSlots();
    for (int channel = 0; channel < kChannels; ++channel) {
        for (NoteSlot& slot : slots.slots[channel]) {
            if (slot.words[NoteSlot::kActive] != 1) {
                continue;
            }
            if (eraseToggle[channel] == 1) {
                DrawCircle(dc, slot);
            }
            // 16-bit words: an angle past 32767 wraps negative, which the degree table
            // reads by its absolute value.
            const auto radius = static_cast<int16_t>(slot.words[kRadius] - gravity[channel]);
            const auto angle = static_cast<int16_t>(slot.words[kAngle] + spin[channel]);
            PlaceAt(slot, radius, angle);
            if (radius < kEventHorizon) {
                slot.words[NoteSlot::kActive] = 0;
            } else {
                DrawCircle(dc, slot);
            }
        }
    }
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t note, int16_t) {
    NoteSlot* const freeSlot = SharedNoteSlots().FreeSlot(channel, note);
    if (freeSlot == nullptr) {
        return;
    }
    NoteSlot& slot = *freeSlot;
    int16_t radius = 0;
    int16_t angle = 0;
    StartingPoint(channel, note, radius, angle);
    slot.words[NoteSlot::kActive] = 1;
    PlaceAt(slot, radius, angle);
    slot.words[kSize] = ObjectSize()[channel];
    slot.SetSlotObject(brushes.ForChannel(channel));
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawCircle(dc, slot);
}

// A note's end does not stop its circle: it falls in by itself.
void NoteOff(int16_t, int16_t, int16_t) {}

void AllNotesOff(int16_t) {
    SharedNoteSlots().ClearActive();
}

void DeInit() {
    brushes.Delete();
}

}  // namespace sv::black_hole

SV_GENERATOR_EXPORTS(BLKHOLE_, sv::black_hole);
