/*
 * Scans a MIDI file by pointing the reader's callbacks at module-level handlers and letting mfread
 * pull the file's bytes through them, then prints the results as text or JSON. Scan resets the
 * shared state and sets the handlers before reading. The header handler records the division, and
 * a track-name event is held until the next note-on gives it to that channel's record. Note-ons
 * also raise the latest sounding tick, and the last tempo seen wins. After reading, the length
 * comes from that tick, the division and the tempo, and RunScanCommand scans each file in turn and
 * hands each result to the JSON or terminal printer.
 */
#include "app/SongScan.h"
#include "app/Utf8.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "smf/MidiFileReader.h"

namespace sv {
namespace {

// Microseconds per quarter note, used when the file sets no tempo: 60,000,000 / 500,000 = 120.
constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute

// The scan state while the reader runs.
FILE* scanFile = nullptr;
// Points at the caller's result only while mfread runs; it is null otherwise.
ScanResult* scanResult = nullptr;
// The last track name that no note-on has claimed yet; an empty text means there is none.
char pendingName[kTrackNameSize];
int32_t latestTime = 0;
uint32_t scanTempo = kDefaultTempo;
// Stays 0 when no header is read; a division of 0 or below gives a length of 0.
int16_t scanDivision = 0;

void SetRecord(TrackNameRecord& record, int16_t channel, const char* name) {
    record.channel = channel;
    std::snprintf(record.name, sizeof record.name, "%s", name);
}

int ScanGetc() {
    return std::getc(scanFile);
}

void ScanHeader(int16_t, int16_t, int16_t division) {
    scanDivision = division;
}

void ScanText(int16_t type, int16_t length, const uint8_t* data) {
    // Meta-event type 3 is the sequence or track name in the MIDI file standard; other texts are
    // ignored, and a later name replaces a pending one.
    if (type != 3) {
        return;
    }
    int n = 0;
    // Copies until the event's length, 79 bytes or a zero byte, whichever comes first.
    while (n < length && n < kTrackNameSize - 1 && data[n] != 0) {
        pendingName[n] = static_cast<char>(data[n]);
        ++n;
    }
    pendingName[n] = '\0';
}

void ScanNoteOn(int16_t channel, int16_t, int16_t velocity) {
    // The low four bits pick one of the 16 records, so any channel value stays in range.
    TrackNameRecord& record = scanResult->records[channel & 0x0F];
    // A pending name replaces the record's name even when an earlier note named it; without one, a
    // first note only marks the channel as playing and keeps the default name.
    if (pendingName[0] != '\0') {
        SetRecord(record, channel, pendingName);
    } else if (record.channel == -1) {
        record.channel = channel;
    }
    pendingName[0] = '\0';
    // Velocity 0 acts as a note-off, so such a note claims names but never lengthens the song.
    if (velocity > 0 && Mf_tracktime > latestTime) {
        latestTime = Mf_tracktime;
    }
}

void ScanTempo(uint32_t tempo) {
    scanTempo = tempo;
}

int16_t LengthInSeconds() {
    if (scanDivision <= 0) {
        return 0;
    }
    const double seconds = mfseconds(static_cast<uint32_t>(latestTime), scanDivision, scanTempo);
    // Clamped: 40000 seconds gives 32767 instead of wrapping.
    if (seconds >= std::numeric_limits<int16_t>::max()) {
        return std::numeric_limits<int16_t>::max();
    }
    return static_cast<int16_t>(seconds);
}

// ---- JSON text ---------------------------------------------------------------------------------

// A JSON string literal of raw bytes: valid UTF-8 is kept, every other byte of 0x80 and above
// is read as Latin-1 (the usual encoding of track names in MIDI files), control bytes are
// escaped.
std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = s[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const size_t n = Utf8SequenceLength(s + i, size - i); n > 0) {
            out.append(bytes, i, n);
            i += n - 1;
        } else {
            // For example, 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));  // U+0080..U+00FF in UTF-8
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out + "\"";
}

void PrintJson(const std::string& file, int16_t result, const ScanResult& scan, std::ostream& out) {
    out << "  {\"file\": " << JsonString(file) << ", \"result\": " << result;
    if (result != 0) {
        out << ", \"seconds\": null, \"length_text\": null, \"channels\": []}";
        return;
    }
    out << ", \"seconds\": " << scan.length << ", \"length_text\": \"" << LengthText(scan.length)
        << "\", \"channels\": [";
    const char* separator = "";
    for (const TrackNameRecord& record : scan.records) {
        if (record.channel >= 0) {
            out << separator << "{\"channel\": " << record.channel
                << ", \"name\": " << JsonString(record.name) << "}";
            separator = ", ";
        }
    }
    out << "]}";
}

// Text for a terminal: a track name or path from a file may hold escape sequences, bell or
// line breaks that would change the user's terminal or fake output lines. Control characters
// (C0, DEL and the C1 range, also when written as UTF-8) and bytes that are not valid UTF-8
// are shown as \xNN; a backslash is doubled so the escapes stay unambiguous.
std::string TerminalText(const std::string& bytes) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    const auto escape = [&out](unsigned char c) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02x", c);
        out += text;
    };
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = s[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const size_t n = Utf8SequenceLength(s + i, size - i);
                   n > 0 && !(c == 0xC2 && s[i + 1] < 0xA0)) {  // U+0080..U+009F are C1
            out.append(bytes, i, n);
            i += n - 1;
        } else {
            // Reached for a stray byte, or for a 0xC2 lead whose second byte is below 0xA0 (a C1
            // control); the continuation byte that follows is no valid start, so it is escaped on
            // the next pass, and C2 9B prints as \xc2\x9b.
            escape(c);
        }
    }
    return out;
}

