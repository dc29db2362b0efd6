// The 16 pens of a trail generator (Laser Spirals, The Rose), pen i solid in ChannelColors()
// entry i, and the pens they replaced that live trails still draw with.
//
// A size change re-creates the pens for the new width while live slots still name the old
// ones. An old pen is deleted at once when no live slot uses it, else when the last slot that
// uses it ends (or AllNotesOff forgets every slot), so no trail is ever drawn or erased with a
// deleted pen, nor with another object that was later given the deleted pen's handle.
// User-interface thread only. Each generator keeps its own TrailPens for its own table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imagelib/NoteSlot.h"
#include "platform/Types.h"

namespace sv {

class TrailPens {
  public:
    // The width of the pens for a drawing area `areaWidth` pixels wide: trunc(width × 0.007),
    // the product in double precision (640 gives 4, 1920 gives 13).
    static int PenWidth(int16_t areaWidth);

    // Creates 16 new pens `width` wide; pens held until now are deleted, or kept while a live
    // slot of `slots` still uses them.
    void Recreate(int width, const TrailSlotTable& slots);
    // The current pen number `index` (0..15): a channel's pen is Current(ChannelColorSlot()).
    GdiHandle Current(int index) const { return current_[index]; }
    const std::array<GdiHandle, 16>& CurrentPens() const { return current_; }

    // A live slot that drew with `pen` has ended.
    void SlotEnded(GdiHandle pen) {
        if (!retired_.empty()) {
            ReleaseRetired(pen);
        }
    }
    // No slot is live any more (Init, AllNotesOff): every replaced pen goes.
    void AllSlotsEnded();
    // Deletes every pen (DeInit); Current() is 0 afterwards.
    void DeleteAll();

    // Replaced pens not yet deleted (tests).
    int RetiredCount() const { return static_cast<int>(retired_.size()); }

  private:
    struct Retired {
        GdiHandle pen;
        int users;  // live slots drawn with it
    };
    void ReleaseRetired(GdiHandle pen);

    std::array<GdiHandle, 16> current_{};
    std::vector<Retired> retired_;
};

}  // namespace sv
