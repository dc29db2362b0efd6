// "Light Rays" (prefix "Rays_"): every note is a fan of thin rays from the middle of the
// drawing area to a random point on one of its edges, like a searchlight. Even channels aim
// at the bottom edge (notes below 60) or the top edge, odd channels at the left edge (below
// 60) or the right edge. Every idle step sweeps the aim point along its edge, turning back at
// the ends. Fans are drawn and erased with exclusive-or.
#include "generators1/LightRays.h"

#include <cstdint>

#include "generators1/Generators1.h"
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

// NoteSlot words of a fan; the pen sits in the slot's object word.
constexpr int kX = 1;           // aim point
constexpr int kY = 2;           //
constexpr int kAlongX = 5;      // 1: the aim point moves along x (top or bottom edge)
constexpr int kDirection = 6;   // +1 or −1
constexpr int kSideCount = 8;   // ray pairs beside the centre ray
constexpr int kRaySpacing = 4;  // pixels between the ends of neighbouring rays
constexpr int kLowestHighNote = 60;

int16_t eraseToggle[kChannels];
GdiHandle pens[kChannels];
int16_t centreX;
int16_t centreY;

ChannelValues& Sweep() {
    return SettingsOf(kLightRays).values[0];
}
ChannelValues& Rays() {
    return SettingsOf(kLightRays).values[1];
}

void Ray(DcHandle dc, int x, int y) {
    MoveTo(dc, centreX, centreY);
    LineTo(dc, x, y);
}

// Draws (or, drawn again, erases) a slot's fan from the current centre; the caller has set
// exclusive-or. Each ray is a line of its own.
void DrawFan(DcHandle dc, const NoteSlot& slot) {
    SelectObject(dc, slot.SlotObject());
    const int x = slot.words[kX];
    const int y = slot.words[kY];
    const bool alongX = slot.words[kAlongX] == 1;
    Ray(dc, x, y);
    for (int i = 1; i <= slot.words[kSideCount]; ++i) {
        const int e = kRaySpacing * i;
        if (alongX) {
            Ray(dc, x + e, y);
            Ray(dc, x - e, y);
        } else {
            Ray(dc, x, y + e);
            Ray(dc, x, y - e);
        }
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

// Moves one coordinate of the aim point by the sweep, turning back once it has reached or
// passed either end of its edge (so it may overshoot by up to sweep − 1 pixels).
void SweepAlong(int16_t& position, int16_t& direction, int16_t extent, int16_t sweep) {
    if (position >= extent || position <= 0) {
        direction = static_cast<int16_t>(-direction);
    }
    position = static_cast<int16_t>(position + direction * sweep);
}

}  // namespace

int16_t* RaysEraseToggles() {
    return eraseToggle;
}
const GdiHandle* RaysPens() {
    return pens;
}

}  // namespace sv

// The RAYS_* entry points.
namespace sv::light_rays {

void Init() {
    LoadGeneratorParams(kLightRays);
    for (int16_t& toggle : eraseToggle) {
        toggle = 1;
    }
    SharedNoteSlots().ClearActive();
    LoadChannelColors();
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

// The pens do not depend on the size, so later size changes (device context 0) keep them;
// live fans are then drawn from the new centre. A repeated call with a device context keeps
// the pens it already has rather than leaking them.
void DisplaySize(int16_t width, int16_t height, int16_t dc) {
    Area() = {width, height};
    centreX = static_cast<int16_t>(width / 2);
    centreY = static_cast<int16_t>(height / 2);
    if (dc == 0) {
        return;
    }
    for (int i = 0; i < kChannels; ++i) {
        if (pens[i] == 0) {
            pens[i] = CreatePen(PS_SOLID, 1, ChannelColors()[i]);
        }
    }
}

int16_t Key(int16_t argument) {
    int16_t* sweep = Sweep().data();
    int16_t* rays = Rays().data();
    const KeyEntry keys[] = {
        ToggleKey(0x71, eraseToggle),     // F2
        StepKey(0x72, sweep, -1, 0, 30),  // F3
        StepKey(0x73, sweep, 1, 0, 30),   // F4
        StepKey(0x74, rays, -1, 1, 30),   // F5
        StepKey(0x75, rays, 1, 1, 30),    // F6
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    const DrawingArea& area = Area();
    const ChannelValues& sweep = Sweep();
    NoteSlotTable& slots = SharedNoteSlots();
    for (int channel = 0; channel < kChannels; ++channel) {
        // A fan that does not sweep is neither erased nor redrawn.
        if (sweep[channel] == 0) {
            continue;
        }
        for (NoteSlot& slot : slots.slots[channel]) {
            if (!slot.IsActive()) {
                continue;
            }
            if (eraseToggle[channel] == 1) {
                DrawFan(dc, slot);
            }
            if (slot.words[kAlongX] == 1) {
                SweepAlong(slot.words[kX], slot.words[kDirection], area.width, sweep[channel]);
            } else {
                SweepAlong(slot.words[kY], slot.words[kDirection], area.height, sweep[channel]);
            }
            DrawFan(dc, slot);
        }
    }
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t note, int16_t) {
    NoteSlot* const freeSlot = SharedNoteSlots().FreeSlot(channel, note);
    if (freeSlot == nullptr) {
        return;
    }
    NoteSlot& slot = *freeSlot;
    const DrawingArea& area = Area();
    const bool high = note >= kLowestHighNote;
    if (channel % 2 == 0) {
        // Along the bottom edge (low notes) or the top edge, moving right.
        slot.words[kX] = static_cast<int16_t>(ScaledRandom(area.width));
        slot.words[kAlongX] = 1;
        slot.words[kDirection] = 1;
        slot.words[kY] = high ? int16_t{0} : static_cast<int16_t>(area.height - 1);
    } else {
        // Along the left edge (low notes) or the right edge, moving up.
        slot.words[kY] = static_cast<int16_t>(ScaledRandom(area.height));
        slot.words[kAlongX] = 0;
        slot.words[kDirection] = -1;
        slot.words[kX] = high ? static_cast<int16_t>(area.width - 1) : int16_t{0};
    }
    slot.words[NoteSlot::kActive] = 1;
    slot.words[kSideCount] = static_cast<int16_t>(Rays()[channel] / 2);
    slot.SetSlotObject(pens[ChannelColorSlot()[channel]]);
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    DrawFan(dc, slot);
}

void NoteOff(int16_t dcWord, int16_t channel, int16_t note) {
    EndNoteObject(dcWord, channel, note, eraseToggle, DrawFan);
}

void AllNotesOff(int16_t) {
    SharedNoteSlots().ClearActive();
}

void DeInit() {
    for (GdiHandle& pen : pens) {
        DeleteObject(pen);
        pen = 0;
    }
}

}  // namespace sv::light_rays

SV_GENERATOR_EXPORTS(RAYS_, sv::light_rays);
