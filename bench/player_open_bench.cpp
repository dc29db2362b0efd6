// MP_OPEN of a generated 16-track file with 1,000,000 events: how long reading the file into
// the merged event list takes, and events per second. Goal: at most 0.3 s.
//
//   player_open_bench [repetitions]
//
// The file is written to a temporary directory and removed afterwards. The device is the null
// MIDI device, so only the reading and the list are measured.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/midi/MidiOut.h"
#include "player/Player.h"
#include "tests/smf/SmfBytes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTracks = 16;
constexpr int kEventsPerTrack = 1000000 / kTracks;

// Format 1, 16 tracks each on its own channel; every track runs over the same time range
// (alternating note-on and note-off a few ticks apart), so merging really interleaves them.
std::vector<uint8_t> GenerateSong() {
    std::vector<uint8_t> file = sv::test::Header(1, kTracks, 480);
    for (int track = 0; track < kTracks; ++track) {
        std::vector<uint8_t> events;
        for (int i = 0; i < kEventsPerTrack; ++i) {
            const auto key = static_cast<uint8_t>(36 + (i / 2 + track) % 48);
            events.push_back(static_cast<uint8_t>(1 + (i + track) % 5));  // delta 1..5
            events.push_back(static_cast<uint8_t>((i % 2 == 0 ? 0x90 : 0x80) | track));
            events.push_back(key);
            events.push_back(i % 2 == 0 ? 90 : 0);
        }
        sv::test::Append(file, sv::test::Track(events));
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path path =
        fs::temp_directory_path() / ("sv_open_bench_" + std::to_string(::getpid()) + ".mid");
    {
        const std::vector<uint8_t> song = GenerateSong();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    }
    sv::InstallNullMidiDevice();

    std::vector<double> openSeconds;
    std::vector<double> closeSeconds;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        const int16_t result = MP_OPEN(0, 0, path.c_str());
        const auto opened = Clock::now();
        MP_CLOSE();
        const auto closed = Clock::now();
        if (result != 0) {
            std::fprintf(stderr, "MP_OPEN failed: %d\n", result);
            return 1;
        }
        openSeconds.push_back(std::chrono::duration<double>(opened - start).count());
        closeSeconds.push_back(std::chrono::duration<double>(closed - opened).count());
    }
    fs::remove(path);

    std::sort(openSeconds.begin(), openSeconds.end());
    std::sort(closeSeconds.begin(), closeSeconds.end());
    const double median = openSeconds[openSeconds.size() / 2];
    const double events = double(kTracks) * kEventsPerTrack;
    std::printf("file: %d tracks, %.0f events, %d repetitions\n", kTracks, events, repetitions);
    std::printf("MP_CLOSE (freeing the list): median %.3f s\n",
                closeSeconds[closeSeconds.size() / 2]);
    std::printf("MP_OPEN: min %.3f s, median %.3f s, max %.3f s\n", openSeconds.front(), median,
                openSeconds.back());
    std::printf("MP_OPEN: %.2f million events per second (median); goal <= 0.3 s: %s\n",
                events / median / 1e6, median <= 0.3 ? "met" : "NOT met");
    return 0;
}
