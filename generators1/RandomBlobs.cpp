// "Random Blobs" (prefix "Blobs_"): every note is a filled ellipse at a random place, notes
// below 60 in the left half of the drawing area and the others in the right half, sized by
// the velocity and the channel's object size with a little random spread. Every 101st idle
// step a channel's blobs grow or shrink around their centres. Blobs are drawn and erased
// with exclusive-or.
#include "generators1/RandomBlobs.h"

#include <cstdint>

#include "generators1/Generators1.h"
#include "generators1/GrowthClock.h"
#include "generators1/SharedNoteSlots.h"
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

// NoteSlot words of a blob: the top-left corner and the size of its bounding box; the brush
// sits in the slot's object word.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kWidth = 3;
constexpr int kHeight = 4;

// Notes from this one up land in the right half of the area.
constexpr int kMiddleNote = 60;

int16_t eraseToggle[kChannels];
int16_t stepCounter[kChannels];
ChannelBrushes brushes;

ChannelValues& ObjectSize() {
    return SettingsOf(kRandomBlobs).values[0];
}
ChannelValues& SizeInc() {
    return SettingsOf(kRandomBlobs).values[1];
}

// Draws (or, drawn again, erases) a slot's blob; the caller has set exclusive-or. A blob
// with no width or height stays active but shows nothing.
void DrawBlob(DcHandle dc, const NoteSlot& slot) {
    SelectObject(dc, slot.SlotObject());
    const int16_t width = slot.words[kWidth];
    const int16_t height = slot.words[kHeight];
    if (width > 0 && height > 0) {
        const int x = slot.words[kX];
        const int y = slot.words[kY];
        Ellipse(dc, x, y, x + width, y + height);
    }
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

// One growth step of a channel's blobs: each keeps its centre while its size changes.
void GrowChannel(DcHandle dc, int channel) {
    const int16_t sizeInc = SizeInc()[channel];
    const int16_t shift = GrowthCornerShift(sizeInc);
    for (NoteSlot& slot : SharedNoteSlots().slots[channel]) {
        if (!slot.IsActive()) {
            continue;
        }
        if (eraseToggle[channel] == 1) {
            DrawBlob(dc, slot);
        }
        slot.words[kWidth] = static_cast<int16_t>(slot.words[kWidth] + sizeInc);
        slot.words[kHeight] = static_cast<int16_t>(slot.words[kHeight] + sizeInc);
        slot.words[kX] = static_cast<int16_t>(slot.words[kX] + shift);
        slot.words[kY] = static_cast<int16_t>(slot.words[kY] + shift);
        DrawBlob(dc, slot);
    }
}

}  // namespace

int16_t* BlobsEraseToggles() {
    return eraseToggle;
}
int16_t* BlobsStepCounters() {
    return stepCounter;
}

}  // namespace sv

// The BLOBS_* entry points.
namespace sv::random_blobs {

void Init() {
    LoadGeneratorParams(kRandomBlobs);
    MakeGrowthRatesEven(SizeInc());
    SharedNoteSlots().ClearActive();
    LoadChannelColors();
    for (int i = 0; i < kChannels; ++i) {
        eraseToggle[i] = 1;
        stepCounter[i] = 0;
    }
    brushes.Create();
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
        StepKey(0x74, objectSize, -2, 0, 200),  // F5
        StepKey(0x75, objectSize, 2, 0, 200),   // F6
        StepKey(0x76, sizeInc, -2, -20, 20),    // F7
        StepKey(0x77, sizeInc, 2, -20, 20),     // F8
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
    const int objectSize = ObjectSize()[channel];
    // The random numbers are drawn in this order: width, height, x, y.
    const auto width = static_cast<int16_t>(velocity + ScaledRandom(25) + objectSize - 140);
    const auto height = static_cast<int16_t>(velocity + ScaledRandom(25) + objectSize - 140);
    const int halfWidth = area.width / 2;
    int x = ScaledRandom(halfWidth);
    if (note >= kMiddleNote) {
        x += halfWidth;
    }
    int y = ScaledRandom(area.height);
    // Keep a blob near the right or bottom edge inside by flipping it to the other side of
    // its random point.
    if (x + width > area.width) {
        x -= width;
    }
    if (y + height > area.height) {
        y -= height;
    }
    slot.words[NoteSlot::kActive] = 1;
    slot.words[kX] = static_cast<int16_t>(x);
    slot.words[kY] = static_cast<int16_t>(y);
    slot.words[kWidth] = width;
    slot.words[kHeight] = height;
    slot.SetSlotObject(brushes.ForChannel(channel));
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawBlob(dc, slot);
}

void NoteOff(int16_t dcWord, int16_t channel, int16_t note) {
    EndNoteObject(dcWord, channel, note, eraseToggle, DrawBlob);
}

void AllNotesOff(int16_t) {
    SharedNoteSlots().ClearActive();
}

void DeInit() {
    brushes.Delete();
}

}  // namespace sv::random_blobs

SV_GENERATOR_EXPORTS(BLOBS_, sv::random_blobs);