void PrintText(const std::string& file, int16_t result, const ScanResult& scan, std::ostream& out) {
    out << TerminalText(file) << "\n";
    if (result != 0) {
        out << "  result " << result << ": the file cannot be opened\n";
        return;
    }
    out << "  result " << result << ", length " << scan.length << " s (" << LengthText(scan.length)
        << ")\n";
    for (const TrackNameRecord& record : scan.records) {
        if (record.channel >= 0) {
            out << "  channel " << record.channel << ": " << TerminalText(record.name) << "\n";
        }
    }
}

}  // namespace

int16_t Scan(const std::string& path, ScanResult& result) {
    // State is reset before opening, so a file that cannot be opened still leaves every record at
    // -1 and the length at 0.
    result = ScanResult{};
    for (TrackNameRecord& record : result.records) {
        SetRecord(record, -1, kNoTrackName);
    }
    latestTime = 0;
    pendingName[0] = '\0';
    scanTempo = kDefaultTempo;
    scanDivision = 0;

    scanFile = std::fopen(path.c_str(), "rb");
    if (scanFile == nullptr) {
        return -1;
    }
    scanResult = &result;
    Mf_getc = ScanGetc;
    Mf_onerror = nullptr;  // the scan uses whatever was read up to an error
    Mf_onheader = ScanHeader;
    Mf_ontextevent = ScanText;
    Mf_onnoteon = ScanNoteOn;
    Mf_ontempochange = ScanTempo;
    mfread();
    std::fclose(scanFile);
    scanFile = nullptr;
    // The handlers stay set; only the file and the result pointer are cleared.
    scanResult = nullptr;

    result.length = LengthInSeconds();
    return 0;
}

std::string LengthText(int32_t seconds) {
    char text[32];
    const auto hours = static_cast<int16_t>(seconds / 3600);
    const auto minutes = static_cast<int16_t>((seconds / 60) % 60);
    const auto rest = static_cast<int16_t>(seconds % 60);
    if (seconds >= 3600) {
        // 3725 seconds gives 01:02:05; 125 gives 02:05.
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int16_t>(seconds / 60), rest);
    }
    return text;
}

int RunScanCommand(const std::vector<std::string>& files, bool json, std::ostream& out) {
    int status = 0;
    if (json) {
        out << "[\n";
    }
    for (size_t i = 0; i < files.size(); ++i) {
        ScanResult scan;
        const int16_t result = Scan(files[i], scan);
        if (result != 0) {
            status = 1;
        }
        if (json) {
            PrintJson(files[i], result, scan, out);
            // A comma follows every object but the last, as a JSON array needs.
            out << (i + 1 < files.size() ? ",\n" : "\n");
        } else {
            PrintText(files[i], result, scan, out);
        }
    }
    if (json) {
        out << "]\n";
    }
    return status;
}

}  // namespace sv
