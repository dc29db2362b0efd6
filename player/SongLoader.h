// Opening and closing a song: the device, the reader's handlers and the event list.
// Main thread only.
#pragma once

#include <cstdint>

namespace sv {

// MP_OPEN: 0, or -1 (device), -2 (file), -3 (not a usable MIDI file).
int16_t OpenSong(uint16_t window, uint16_t port, const char* file);

// MP_OPENLIVE: 0, or -1 (device).
int16_t OpenLive(uint16_t window, uint16_t port);

// MP_CLOSE: the device's close result.
uint16_t CloseSong();

}  // namespace sv
