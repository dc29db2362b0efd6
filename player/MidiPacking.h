// Packing of the short MIDI messages the player builds: every played event, every live-control
// message, the silencing messages and the end-of-song message go through it.
#pragma once

#include <cstdint>

namespace sv {

// (kind | channel) | data1 << 8 | data2 << 16, with channel 9 sent as channel 15 while drum
// mapping is on. Safe on any thread.
uint32_t PackMessage(uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2);

}  // namespace sv
