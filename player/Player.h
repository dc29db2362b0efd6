// libsv_play.so: plays one Standard MIDI File at a time on one MIDI output device, on a chain
// of one-shot timers, and queues every played note for the program to draw.
//
// One player per process; all state is the library's own. Every export except MP_EVENT is
// called from the program's main thread. MP_EVENT runs on the timer service's thread and
// shares with the main thread only the message queue (one producer, one consumer) and single
// words (position, tempo, the per-channel settings the live controls write).
//
// States: Closed (no song, no device) -> MP_OPEN -> Stopped -> MP_START -> Playing; MP_STOP,
// MP_REWIND and MP_MOVE go back to Stopped, MP_CLOSE to Closed. The end of the song rewinds to
// the start, stops and queues the end-of-song message.
#pragma once

#include <cstdint>

#include "platform/Export.h"

namespace sv {
// Queued when a song ends or MP_START finds nothing to play; its kind 0x1 is never a MIDI
// status.
inline constexpr uint32_t kEndOfSongMessage = 0x10;
}  // namespace sv

// ---- Song and position
// ---------------------------------------------------------------------------

// Opens MIDI output device `port` (0xFFFF: the mapper) and reads the song at `file` (read only
// during the call) into memory. Closes a song that was open first. Returns 0 on success, -1
// when the device cannot be opened, -2 when the file cannot be opened, -3 when the file is not
// a usable MIDI file (a reader error, no events, more events than MP_SETMAXEVENTS allows, or
// not enough memory for them); after a failure the player is Closed.
// The file is read twice: once to count its events (MP_LASTEVENTCOUNT), so that a song over
// the limit is refused before memory is taken for it, then to load them. A file that cannot
// be read twice (a pipe) gives -3. Opening takes time in proportion to the number of events
// (times the logarithm of the number of tracks); the list takes 8 bytes per event.
// The first successful device open of the library's life unmutes every channel and resets its
// controllers and volume; later opens do not. Volume (80), octave and program are reset for
// every song; mute, tempo, note mask, drum mapping and the event limit carry over.
SV_EXPORT int16_t MP_OPEN(uint16_t window, uint16_t port, const char* file);

// The most events a song may have: from the next MP_OPEN, a file with more is refused with -3
// before its events are stored. 50,000,000 (400 MB of list) until this is called; 0 refuses
// every song.
SV_EXPORT void MP_SETMAXEVENTS(uint32_t limit);

// The number of events (channel messages and tempo changes) the last MP_OPEN found in its
// file, also when it refused the file for having more than the limit: compared with the limit
// it tells the program why a file was refused. 0 when that open did not get to read a file
// (or before any open); UINT32_MAX stands for that many or more.
SV_EXPORT uint32_t MP_LASTEVENTCOUNT();

// Stops, frees the song, closes the device; returns the device's close result (0 = success,
// non-zero also when no device was open).
SV_EXPORT uint16_t MP_CLOSE();

// Plays from the current event, the first group 100 ms from now. Does nothing while playing;
// with no song or past the end it queues the end-of-song message instead.
SV_EXPORT void MP_START();

// Stops playback: when it returns no timer callback runs or is pending, every channel is
// silenced, the device is reset and the queue is empty. The position stays.
SV_EXPORT void MP_STOP();

// MP_STOP, then back to the first event.
SV_EXPORT void MP_REWIND();

// Stops, then moves by whole seconds of playing time: forward to the first event at least
// `seconds` ahead (none: past the end, and MP_START will end the song), back (zero or
// negative) to the first event at least that far behind (or the first event). Tempo changes
// passed on the way take effect. Playback stays stopped. With no song it does nothing.
SV_EXPORT void MP_MOVE(int16_t seconds);

// Does nothing.
SV_EXPORT void MP_SKIP(int16_t first, int16_t second);

// Beats per minute of the current tempo, truncated; held at 32767 for tempos too fast for 16
// bits.
SV_EXPORT int16_t MP_GETTEMPO();

// Sets the tempo from beats per minute, from the next gap playback times; the song's next
// tempo change replaces it. A value of 0 or below names no tempo and is ignored.
SV_EXPORT void MP_SETTEMPO(int16_t bpm);

