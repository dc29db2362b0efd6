// "Random Lines" (prefix "Lines_"): every note is a straight segment from a random point,
// in the left half of the drawing area for notes below 60 and in the right half for the
// others, whose offsets grow with the velocity and point in random directions. Its pen is
// as wide as the note's place in its octave plus the channel's object size, and every 101st
// idle step a channel's lines can thicken or thin. Lines are drawn and erased with
// exclusive-or.
#include "generators1/RandomLines.h"

#include <cstdint>

#include "generators1/Generators1.h"
#include "generators1/GrowthClock.h"
#include "generators1/SharedNoteSlots.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/KeyTable.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

// NoteSlot words of a line: its start point, the offsets of its end point and its pen
// width; the colour sits in the slot's colour words.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kDx = 3;
constexpr int kDy = 4;
constexpr int kPenWidth = 7;

// Notes from this one up start in the right half of the area.
constexpr int kMiddleNote = 60;

int16_t eraseToggle[kChannels];
int16_t stepCounter[kChannels];

ChannelValues& ObjectSize() {
    return SettingsOf(kRandomLines).values[0];
}
ChannelValues& SizeInc() {
    return SettingsOf(kRandomLines).values[1];
}

// Draws (or, drawn again, erases) a slot's line with a pen of `width`; the caller has set
// exclusive-or.
void DrawLine(DcHandle dc, const NoteSlot& slot, int16_t width) {
    const GdiHandle pen = CreatePen(PS_SOLID, width, slot.SlotColour());
    const GdiHandle previous = SelectObject(dc, pen);
    const int x = slot.words[kX];
    const int y = slot.words[kY];
    MoveTo(dc, x, y);
    LineTo(dc, x + slot.words[kDx], y + slot.words[kDy]);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// An offset of velocity − 40 .. velocity − 1, the random number drawn here.
int16_t RandomOffset(int velocity) {
    return static_cast<int16_t>(velocity + ScaledRandom(40) - 40);
}

// One growth step of a channel's lines. A width that would reach 1 or less, or pass 32767
// (16-bit arithmetic), leaves the line as it is.
void GrowChannel(DcHandle dc, int channel) {
    const int16_t sizeInc = SizeInc()[channel];
    for (NoteSlot& slot : SharedNoteSlots().slots[channel]) {
        if (!slot.IsActive()) {
            continue;
        }
        const int16_t width = slot.words[kPenWidth];
        const auto grown = static_cast<int16_t>(width + sizeInc);
        if (grown <= 1) {
            continue;
        }
        if (eraseToggle[channel] == 1) {
            DrawLine(dc, slot, width);
        }
        slot.words[kPenWidth] = grown;
        DrawLine(dc, slot, grown);
    }
}

}  // namespace

int16_t* LinesEraseToggles() {
    return eraseToggle;
}
int16_t* LinesStepCounters() {
    return stepCounter;
}

}  // namespace sv

// The LINES_* entry points.
namespace sv::random_lines {

void Init() {
    LoadGeneratorParams(kRandomLines);
    for (int i = 0; i < kChannels; ++i) {
        eraseToggle[i] = 1;
        stepCounter[i] = 0;
    }
    SharedNoteSlots().ClearActive();
    LoadChannelColors();
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
}

int16_t Key(int16_t argument) {
    int16_t* objectSize = ObjectSize().data();
    int16_t* sizeInc = SizeInc().data();
    const KeyEntry keys[] = {
        ToggleKey(0x71, eraseToggle),           // F2
        StepKey(0x74, objectSize, -2, 0, 100),  // F5
        StepKey(0x75, objectSize, 2, 0, 100),   // F6
        StepKey(0x76, sizeInc, -1, -20, 20),    // F7
        StepKey(0x77, sizeInc, 1, -20, 20),     // F8
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    GrowDueChannels(SizeInc(), stepCounter, [dc](int channel) { GrowChannel(dc, channel); });
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t note, int16_t velocity) {
    NoteSlot* const freeSlot = SharedNoteSlots().FreeSlot(channel, note);
    if (freeSlot == nullptr) {
        return;
    }
    NoteSlot& slot = *freeSlot;
    const DrawingArea& area = Area();
    // The random numbers are drawn in this order: dx, dy, the two signs, x, y.
    auto dx = RandomOffset(velocity);
    auto dy = RandomOffset(velocity);
    if (ScaledRandom(2) == 0) {
        dx = static_cast<int16_t>(-dx);
    }
    if (ScaledRandom(2) == 0) {
        dy = static_cast<int16_t>(-dy);
    }
    const int halfWidth = area.width / 2;
    int x = ScaledRandom(halfWidth);
    if (note >= kMiddleNote) {
        x += halfWidth;
    }
    int y = ScaledRandom(area.height);
    // An end point beyond an edge turns the start point back by the offset, so the segment
    // ends where it would have started.
    if (x + dx > area.width || x + dx < 0) {
        x -= dx;
    }
    if (y + dy > area.height || y + dy < 0) {
        y -= dy;
    }
    slot.words[NoteSlot::kActive] = 1;
    slot.words[kX] = static_cast<int16_t>(x);
    slot.words[kY] = static_cast<int16_t>(y);
    slot.words[kDx] = dx;
    slot.words[kDy] = dy;
    slot.words[kPenWidth] = static_cast<int16_t>(note % 12 + ObjectSize()[channel] + 2);
    slot.SetSlotColour(ChannelColour(channel));
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawLine(dc, slot, slot.words[kPenWidth]);
}

void NoteOff(int16_t dcWord, int16_t channel, int16_t note) {
    EndNoteObject(dcWord, channel, note, eraseToggle, [](DcHandle dc, const NoteSlot& slot) {
        DrawLine(dc, slot, slot.words[kPenWidth]);
    });
}

void AllNotesOff(int16_t) {
    SharedNoteSlots().ClearActive();
}

// Random Lines keeps no drawing objects: every pen lives for one line.
void DeInit() {}

}  // namespace sv::random_lines

SV_GENERATOR_EXPORTS(LINES_, sv::random_lines);
