// Channel colours: the colour of ColorPalette.h each channel is configured with in section
// "Colors" of image.ini, and the (possibly shuffled) mapping of channels to those colours.
//
// Generators that keep pens or brushes create one per entry of ChannelColors() and pick a
// channel's object through ChannelColorSlot(), so re-assigning colours never creates or
// deletes drawing objects. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>

#include "imagelib/ColorPalette.h"
#include "platform/draw/Gdi.h"

namespace sv {

// Entry n is the palette colour configured for channel n+1 (32-bit RGB, red in the low byte).
std::array<Colour, kChannels>& ChannelColors();
// Entry c (0..15) is the index into ChannelColors() that channel c draws with: the identity
// keeps every channel in its own colour, a permutation shuffles them.
std::array<int16_t, kChannels>& ChannelColorSlot();

// The colour channel `channel` (0..15) draws new objects in now.
inline Colour ChannelColour(int channel) {
    return ChannelColors()[ChannelColorSlot()[channel]];
}

// Every generator's Init: reads "channel1".."channel16" of section "Colors" (a value that is
// not a number or lies outside 0..20 gives the channel's default index), resets
// ChannelColorSlot() to the identity, reseeds the random numbers, and when "random"
// (default 1; a value that is not a number reads 0) is non-zero shuffles all channels.
void LoadChannelColors();

// Selector 0: a fresh random permutation for all 16 channels. Selector k in 1..16: channel k
// gets a random slot 0..15, which may equal another channel's. Other selectors change
// nothing.
void AssignChannelColors(int16_t selector);

// A random index 0..count−1 not yet marked in `used`, which it then marks (the entry holds
// its own index). With `resetFlag` set it first clears the flag and marks every entry free
// (−1). Returns −1 when every index is taken (or count is not positive). `used` has `count`
// entries and belongs to the caller, as does the flag.
int16_t PickUnused(int16_t& resetFlag, int16_t* used, int16_t count);

}  // namespace sv
