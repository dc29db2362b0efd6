// "Musical Grid" (prefix "Grid_"): every sounding note is a straight line across the whole
// drawing area, even notes vertical and odd notes horizontal, on a grid of 84 steps so that
// notes 24..108 span the area. The line's width is the note's velocity plus the channel's
// object size; on every idle step a channel's lines can grow or shrink. Lines are drawn and
// erased with exclusive-or.
#include "generators1/MusicalGrid.h"

#include <cstdint>

#include "generators1/Generators1.h"
#include "generators1/SharedNoteSlots.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/KeyTable.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

// NoteSlot words of a grid line; the colour sits in the slot's colour words.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kPenWidth = 7;

constexpr int kGridSteps = 84;
constexpr int kLowestGridNote = 24;

// 1: a line is erased when its note ends; 0: it stays on screen. Not stored in image.ini.
int16_t eraseToggle[kChannels];

ChannelValues& ObjectSize() {
    return SettingsOf(kMusicalGrid).values[0];
}
ChannelValues& SizeInc() {
    return SettingsOf(kMusicalGrid).values[1];
}

// Draws (or, drawn again, erases) a slot's line with a pen of `width`: vertical down the
// whole area when y is 0, else horizontal across it.
void DrawLine(DcHandle dc, const NoteSlot& slot, int16_t width) {
    const DrawingArea& area = Area();
    SetROP2(dc, R2_XORPEN);
    const GdiHandle pen = CreatePen(PS_SOLID, width, slot.SlotColour());
    const GdiHandle previous = SelectObject(dc, pen);
    const int x = slot.words[kX];
    const int y = slot.words[kY];
    MoveTo(dc, x, y);
    if (y == 0) {
        LineTo(dc, x, area.height - 1);
    } else {
        LineTo(dc, area.width - 1, y);
    }
    SelectObject(dc, previous);
    DeleteObject(pen);
}

}  // namespace

int16_t* GridEraseToggles() {
    return eraseToggle;
}

}  // namespace sv

// The GRID_* entry points.
namespace sv::musical_grid {

void Init() {
    LoadGeneratorParams(kMusicalGrid);
    for (int16_t& toggle : eraseToggle) {
        toggle = 1;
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
        StepKey(0x74, objectSize, -2, 0, 150),  // F5
        StepKey(0x75, objectSize, 2, 0, 150),   // F6
        StepKey(0x76, sizeInc, -1, -30, 30),    // F7
        StepKey(0x77, sizeInc, 1, -30, 30),     // F8
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    const ChannelValues& sizeInc = SizeInc();
    NoteSlotTable& slots = SharedNoteSlots();
    for (int channel = 0; channel < kChannels; ++channel) {
        if (sizeInc[channel] == 0) {
            continue;
        }
        for (NoteSlot& slot : slots.slots[channel]) {
            if (!slot.IsActive()) {
                continue;
            }
            // 16-bit arithmetic: a sum past 32767 wraps negative and is refused like a
            // width below 1.
            const int16_t width = slot.words[kPenWidth];
            const auto grown = static_cast<int16_t>(width + sizeInc[channel]);
            if (grown < 1) {
                continue;
            }
            DrawLine(dc, slot, width);
            slot.words[kPenWidth] = grown;
            DrawLine(dc, slot, grown);
        }
    }
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t note, int16_t velocity) {
    NoteSlot* const freeSlot = SharedNoteSlots().FreeSlot(channel, note);
    if (freeSlot == nullptr) {
        return;
    }
    NoteSlot& slot = *freeSlot;
    const DrawingArea& area = Area();
    // The grid step is a whole number of pixels: divide first, then multiply.
    int16_t x = 0;
    int16_t y = 0;
    if (note % 2 == 0) {
        x = static_cast<int16_t>((area.width / kGridSteps) * (note - kLowestGridNote));
    } else {
        y = static_cast<int16_t>((area.height / kGridSteps) * (note - kLowestGridNote));
    }
    slot.words[NoteSlot::kActive] = 1;
    slot.words[kX] = x;
    slot.words[kY] = y;
    slot.words[kPenWidth] = static_cast<int16_t>((velocity - 40) / 5 + ObjectSize()[channel]);
    slot.SetSlotColour(ChannelColour(channel));
    DrawLine(ToDc(dcWord), slot, slot.words[kPenWidth]);
}

void NoteOff(int16_t dcWord, int16_t channel, int16_t note) {
    EndNoteObject(dcWord, channel, note, eraseToggle, [](DcHandle dc, const NoteSlot& slot) {
        DrawLine(dc, slot, slot.words[kPenWidth]);
    });
}

void AllNotesOff(int16_t) {
    SharedNoteSlots().ClearActive();
}

// The grid keeps no drawing objects: every pen lives for one line.
void DeInit() {}

}  // namespace sv::musical_grid

SV_GENERATOR_EXPORTS(GRID_, sv::musical_grid);