// ---- Live controls and the message queue ------------------------------------------------------
// Channels are 0..15; a call with another channel does nothing (and returns an error where it
// has a result).

// Only channels whose bit is set copy their notes into the queue. Returns `mask`.
SV_EXPORT uint16_t MP_CHANNELMASK(uint16_t mask);

// Unmutes a muted channel (nothing is sent), or mutes it: all notes off and sustain off on the
// channel, then a device reset. A muted channel sends nothing but still feeds the queue.
SV_EXPORT void MP_TOGGLEMUTE(int16_t channel);

// Shifts the channel by octaves from its next note-on; at most +24 semitones, no lower limit.
SV_EXPORT void MP_CHANGEOCTAVE(int16_t channel, int16_t octaves);

// Volume += delta, held within 0..127, sent at once as controller 7. Returns the send result.
SV_EXPORT uint16_t MP_CHANGEVOLUME(int16_t channel, int16_t delta);

// Program += delta, held within 0..127, sent at once. The start value is the channel's last
// program change in the file. Returns the send result.
SV_EXPORT uint16_t MP_CHANGEPROGRAM(int16_t channel, int16_t delta);

// Nonzero: everything built for channel 9 goes to channel 15 (sent and queued). Returns `flag`.
SV_EXPORT int16_t MP_MAPDRUMS(int16_t flag);

// Queues a message (dropped, and counted by MP_DROPPEDCOUNT, when 65,536 are waiting). Only
// while no song plays: the queue has one producer at a time.
SV_EXPORT void MP_PUTMIDIMSG(uint32_t message);

// The oldest queued message, or 0 when none waits. Main thread only.
SV_EXPORT uint32_t MP_GETMIDIMSG();

// How many messages (played notes, the end-of-song message, MP_PUTMIDIMSG's) the queue has
// dropped for being full since the library was loaded; wraps at 2^32. Any thread.
SV_EXPORT uint32_t MP_DROPPEDCOUNT();

// ---- Live input -------------------------------------------------------------------------------

// Opens MIDI output device `port` (0xFFFF: the mapper) without a song, for a show of live input
// alone. Closes a song that was open first. Returns 0, or -1 when the device cannot be opened
// (the player is then Closed). Volume (80), octave and program are reset as for a song, and
// the volume is sent on every channel; mute, note mask and drum mapping carry over. While the
// player is open this way MP_START, MP_MOVE and MP_REWIND do nothing (there is nothing to play
// and nothing ends); MP_CLOSE or MP_OPEN ends it. Main thread.
SV_EXPORT int16_t MP_OPENLIVE(uint16_t window, uint16_t port);

// Plays one channel message from a live input (a keyboard), packed as MidiMessage values are,
// through the open device with the channel's live controls applied as to a played event: a
// muted channel sends nothing, a note takes the channel's transposition (an octave change
// starts with the channel's next note-on; a note-off releases the key its note-on sounded),
// and the drum mapping moves channel 9. A volume or program change from the input becomes
// the channel's volume or program, so the volume and program keys carry on from it.
// Returns the message to draw, packed as a played note is queued (transposed key, mapped
// channel), for a note-on or note-off on a channel of the note mask; 0 for anything else.
// Works with a song open or with MP_OPENLIVE; with no device open it only returns the
// message. Main thread: the program takes input from its own queue and merges it there.
SV_EXPORT uint32_t MP_INPUTMSG(uint32_t message);

// ---- Waking the owner ------------------------------------------------------------------------

// The function the player calls, on its timer thread, each time it has queued messages (once
// for a group of notes sent together, and for the end-of-song message), so that a sleeping
// consumer looks at the queue at once. nullptr (the load-time state): nobody is woken. The
// function must be safe to call from any thread and must not call back into the player.
using MpWakeFunction = void (*)();
SV_EXPORT void MP_SETWAKEUP(MpWakeFunction wake);

// ---- Timer callback ----------------------------------------------------------------------------

// The playback timer's callback; its arguments are ignored. Exported for symmetry with the
// timer interface; the program never calls it.
SV_EXPORT void MP_EVENT(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t param1,
                        uintptr_t param2);
