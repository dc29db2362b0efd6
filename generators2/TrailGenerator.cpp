#include "generators2/TrailGenerator.h"

#include "imagelib/ChannelColors.h"

namespace sv {

void TrailGenerator::Reset() {
    for (int16_t& toggle : eraseToggle) {
        toggle = 1;
    }
    slots.ClearActive();
    pens.AllSlotsEnded();
}

void TrailGenerator::Resize(int16_t width) {
    pens.Recreate(TrailPens::PenWidth(width), slots);
}

void TrailGenerator::Start(DcHandle dc, TrailSlot& slot, int channel, TrailPoint centre, int radius,
                           int16_t angle, TrailPoint start) {
    slot.active = 1;
    slot.centreX = centre.x;
    slot.centreY = centre.y;
    slot.radius = static_cast<uint8_t>(radius);
    slot.angle = angle;
    slot.pen = pens.Current(ChannelColorSlot()[channel]);
    StartTrail(slot, start);
    SetROP2(dc, R2_XORPEN);
    DrawTrail(dc, slot);
}

void TrailGenerator::NoteOff(DcHandle dc, int16_t channel, int16_t note) {
    const TrailSlot* const slot = slots.EndLiveSlot(channel, note);
    if (slot == nullptr) {
        return;
    }
    if (eraseToggle[channel] != 0) {
        SetROP2(dc, R2_XORPEN);
        DrawTrail(dc, *slot);
    }
    pens.SlotEnded(slot->pen);
}

void TrailGenerator::AllNotesOff() {
    slots.ClearActive();
    pens.AllSlotsEnded();
}

void TrailGenerator::DeInit() {
    pens.DeleteAll();
}

void TrailGenerator::End(TrailSlot& slot) {
    slot.active = 0;
    pens.SlotEnded(slot.pen);
}

}  // namespace sv
