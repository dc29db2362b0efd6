// Playback timing on the real clock: every note event (note-on and note-off) of a MIDI file,
// played through MP_* on the capturing device (which stamps each message with the timer
// clock), against the instant the file's tempo map gives that event's own tick. The player
// plays the file's first event 100 ms after MP_START; that is the reference for the rest.
// Goals: |error| p50 <= 0.1 ms, |end drift| <= 0.5 ms.
//
//   player_timing_bench [FILE | seconds]
//
// Without a file, the song is generated (10 s unless given): 16 channels, a group of notes on
// every tick or two (about a millisecond apart) with tempo changes. The main thread takes
// queued messages meanwhile, as the program does. The figures are the last two lines:
//   |error| p50 X ms, p99 Y ms, max Z ms
//   end drift D ms            (the last event's signed error; late is positive)
// Exits non-zero when the file cannot be played.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/Player.h"
#include "smf/MidiFileReader.h"
#include "tests/smf/SmfBytes.h"

namespace {

namespace fs = std::filesystem;
using namespace sv;  // the reader's names

constexpr int kChannels = 16;
constexpr uint16_t kDivision = 480;
constexpr uint32_t kTempos[] = {500000, 420000, 610000, 550000};

struct Group {
    uint32_t tick;
    int messages;  // short messages the group sends
};

uint32_t TempoAtGroup(int g) {
    return kTempos[(g / 500) % 4];
}

// Gaps of 1 or 2 ticks; track 0 changes the tempo every 500 groups. Every channel stops its
// previous note and starts the next in each group.
std::vector<uint8_t> GenerateSong(int groupCount, std::vector<Group>& groups) {
    std::vector<uint32_t> ticks;
    uint32_t tick = 0;
    for (int g = 0; g < groupCount; ++g) {
        ticks.push_back(tick);
        tick += 1 + (g * 7 % 3 == 0);
    }
    groups.clear();
    for (int g = 0; g < groupCount; ++g) {
        groups.push_back({ticks[g], kChannels * (g == 0 ? 1 : 2)});
    }
    groups.push_back({tick, kChannels});  // the last note-offs

    std::vector<uint8_t> file = sv::test::Header(1, kChannels, kDivision);
    for (int channel = 0; channel < kChannels; ++channel) {
        std::vector<uint8_t> events;
        uint32_t last = 0;
        for (int g = 0; g <= groupCount; ++g) {
            const uint32_t t = groups[g].tick;
            sv::test::Append(events, sv::test::Vlq(t - last));
            last = t;
            if (g > 0) {
                events.insert(events.end(),
                              {uint8_t(0x80 | channel), uint8_t(40 + (g - 1) % 40), 0});
                if (g == groupCount) {
                    break;
                }
                sv::test::Append(events, sv::test::Vlq(0));
            }
            if (channel == 0 && g % 500 == 0) {
                const uint32_t tempo = TempoAtGroup(g);
                events.insert(events.end(), {0xFF, 0x51, 0x03, uint8_t(tempo >> 16),
                                             uint8_t(tempo >> 8), uint8_t(tempo), 0x00});
            }
            events.insert(events.end(), {uint8_t(0x90 | channel), uint8_t(40 + g % 40), 80});
        }
        sv::test::Append(file, sv::test::Track(events));
    }
    return file;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// What the bench needs of a file's contents, read with the program's reader.
struct SongMap {
    int16_t division = 0;
    std::map<int32_t, uint32_t> tempoAt;  // tick -> tempo from there (the last read wins)
    std::vector<int32_t> noteTicks;       // every note-on and note-off, sorted
    int32_t firstEventTick = INT32_MAX;   // the first event the player plays

    // Milliseconds from tick 0 to `tick` (120 bpm until the first tempo change).
    double Milliseconds(int32_t tick) const {
        double ms = 0;
        int32_t at = 0;
        uint32_t tempo = 500000;
        for (const auto& [changeTick, value] : tempoAt) {
            if (changeTick >= tick) {
                break;
            }
            ms += mfseconds(uint32_t(changeTick - at), division, tempo) * 1000;
            at = changeTick;
            tempo = value;
        }
        return ms + mfseconds(uint32_t(tick - at), division, tempo) * 1000;
    }
};

SongMap* reading = nullptr;
FILE* readFile = nullptr;

void SeenEvent() {
    reading->firstEventTick = std::min(reading->firstEventTick, Mf_tracktime);
}

void SeenNote() {
    reading->noteTicks.push_back(Mf_tracktime);
    SeenEvent();
}

std::optional<SongMap> ReadSongMap(const fs::path& path) {
    SongMap map;
    readFile = std::fopen(path.c_str(), "rb");
    if (readFile == nullptr) {
        return std::nullopt;
    }
    reading = &map;
    Mf_getc = [] { return std::getc(readFile); };
    Mf_onheader = [](int16_t, int16_t, int16_t division) { reading->division = division; };
    Mf_ontempochange = [](uint32_t tempo) {
        reading->tempoAt[Mf_tracktime] = tempo;
        SeenEvent();
    };
    Mf_onnoteon = [](int16_t, int16_t, int16_t) { SeenNote(); };
    Mf_onnoteoff = [](int16_t, int16_t, int16_t) { SeenNote(); };
    Mf_oncontroller = [](int16_t, int16_t, int16_t) { SeenEvent(); };
    Mf_onprogramchange = [](int16_t, int16_t) { SeenEvent(); };
    Mf_onpitchwheel = [](int16_t, int16_t, int16_t) { SeenEvent(); };
    Mf_onkeypressure = [](int16_t, int16_t, int16_t) { SeenEvent(); };
    Mf_onchannelpressure = [](int16_t, int16_t) { SeenEvent(); };
    mfread();
    std::fclose(readFile);
    reading = nullptr;
    std::sort(map.noteTicks.begin(), map.noteTicks.end());
    return map;
}

// Plays the file to its end on the capturing device; the instants (timer clock, microseconds)
// at which note messages went out, in order, and the timer clock at MP_START. Nothing when
// the player cannot open the file.
std::optional<std::vector<int64_t>> PlayNotes(const fs::path& path, int64_t* startMicros) {
    sv::CapturingMidiDevice& capture = sv::CapturingMidiDevice::Install();
    if (const int16_t result = MP_OPEN(0, 0, path.c_str()); result != 0) {
        std::fprintf(stderr, "player_timing_bench: MP_OPEN of %s failed with %d\n", path.c_str(),
                     result);
        return std::nullopt;
    }
    capture.Clear();
    *startMicros = sv::TimerNowMicros();
    MP_START();
    // Every millisecond the main thread takes all that waits, as the program's loop does.
    for (uint32_t message = 0; message != sv::kEndOfSongMessage;) {
        message = MP_GETMIDIMSG();
        if (message == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const uint32_t dropped = MP_DROPPEDCOUNT();
    MP_CLOSE();
    if (dropped != 0) {
        std::printf("the queue dropped %u messages\n", dropped);
    }
    std::vector<int64_t> sentAt;
    for (const sv::CapturedMidi& call : capture.Calls()) {
        const uint32_t kind = call.message & 0xF0;
        // Note messages of the song; the stop's all-notes-off are controllers.
        if (call.kind == sv::CapturedMidi::Kind::Short && (kind == 0x90 || kind == 0x80)) {
            sentAt.push_back(call.timeMicros);
        }
    }
    return sentAt;
}

// Writes the generated song to a temporary file; the caller removes it.
fs::path WriteGeneratedSong(double seconds) {
    std::vector<Group> groups;
    const fs::path path =
        fs::temp_directory_path() / ("sv_timing_bench_" + std::to_string(::getpid()) + ".mid");
    const std::vector<uint8_t> song = GenerateSong(int(seconds * 1000 / 1.4), groups);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string argument = argc > 1 ? argv[1] : "";
    const bool generated = argument.empty() || !fs::exists(argument);
    if (generated && !argument.empty() && std::atof(argument.c_str()) <= 0) {
        std::fprintf(stderr,
                     "player_timing_bench: %s is neither a file nor a number of seconds\n"
                     "usage: player_timing_bench [FILE | seconds]\n",
                     argument.c_str());
        return 2;
    }
    const fs::path path =
        generated ? WriteGeneratedSong(
                        argument.empty() ? 10.0 : std::max(1.0, std::atof(argument.c_str())))
                  : fs::path(argument);
    const std::optional<SongMap> map = ReadSongMap(path);
    int64_t start = 0;
    const std::optional<std::vector<int64_t>> sentAt = map ? PlayNotes(path, &start) : std::nullopt;
    if (generated) {
        fs::remove(path);
    }
    if (!map || !sentAt) {
        std::fprintf(stderr, "player_timing_bench: cannot play %s\n", path.c_str());
        return 1;
    }
    if (sentAt->size() != map->noteTicks.size() || sentAt->empty()) {
        std::fprintf(stderr,
                     "player_timing_bench: the file has %zu note events, the player sent %zu; "
                     "check that the file plays to its end\n",
                     map->noteTicks.size(), sentAt->size());
        return 1;
    }

    // The player plays the first event 100 ms after MP_START.
    const double originMs = start / 1000.0 + 100.0 - map->Milliseconds(map->firstEventTick);
    std::vector<double> errorMs;
    std::vector<double> absErrorMs;
    for (size_t i = 0; i < sentAt->size(); ++i) {
        const double exactMs = originMs + map->Milliseconds(map->noteTicks[i]);
        errorMs.push_back((*sentAt)[i] / 1000.0 - exactMs);
        absErrorMs.push_back(std::abs(errorMs.back()));
    }
    std::printf("%s: %zu note events over %.1f s\n", generated ? "generated song" : argv[1],
                errorMs.size(),
                map->Milliseconds(map->noteTicks.back()) / 1000.0 -
                    map->Milliseconds(map->firstEventTick) / 1000.0);
    std::printf("signed error p1 %.3f ms, p50 %.3f ms (positive = late)\n",
                Percentile(errorMs, 0.01), Percentile(errorMs, 0.5));
    std::printf("|error| p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", Percentile(absErrorMs, 0.5),
                Percentile(absErrorMs, 0.99),
                *std::max_element(absErrorMs.begin(), absErrorMs.end()));
    std::printf("end drift %.3f ms\n", errorMs.back());
    return 0;
}
