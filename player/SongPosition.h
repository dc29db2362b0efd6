// Moving the song position by seconds of playing time (MP_MOVE). Main thread only.
#pragma once

#include <cstdint>

namespace sv {

// Stops playback, then moves forward (seconds > 0) or back (seconds <= 0) in whole seconds
// measured at the tempo in force; tempo changes passed on the way become the tempo. Forward
// past the last event leaves no current event. Back from there starts at the last event.
// With no song it only stops.
void MoveBySeconds(int16_t seconds);

}  // namespace sv
