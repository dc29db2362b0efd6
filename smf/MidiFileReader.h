// The Standard MIDI File reader: a callback-driven walk over a file's bytes.
//
// The reader keeps no picture of the song. `mfread` fetches every byte through `Mf_getc` and
// reports the header, each track boundary, channel message, meta event and system-exclusive
// message to whichever handlers the caller has set. The caller decides what to keep.
//
// Every deliverable that links this module (the player library and the program) has its own
// copy of the handler table and the reader state: the symbols are hidden, so one copy never
// sees the other's handlers.
//
// Single-threaded and not re-entrant: one `mfread` at a time per copy, handlers called on the
// caller's thread.
#pragma once

#include <cstdint>

namespace sv {

// ---- Handler table --------------------------------------------------------------------------
// Every entry starts empty; a caller fills the ones it wants before `mfread`. Entries stay set
// afterwards: nothing clears them. `data` points at the reader's message buffer (valid only
// during the call, never null) and `length` is its number of bytes.

// Next byte 0..255 of the input, or -1 at its end. Required.
extern int (*Mf_getc)();
// Called with the text of every error (see `mfread`).
extern void (*Mf_onerror)(const char* message);
extern void (*Mf_onheader)(int16_t format, int16_t tracks, int16_t division);
// After the length of each "MTrk" chunk has been read.
extern void (*Mf_ontrackbegin)();
// When the bytes of a track chunk are used up (not when an error ended the read).
extern void (*Mf_ontrackfinish)();

// Channel messages: channel is 0..15, data bytes are passed as fetched.
extern void (*Mf_onnoteoff)(int16_t channel, int16_t key, int16_t velocity);
// Velocity 0 is passed unchanged.
extern void (*Mf_onnoteon)(int16_t channel, int16_t key, int16_t velocity);
extern void (*Mf_onkeypressure)(int16_t channel, int16_t key, int16_t pressure);
extern void (*Mf_oncontroller)(int16_t channel, int16_t controller, int16_t value);
extern void (*Mf_onprogramchange)(int16_t channel, int16_t program);
extern void (*Mf_onchannelpressure)(int16_t channel, int16_t pressure);
// The two data bytes, not combined.
extern void (*Mf_onpitchwheel)(int16_t channel, int16_t first, int16_t second);

// An 0xF0 event: data starts with the byte 0xF0, followed by the stored bytes.
extern void (*Mf_onsysexmessage)(int16_t length, const uint8_t* data);
// An 0xF7 event: data holds the stored bytes.
extern void (*Mf_onescape)(int16_t length, const uint8_t* data);

// Meta events. Handlers that take fixed fields read them from the message; bytes that a
// short message lacks count as 0.
extern void (*Mf_onsequencenumber)(uint16_t number);                               // type 0x00
extern void (*Mf_ontextevent)(int16_t type, int16_t length, const uint8_t* data);  // 0x01..0x0F
extern void (*Mf_onendoftrack)();                                                  // type 0x2F
// (byte0 << 16) | (byte1 << 8) | byte2, microseconds per quarter note.
extern void (*Mf_ontempochange)(uint32_t tempo);  // type 0x51
// Each data byte as a signed 8-bit value.
extern void (*Mf_onsmpteoffset)(int16_t hours, int16_t minutes, int16_t seconds, int16_t frames,
                                int16_t fractions);  // type 0x54
extern void (*Mf_ontimesignature)(int16_t numerator, int16_t denominator, int16_t clocks,
                                  int16_t thirtySeconds);                              // type 0x58
extern void (*Mf_onkeysignature)(int16_t sharps, int16_t minor);                       // type 0x59
extern void (*Mf_onsequencerdata)(int16_t type, int16_t length, const uint8_t* data);  // 0x7F
extern void (*Mf_onothermeta)(int16_t type, int16_t length, const uint8_t* data);      // the rest

// ---- Reader state (readable by handlers while `mfread` runs) ----------------------------------

// Tick time of the event being reported: 0 at the start of each track, increased by every
// delta time of that track (wrapping in 32 bits).
extern int32_t Mf_tracktime;
// Bytes still to be read in the current chunk; every counted byte decreases it.
extern int32_t Mf_chunkleft;

// ---- Operations -------------------------------------------------------------------------------

// Reads one whole file through `Mf_getc` and reports it to the handlers. Problems are only
// reported through `Mf_onerror`, with these texts:
//   "mfread() called without setting Mf_getc"  nothing is read
//   "expecting MThd"   the file does not start with a header; the tracks are still tried
//   "expecting MTrk"   a chunk other than a track where a track is due; the read ends
//   "premature EOF"    the input ended inside a chunk; the read ends
//   "unexpected running status"   a data byte opens a track; the read ends
//   "unexpected byte: 0x%02x"     a byte that starts no event; the read ends
//   "malloc error!"    the message buffer could not grow; the read ends
// When an error ends the read inside a track, `Mf_ontrackfinish` is not called for it.
// The input ending at a chunk boundary or inside a chunk tag ends the read quietly.
//
// Long messages: the message buffer holds at most 32767 bytes, the most a 16-bit length can
// say. A longer meta, system-exclusive or escape message is still read whole from the file
// (so the rest of the track stays in step) but is reported cut to its first 32767 bytes.
void mfread();

// Seconds taken by `ticks` at the header's `division` and `tempo` (microseconds per quarter
// note). division > 0: ticks per quarter note; division < 0: time code, the negated upper
// byte is frames per second and the lower byte ticks per frame (tempo is ignored). A division
// that gives no clock (0, or time code with 0 ticks per frame) gives 0 seconds.
double mfseconds(uint32_t ticks, int16_t division, uint32_t tempo);

}  // namespace sv
