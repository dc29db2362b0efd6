// The song scan: reads a MIDI file with the program's own copy of the reader to learn which
// channels play notes, the track name of each such channel and how long the song plays. Also
// the text form in which lengths are shown, and the `--scan` command line.
//
// Main thread only: the scan uses the reader's module-level handlers and its own module-level
// state, and leaves its handlers set in the program's reader copy.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sv {

inline constexpr int kTrackNameSize = 80;  // including the terminating zero
inline constexpr const char* kNoTrackName = "No track name";

// One per MIDI channel, indexed by channel 0..15.
struct TrackNameRecord {
    int16_t channel = -1;         // the record's own channel when the song plays notes on it
    char name[kTrackNameSize]{};  // the channel's track name, or "No track name"
};

struct ScanResult {
    std::array<TrackNameRecord, 16> records;
    int16_t length = 0;  // whole seconds
};

// Scans the file at `path`. Returns 0 when the file was read, whatever it held: the records
// and the length are filled (a file that is not MIDI, or has no notes, gives every record -1
// and length 0). Returns -1 when the file cannot be opened: every record is -1 and `length` is
// 0 but means nothing.
//
// A track name goes to the channel of the first note-on read after it (velocity 0 counts). The
// length is the tick of the latest sounding note-on of any track at the last tempo in reading
// order, truncated to whole seconds; 0 for time-code files or files without a header. Lengths
// beyond 32767 seconds are held at 32767, the largest the 16-bit field can say.
int16_t Scan(const std::string& path, ScanResult& result);

// "mm:ss" below an hour, "hh:mm:ss" from an hour on (each field as a 16-bit number).
std::string LengthText(int32_t seconds);

// The `--scan [--json] FILE...` command: for each file the scan's result, its length in
// seconds and as text, and the channels in use with their track names. With `json`, a JSON
// array of one object per file:
//   {"file", "result", "seconds", "length_text", "channels": [{"channel", "name"}...]}
// A file that cannot be opened has result -1, "seconds" and "length_text" null and no
// channels. Track names are raw bytes: valid UTF-8 passes, any other byte is taken as
// Latin-1. Returns the exit status: 0 when every file could be opened, else 1.
int RunScanCommand(const std::vector<std::string>& files, bool json, std::ostream& out);

}  // namespace sv
