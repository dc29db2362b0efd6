// The 16 solid brushes a generator fills its objects with: brush i has the colour of
// ChannelColors() entry i, so a channel's brush is picked through ChannelColorSlot() and
// re-assigning colours never creates or deletes a brush.
//
// The owning generator creates them in its Init and deletes them in its DeInit. An object on
// screen keeps the handle it was drawn with, so erasing it uses the same brush whatever the
// colour assignment has become since. User-interface thread only.
#pragma once

#include <array>

#include "imagelib/ChannelColors.h"
#include "platform/Types.h"

namespace sv {

class ChannelBrushes {
  public:
    // Creates brush i in ChannelColors() entry i, for i = 0..15. Brushes still held from an
    // earlier Create (an Init without DeInit) are deleted first, so nothing leaks.
    void Create();
    // Deletes the 16 brushes; the handles become 0. Harmless when none are held.
    void Delete();

    // The brush channel `channel` (0..15) fills new objects with now.
    GdiHandle ForChannel(int channel) const { return brushes_[ChannelColorSlot()[channel]]; }
    // Brush i is the one of ChannelColors() entry i; 0 while not held.
    const std::array<GdiHandle, kChannels>& Handles() const { return brushes_; }

  private:
    std::array<GdiHandle, kChannels> brushes_{};
};

}  // namespace sv
