// MP_OPEN of generated files: how long reading a file into the merged event list takes, and
// how much memory the list takes per event. Three files:
//   - 16 tracks, 1,000,000 events, the tracks interleaved in time. Goal: at most 0.3 s.
//   - 65,535 tracks (the most a file can name), each a note-on at tick 0 and a note-off at
//     tick 1 (1 MB). Every track reaches back to the start of the song, so a merge that
//     looked for each track's place from the head of the list would take minutes. Goal: well
//     under a second.
//   - one track of 5,000,000 notes (10,000,000 events, 30 MB). Goal: at most 16 bytes per
//     event, counted as the growth of the peak resident set during MP_OPEN.
//
//   player_open_bench [repetitions] [tracks of the second file]
//
// The files are written to a temporary directory and removed afterwards. The device is the
// null MIDI device, so only the reading and the list are measured. The peak resident set is
// Linux's VmHWM, reset before each open through /proc/self/clear_refs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/midi/MidiOut.h"
#include "player/Player.h"
#include "tests/smf/SmfBytes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int kInterleavedTracks = 16;
constexpr int kEventsPerInterleavedTrack = 1000000 / kInterleavedTracks;
constexpr int kLongTrackNotes = 5000000;

// Format 1, 16 tracks each on its own channel; every track runs over the same time range
// (alternating note-on and note-off a few ticks apart), so merging really interleaves them.
void WriteInterleaved(std::ofstream& out) {
    Bytes file = sv::test::Header(1, kInterleavedTracks, 480);
    for (int track = 0; track < kInterleavedTracks; ++track) {
        Bytes events;
        for (int i = 0; i < kEventsPerInterleavedTrack; ++i) {
            const auto key = static_cast<uint8_t>(36 + (i / 2 + track) % 48);
            events.push_back(static_cast<uint8_t>(1 + (i + track) % 5));  // delta 1..5
            events.push_back(static_cast<uint8_t>((i % 2 == 0 ? 0x90 : 0x80) | track));
            events.push_back(key);
            events.push_back(i % 2 == 0 ? 90 : 0);
        }
        sv::test::Append(file, sv::test::Track(events));
    }
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Format 1, `tracks` tracks of one note each, all at the start of the song.
std::function<void(std::ofstream&)> ShortTracks(uint16_t tracks) {
    return [tracks](std::ofstream& out) {
        Bytes file = sv::test::Header(1, tracks, 480);
        for (uint32_t track = 0; track < tracks; ++track) {
            const auto channel = static_cast<uint8_t>(track % 16);
            const auto key = static_cast<uint8_t>(36 + track % 48);
            sv::test::Append(file, sv::test::Track({0, uint8_t(0x90 | channel), key, 90, 1,
                                                    uint8_t(0x80 | channel), key, 0}));
        }
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    };
}

// Format 0, one track of notes one tick apart, in running status (3 bytes an event); written
// piece by piece so that the generator's memory does not count.
void WriteLongTrack(std::ofstream& out) {
    const uint32_t trackBytes = 1 + 3 * 2 * kLongTrackNotes;
    Bytes head = sv::test::Header(0, 1, 480);
    sv::test::Append(head, {'M', 'T', 'r', 'k'});
    sv::test::Append(head, sv::test::BigEndian32(trackBytes));
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    Bytes piece;
    for (int note = 0; note < kLongTrackNotes; ++note) {
        const auto key = static_cast<uint8_t>(36 + note % 48);
        if (note == 0) {
            sv::test::Append(piece, {0, 0x90, key, 90});  // the status all others run on
        } else {
            sv::test::Append(piece, {1, key, 90});
        }
        sv::test::Append(piece, {1, key, 0});
        if (piece.size() >= 1 << 20 || note + 1 == kLongTrackNotes) {
            out.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));
            piece.clear();
        }
    }
}

// A "VmHWM:" or "VmRSS:" line of /proc/self/status, in bytes; -1 when it cannot be read.
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atoll(line.c_str() + std::char_traits<char>::length(field)) * 1024;
        }
    }
    return -1;
}

// Makes the peak resident set the current one (Linux 4.0 and later).
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

