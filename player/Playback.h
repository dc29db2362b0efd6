// Timer-driven playback: the chain of one-shot timers that walks the event list, sends each
// event and queues the notes the program draws.
#pragma once

#include <cstdint>

namespace sv {

// The timer callback (MP_EVENT). Sends every event of the current time, then arms one timer at
// the exact instant of the next event time (PlaybackSchedule); after the last event rewinds,
// stops and queues the end-of-song message. Wakes the program's main loop once for a group
// that queued notes. Runs on the timer service's thread; never allocates or waits.
void PlaybackTimerFired(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t param1,
                        uintptr_t param2);

// MP_START: plays the current event group 100 ms from now, with the song's running time
// counted afresh. With no current event it queues the end-of-song message instead.
void StartPlayback();

// MP_STOP: when it returns no callback of the chain runs or is pending (also when called from
// inside the callback at the end of a song). If playback was started it then silences every
// channel, resets the device and empties the queue.
void StopPlayback();

// MP_REWIND: StopPlayback, then the first event becomes current.
void RewindPlayback();

// All notes off and sustain pedal off on one channel (through the packing rule).
void SilenceChannel(uint8_t channel);

// Queues a message and wakes the program's main loop to take it.
void QueueMessage(uint32_t message);

}  // namespace sv
