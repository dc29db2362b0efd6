// Rain's per-note objects: one Raindrop for every MIDI channel 0..15 and note 0..108.
#pragma once

#include <cstdint>

#include "imagelib/NoteSlot.h"
#include "platform/Types.h"

namespace sv {

// A filled circle in the square from (x, y) to (x + diameter, y + diameter).
struct Raindrop {
    uint8_t active = 0;  // 0 = free, 1 = live
    int16_t x = 0;       // left edge of the bounding square
    int16_t y = 0;       // top edge
    int16_t diameter = 0;
    GdiHandle brush = 0;  // the brush the drop was started with (one of Rain's 16)

    bool IsActive() const { return active != 0; }
    void MarkFree() { active = 0; }
};

using RaindropTable = SlotTable<Raindrop>;

}  // namespace sv
