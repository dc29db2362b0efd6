// The first of the two passes over a song file: how many events its list will need, found
// before any memory is taken for them. Main thread only.
#pragma once

#include <cstdint>

namespace sv {

// Reads the whole input through `nextByte` (as Mf_getc) and counts the events the loader
// stores: channel messages and tempo changes (up to a reader error, which the loading pass
// meets again). Nothing is sent, stored or changed: system-exclusive messages, the header and
// the first tempo are ignored. Leaves the reader's handlers set to the counting ones; the
// loader sets its own before it reads again.
uint64_t CountSongEvents(int (*nextByte)());

}  // namespace sv
