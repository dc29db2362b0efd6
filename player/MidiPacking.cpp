/*
 * Builds every short message word the player sends or queues, moving channel 9 to 15 while drum
 * mapping is on.
 */
#include "player/MidiPacking.h"

#include "player/PlayerState.h"

namespace sv {

uint32_t PackMessage(uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2) {
    if (Player().mapDrums.load(std::memory_order_relaxed) != 0 && channel == 9) {
        channel = 15;
    }
    // Example: kind 0x90, channel 9 mapped to 15, key 60, velocity 100 packs to 0x643C9F.
    return static_cast<uint32_t>(kind | channel) | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
}

}  // namespace sv
