// Fuzzes the parser of raw MIDI input: whatever bytes arrive, every message it gives is a
// whole channel message (status 0x80..0xEF, data bytes below 0x80, the second data byte 0 for
// the two-byte kinds), so nothing malformed reaches the player.
#include <cstddef>
#include <cstdint>

#include "platform/midi/MidiIn.h"

namespace {

bool IsWholeChannelMessage(uint32_t message) {
    const uint32_t status = message & 0xFF;
    const uint32_t first = message >> 8 & 0xFF;
    const uint32_t second = message >> 16 & 0xFF;
    if (status < 0x80 || status > 0xEF || first > 0x7F || second > 0x7F || message >> 24 != 0) {
        return false;
    }
    const uint32_t kind = status & 0xF0;
    const bool twoBytes = kind == 0xC0 || kind == 0xD0;
    return !twoBytes || second == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sv::MidiByteParser parser;
    for (size_t i = 0; i < size; ++i) {
        const uint32_t message = parser.Feed(data[i]);
        if (message != 0 && !IsWholeChannelMessage(message)) {
            __builtin_trap();
        }
    }
    return 0;
}