struct Measured {
    std::vector<double> openSeconds;
    std::vector<double> closeSeconds;
    double peakBytesPerEvent = -1;  // the largest over the repetitions
};

bool MeasureOpen(const fs::path& path, double events, int repetitions, Measured& measured) {
    for (int i = 0; i < repetitions; ++i) {
        const bool peakKnown = ResetPeak();
        const long long before = StatusBytes("VmRSS:");
        const auto start = Clock::now();
        const int16_t result = MP_OPEN(0, 0, path.c_str());
        const auto opened = Clock::now();
        const long long peak = StatusBytes("VmHWM:");
        MP_CLOSE();
        const auto closed = Clock::now();
        if (result != 0) {
            std::fprintf(stderr, "MP_OPEN of %s failed: %d\n", path.c_str(), result);
            return false;
        }
        measured.openSeconds.push_back(std::chrono::duration<double>(opened - start).count());
        measured.closeSeconds.push_back(std::chrono::duration<double>(closed - opened).count());
        if (peakKnown && before >= 0 && peak >= 0) {
            measured.peakBytesPerEvent =
                std::max(measured.peakBytesPerEvent, double(peak - before) / events);
        }
    }
    std::sort(measured.openSeconds.begin(), measured.openSeconds.end());
    std::sort(measured.closeSeconds.begin(), measured.closeSeconds.end());
    return true;
}

double Median(const std::vector<double>& sorted) {
    return sorted[sorted.size() / 2];
}

struct Case {
    std::string name;
    double events;
    std::function<void(std::ofstream&)> write;
    int repetitions;
    double goalSeconds;  // 0: none
    // The growth of the peak resident set says little about a small list, whose memory the
    // allocator may take from what earlier cases freed.
    bool reportMemory;
    double goalBytesPerEvent;  // 0: none
};

bool RunCase(const Case& c) {
    const fs::path path =
        fs::temp_directory_path() / ("sv_open_bench_" + std::to_string(::getpid()) + ".mid");
    {
        std::ofstream out(path, std::ios::binary);
        c.write(out);
    }
    Measured m;
    const bool ok = MeasureOpen(path, c.events, c.repetitions, m);
    fs::remove(path);
    if (!ok) {
        return false;
    }
    const double median = Median(m.openSeconds);
    std::printf("%s: %.0f events, %d repetitions\n", c.name.c_str(), c.events, c.repetitions);
    std::printf("  MP_OPEN: min %.3f s, median %.3f s, max %.3f s; %.2f million events/s",
                m.openSeconds.front(), median, m.openSeconds.back(), c.events / median / 1e6);
    if (c.goalSeconds > 0) {
        std::printf("; goal <= %.1f s: %s", c.goalSeconds,
                    median <= c.goalSeconds ? "met" : "NOT met");
    }
    std::printf("\n  MP_CLOSE (freeing the list): median %.3f s\n", Median(m.closeSeconds));
    if (!c.reportMemory) {
        return true;
    }
    if (m.peakBytesPerEvent < 0) {
        std::printf("  peak resident set: not measurable here\n");
    } else {
        std::printf("  peak resident set growth during MP_OPEN: %.1f bytes per event",
                    m.peakBytesPerEvent);
        if (c.goalBytesPerEvent > 0) {
            std::printf("; goal <= %.0f: %s", c.goalBytesPerEvent,
                        m.peakBytesPerEvent <= c.goalBytesPerEvent ? "met" : "NOT met");
        }
        std::printf("\n");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto shortTracks =
        static_cast<uint16_t>(argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 65535) : 65535);
    sv::InstallNullMidiDevice();
    const Case cases[] = {
        {"16 interleaved tracks", double(kInterleavedTracks) * kEventsPerInterleavedTrack,
         WriteInterleaved, repetitions, 0.3, true, 0},
        {std::to_string(shortTracks) + " tracks of one note", 2.0 * shortTracks,
         ShortTracks(shortTracks), repetitions, 1.0, false, 0},
        {"one track of 5,000,000 notes", 2.0 * kLongTrackNotes, WriteLongTrack,
         std::min(repetitions, 3), 0, true, 16},
    };
    for (const Case& c : cases) {
        if (!RunCase(c)) {
            return 1;
        }
    }
    return 0;
}
