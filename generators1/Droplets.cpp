// "Droplets" (prefix "Drops_"): every note is an unfilled ring at a random place, notes below
// 60 in the left half of the drawing area and the others in the right half, like a drop
// falling into water. Its diameter follows the velocity and the channel's object size; its
// line is thicker on wider areas. While the note sounds the ring can widen or narrow around
// its centre every 101st idle step. Rings are drawn and erased with exclusive-or.
#include "generators1/Droplets.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

// NoteSlot words of a ring: the top-left corner of its bounding box and its diameter; the
// pen sits in the slot's object word.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kDiameter = 3;

constexpr int kLowestRightHalfNote = 60;

int16_t eraseToggle[kChannels];
int16_t stepCounter[kChannels];
GdiHandle pens[kChannels];
// Pens replaced by a DisplaySize while rings drawn with them were still live: such a ring
// must be erased with the pen it was drawn with, so the pen lives until the ring ends.
std::vector<GdiHandle> retiredPens;

ChannelValues& ObjectSize() {
    return SettingsOf(kDroplets).values[0];
}
ChannelValues& SizeInc() {
    return SettingsOf(kDroplets).values[1];
}

// Draws (or, drawn again, erases) a slot's ring; the caller has set exclusive-or. A ring of
// diameter 0 or less draws nothing but stays live.
void DrawRing(DcHandle dc, const NoteSlot& slot) {
    SelectObject(dc, slot.SlotObject());
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int16_t diameter = slot.words[kDiameter];
    if (diameter > 0) {
        const int x = slot.words[kX];
        const int y = slot.words[kY];
        Ellipse(dc, x, y, x + diameter, y + diameter);
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

// One growth step of a channel's rings: each keeps its centre while its diameter changes.
void GrowChannel(DcHandle dc, int channel) {
    const int16_t step = SizeInc()[channel];
    const int16_t shift = GrowthCornerShift(step);
    for (NoteSlot& slot : SharedNoteSlots().slots[channel]) {
        if (!slot.IsActive()) {
            continue;
        }
        if (eraseToggle[channel] == 1) {
            DrawRing(dc, slot);
        }
        slot.words[kDiameter] = static_cast<int16_t>(slot.words[kDiameter] + step);
        slot.words[kX] = static_cast<int16_t>(slot.words[kX] + shift);
        slot.words[kY] = static_cast<int16_t>(slot.words[kY] + shift);
        DrawRing(dc, slot);
    }
}

// Deletes every retired pen that no active ring uses any more.
void ReleaseUnusedRetiredPens() {
    if (retiredPens.empty()) {
        return;
    }
    std::vector<GdiHandle> stillUsed;
    for (const auto& channel : SharedNoteSlots().slots) {
        for (const NoteSlot& slot : channel) {
            if (!slot.IsActive()) {
                continue;
            }
            const GdiHandle pen = slot.SlotObject();
            if (std::find(retiredPens.begin(), retiredPens.end(), pen) != retiredPens.end() &&
                std::find(stillUsed.begin(), stillUsed.end(), pen) == stillUsed.end()) {
                stillUsed.push_back(pen);
            }
        }
    }
    for (GdiHandle pen : retiredPens) {
        if (std::find(stillUsed.begin(), stillUsed.end(), pen) == stillUsed.end()) {
            DeleteObject(pen);
        }
    }
    retiredPens = std::move(stillUsed);
}

void DeleteAllPens() {
    for (GdiHandle& pen : pens) {
        DeleteObject(pen);
        pen = 0;
    }
    for (GdiHandle pen : retiredPens) {
        DeleteObject(pen);
    }
    retiredPens.clear();
}

}  // namespace

int16_t* DropletsEraseToggles() {
    return eraseToggle;
}
int16_t* DropletsStepCounters() {
    return stepCounter;
}
const GdiHandle* DropletsPens() {
    return pens;
}
int DropletsRetiredPenCount() {
    return static_cast<int>(retiredPens.size());
}

}  // namespace sv

// The DROPS_* entry points.
namespace sv::droplets {

void Init() {
    LoadGeneratorParams(kDroplets);
    MakeGrowthRatesEven(SizeInc());
    for (int channel = 0; channel < kChannels; ++channel) {
        eraseToggle[channel] = 1;
        stepCounter[channel] = 0;
    }
    SharedNoteSlots().ClearActive();
    LoadChannelColors();
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

// The pens' width follows the area's width, so every size change makes new pens. Live rings
// keep the pen they were drawn with until they end (see retiredPens). Pens that already
// exist are replaced whatever the device context, so a repeated first call cannot leak them.
void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    for (GdiHandle& pen : pens) {
        if (pen != 0) {
            retiredPens.push_back(pen);
            pen = 0;
        }
    }
    ReleaseUnusedRetiredPens();
    // The product is taken in floating point and truncated: 640 gives 4, 800 gives 5.
    const int penWidth = static_cast<int>(width * 0.007);
    for (int i = 0; i < kChannels; ++i) {
        pens[i] = CreatePen(PS_SOLID, penWidth, ChannelColors()[i]);
    }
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
    const int16_t objectSize = ObjectSize()[channel];
    // Four random numbers in this order: diameter, the height used to keep the ring inside
    // the area, x, y.
    const auto diameter = static_cast<int16_t>(velocity + ScaledRandom(25) + objectSize - 140);
    const auto h = static_cast<int16_t>(velocity + ScaledRandom(25) + objectSize - 140);
    const auto halfWidth = static_cast<int16_t>(area.width / 2);
    auto x = static_cast<int16_t>(ScaledRandom(halfWidth));
    if (note >= kLowestRightHalfNote) {
        x = static_cast<int16_t>(x + halfWidth);
    }
    auto y = static_cast<int16_t>(ScaledRandom(area.height));
    if (x + diameter > area.width) {
        x = static_cast<int16_t>(x - diameter);
    }
    if (y + h > area.height) {
        y = static_cast<int16_t>(y - h);
    }
    slot.words[NoteSlot::kActive] = 1;
    slot.words[kX] = x;
    slot.words[kY] = y;
    slot.words[kDiameter] = diameter;
    slot.SetSlotObject(pens[ChannelColorSlot()[channel]]);
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawRing(dc, slot);
}

void NoteOff(int16_t dcWord, int16_t channel, int16_t note) {
    EndNoteObject(dcWord, channel, note, eraseToggle, DrawRing);
    ReleaseUnusedRetiredPens();
}

void AllNotesOff(int16_t) {
    SharedNoteSlots().ClearActive();
    ReleaseUnusedRetiredPens();
}

void DeInit() {
    DeleteAllPens();
}

}  // namespace sv::droplets

SV_GENERATOR_EXPORTS(DROPS_, sv::droplets);
