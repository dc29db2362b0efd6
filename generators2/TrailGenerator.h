// What Laser Spirals and The Rose share: a point per note that moves on around a centre and
// shows as a trail through its three latest positions. Each of the two keeps its own
// TrailGenerator (its slots, its 16 pens, its erase toggles); the curve itself is theirs.
// All drawing is exclusive-or, so drawing a trail again erases it. User-interface thread
// only.
#pragma once

#include <cstdint>

#include "generators2/TrailDrawing.h"
#include "generators2/TrailPens.h"
#include "imagelib/NoteSlot.h"
#include "platform/Types.h"
#include "platform/draw/Gdi.h"

namespace sv {

struct TrailGenerator {
    TrailSlotTable slots;
    TrailPens pens;
    // 1: only the moving trail shows and a note's end erases it; 0: the figure builds up and
    // stays. Not stored in image.ini.
    int16_t eraseToggle[16] = {};

    // Init's share: every erase toggle 1 and every slot free.
    void Reset();
    // DisplaySize's share: pens for an area `width` pixels wide. The first call creates
    // them; a later one replaces them, keeping old pens while live slots draw with them.
    void Resize(int16_t width);

    // NoteOn's end, for the slot slots.FreeSlot gave: the slot becomes live around `centre` with
    // `radius` (low 8 bits kept) and `angle`, in the pen of the channel's colour slot, its trail
    // all at `start`; the trail is drawn (a trail without length shows nothing).
    void Start(DcHandle dc, TrailSlot& slot, int channel, TrailPoint centre, int radius,
               int16_t angle, TrailPoint start);

    // One idle step: for channels 0..15 and notes 0..108 in order, every live slot's trail is
    // erased when its channel's toggle is on, then `advance`(channel, slot) moves it on and
    // returns true, after which the trail is drawn, or returns false, which ends the slot.
    template <class Advance>
    void Step(DcHandle dc, Advance&& advance) {
        SetROP2(dc, R2_XORPEN);
        for (int channel = 0; channel < kSlotChannels; ++channel) {
            const bool erase = eraseToggle[channel] != 0;
            for (TrailSlot& slot : slots.slots[channel]) {
                if (slot.active == 0) {
                    continue;
                }
                if (erase) {
                    DrawTrail(dc, slot);
                }
                if (advance(channel, slot)) {
                    DrawTrail(dc, slot);
                } else {
                    End(slot);
                }
            }
        }
    }

    // NoteOff: the slot ends and, when its channel's toggle is on, its trail is erased.
    void NoteOff(DcHandle dc, int16_t channel, int16_t note);
    // AllNotesOff: every slot ends; nothing is drawn.
    void AllNotesOff();
    // DeInit: every pen is deleted.
    void DeInit();

  private:
    void End(TrailSlot& slot);
};

}  // namespace sv
