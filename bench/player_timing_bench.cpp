// Playback timing on the real clock: how late each MP_EVENT callback sends its group
// (p50, p99, max against its whole-millisecond deadline), and the drift of the last group
// against the file's exact tempo map. Goals: p50 <= 0.15 ms, drift <= 2 ms.
//
//   player_timing_bench [seconds]
//
// The song is generated: 16 channels, a group of notes on every tick or two (about a
// millisecond apart) with tempo changes, played on the capturing device, which stamps every
// message with the steady clock. The main thread takes queued messages meanwhile, as the
// program does. The figures are the last lines of the output.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/Player.h"
#include "tests/smf/SmfBytes.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const int groupCount = int(seconds * 1000 / 1.4);
    std::vector<Group> groups;
    const fs::path path =
        fs::temp_directory_path() / ("sv_timing_bench_" + std::to_string(::getpid()) + ".mid");
    {
        const std::vector<uint8_t> song = GenerateSong(groupCount, groups);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    }

    // Exact time of each group from the tempo map, in integers (ticks x tempo) and as a
    // fraction; and what truncating every gap on its own would have given.
    std::vector<unsigned __int128> exactNumerator{0};  // milliseconds x kDivision x 1000
    std::vector<double> truncatedEach{0};
    for (size_t g = 1; g < groups.size(); ++g) {
        const uint32_t ticks = groups[g].tick - groups[g - 1].tick;
        const uint32_t tempo = TempoAtGroup(int(g - 1));
        exactNumerator.push_back(exactNumerator.back() + (unsigned __int128)ticks * tempo);
        truncatedEach.push_back(truncatedEach.back() +
                                std::floor(double(ticks) * tempo / (kDivision * 1000.0)));
    }

    sv::CapturingMidiDevice& capture = sv::CapturingMidiDevice::Install();
    if (MP_OPEN(0, 0, path.c_str()) != 0) {
        std::fprintf(stderr, "MP_OPEN failed\n");
        return 1;
    }
    capture.Clear();
    const int64_t start = sv::TimerNowMicros();
    MP_START();
    while (MP_GETMIDIMSG() != sv::kEndOfSongMessage) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    MP_CLOSE();
    fs::remove(path);

    std::vector<int64_t> sentAt;  // the first message of each group
    size_t group = 0;
    int inGroup = 0;
    for (const sv::CapturedMidi& call : capture.Calls()) {
        if (call.kind != sv::CapturedMidi::Kind::Short || group >= groups.size()) {
            continue;
        }
        if (inGroup == 0) {
            sentAt.push_back(call.timeMicros);
        }
        if (++inGroup == groups[group].messages) {
            ++group;
            inGroup = 0;
        }
    }
    if (sentAt.size() != groups.size()) {
        std::fprintf(stderr, "expected %zu groups, saw %zu\n", groups.size(), sentAt.size());
        return 1;
    }

    const uint64_t denominator = uint64_t(kDivision) * 1000;
    std::vector<double> lateMs;
    for (size_t g = 0; g < groups.size(); ++g) {
        const int64_t deadline = start + 100000 + int64_t(exactNumerator[g] / denominator) * 1000;
        lateMs.push_back((sentAt[g] - deadline) / 1000.0);
    }
    const double exactEndMs = double(exactNumerator.back()) / double(denominator);
    const double driftMs = (sentAt.back() - start - 100000) / 1000.0 - exactEndMs;
    const double truncationLossMs = exactEndMs - truncatedEach.back();

    std::printf("song: %zu groups of up to %d messages over %.1f s, 4 tempos\n", groups.size(),
                2 * kChannels, exactEndMs / 1000);
    std::printf("truncating every gap on its own would end %.1f ms (%.2f %%) early\n",
                truncationLossMs, 100 * truncationLossMs / exactEndMs);
    std::printf("lateness p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal p50 <= 0.15 ms)\n",
                Percentile(lateMs, 0.5), Percentile(lateMs, 0.99),
                *std::max_element(lateMs.begin(), lateMs.end()));
    std::printf("drift at the end %.3f ms (goal |drift| <= 2 ms)\n", driftMs);
    return 0;
}
