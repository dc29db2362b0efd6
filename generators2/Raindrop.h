// Rain's per-note objects: one Raindrop for every MIDI channel 0..15 and note 0..108.
#pragma once

#include <array>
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
};

struct RaindropTable {
    std::array<std::array<Raindrop, kSlotNotes>, kSlotChannels> drops{};

    // `channel` 0..15, `note` 0..108 (IsSlotIndex).
    Raindrop& At(int channel, int note) { return drops[channel][note]; }
    void ClearActive() {
        for (auto& channel : drops) {
            for (Raindrop& drop : channel) {
                drop.active = 0;
            }
        }
    }
};

}  // namespace sv
