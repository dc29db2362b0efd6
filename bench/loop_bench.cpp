// The live show loop under load: the program's main loop, the player's queue, a generator
// drawing into the window's framebuffer and the presenter, on Qt's offscreen platform, with
// the player on the real timer clock and the capturing MIDI device.
//
//   loop_bench [seconds per generator]      (default 4; the whole run stays under 2 minutes)
//
// 1. FUNK.MID (from the build's bin/) played with every generator: for each note, the time
//    from the player queueing it (the capture's stamp of the message, sent right before it is
//    queued) to the end of the generator's drawing of it (IdleStep returning). p50, p99, max
//    and the queue's drops. Goal: p99 <= 2 ms with every generator.
// 2. Generated songs of N note-ons a second (and as many note-offs), one group a millisecond,
//    each played for 3 s with the first generator while the window presents at the display's
//    rate (60 Hz): a rate is sustained when the queue drops nothing and the loop keeps up,
//    the median note drawn within a frame (16.7 ms) of being queued (a loop that falls behind
//    builds a backlog of seconds; single late notes are the machine's pauses). Goal: 30,000
//    note-ons a second. The last line is "zero drops up to N note-ons/s", the highest rate
//    sustained before the first that is not.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/MainWindow.h"
#include "app/Playback.h"
#include "app/Program.h"
#include "bench/StallProbe.h"
#include "platform/files/Profile.h"
#include "platform/midi/MidiOut.h"
#include "platform/qt/Gui.h"
#include "platform/time/Timer.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"
#include "player/Player.h"
#include "tests/smf/SmfBytes.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kRateSeconds = 3.0;

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5))];
}

// The timer clock counts steady-clock microseconds.
sv::bench::StallProbe::Clock::time_point SteadyPoint(int64_t micros) {
    return sv::bench::StallProbe::Clock::time_point(std::chrono::microseconds(micros));
}

struct Figures {
    std::vector<double> latencyMs;    // sorted
    std::vector<double> unstalledMs;  // sorted: the notes whose way no machine stall overlapped
    uint32_t dropped = 0;
    size_t queued = 0;

    double Percentile(double p) const { return ::Percentile(latencyMs, p); }
    double Max() const { return latencyMs.empty() ? 0 : latencyMs.back(); }
};

// A settings directory of our own whose install path is the build's bin/ (the plug-ins).
fs::path PrepareSettings() {
    const fs::path root =
        fs::temp_directory_path() / ("sv_loop_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "config" / "sonovis");
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", SV_BINARY_DIR);
    return root;
}

// Delivers the window messages of the start (paints), but not the request for the
// configuration dialog: the bench chooses song and generator itself.
void DeliverStartMessages() {
    sv::Message message;
    while (sv::PeekMessage(&message)) {
        if (message.id != sv::UM_CONFIGURE && message.id != sv::WM_QUIT) {
            sv::DispatchMessage(message);
        }
    }
}

// Plays `song` with catalogue entry `generator` in the real main loop for `seconds`.
Figures Play(sv::AppState& state, const std::string& song, int16_t generator, double seconds,
             sv::bench::StallProbe& probe) {
    sv::CapturingMidiDevice& capture = sv::CapturingMidiDevice::Install();
    state.songs[0] = song;
    state.songCount = 1;
    state.currentSong = 0;
    state.currentGenerator = generator;
    state.randomGenerator = 0;
    state.port = 0;
    const uint32_t droppedBefore = MP_DROPPEDCOUNT();
    capture.Clear();
    sv::StartCurrentSong(state);
    MP_CHANNELMASK(0xFFFF);

    std::vector<int64_t> drawnAt;
    drawnAt.reserve(1 << 20);
    const int64_t end = sv::TimerNowMicros() + int64_t(seconds * 1e6);
    bool quitting = false;
    sv::MainLoopOptions options;
    options.idleRate = 60;
    options.running = [] { return true; };
    options.step = [&](bool idleDue) {
        if (quitting) {
            return false;
        }
        if (sv::TimerNowMicros() >= end) {
            quitting = true;
            sv::PostQuitMessage(0);
            return false;
        }
        const bool consumed = sv::IdleStep(state, idleDue);
        if (consumed) {
            drawnAt.push_back(sv::TimerNowMicros());
        }
        return consumed;
    };
    MP_SETWAKEUP(&sv::WakeMainLoop);
    sv::RunMainLoop(options);
    MP_SETWAKEUP(nullptr);
    MP_STOP();

    Figures figures;
    figures.dropped = MP_DROPPEDCOUNT() - droppedBefore;
    std::vector<int64_t> queuedAt;
    for (const sv::CapturedMidi& call : capture.Calls()) {
        const uint32_t kind = call.message & 0xF0;
        if (call.kind == sv::CapturedMidi::Kind::Short && (kind == 0x90 || kind == 0x80)) {
            queuedAt.push_back(call.timeMicros);
        }
    }
    figures.queued = queuedAt.size();
    // With a drop the k-th drawn note is no longer the k-th queued one.
    if (figures.dropped == 0) {
        for (size_t k = 0; k < std::min(drawnAt.size(), queuedAt.size()); ++k) {
            const double ms = double(drawnAt[k] - queuedAt[k]) / 1000.0;
            figures.latencyMs.push_back(ms);
            if (!probe.Overlaps(SteadyPoint(queuedAt[k]), SteadyPoint(drawnAt[k]))) {
                figures.unstalledMs.push_back(ms);
            }
        }
    }
    std::sort(figures.latencyMs.begin(), figures.latencyMs.end());
    std::sort(figures.unstalledMs.begin(), figures.unstalledMs.end());
    return figures;
}

// A song of `noteOnsPerSecond` note-ons a second: a group every millisecond (500 ticks a
// quarter at 120 bpm) that stops the previous group's notes and starts as many new ones, spread
// over 16 channels and the keys 36..95.
fs::path WriteRateSong(const fs::path& directory, int noteOnsPerSecond, double seconds) {
    const int perGroup = std::max(1, noteOnsPerSecond / 1000);
    const int groups = int(seconds * 1000);
    sv::test::Bytes events;
    int next = 0;
    std::vector<std::pair<uint8_t, uint8_t>> sounding;
    for (int g = 0; g < groups; ++g) {
        uint32_t delta = g == 0 ? 0 : 1;
        for (const auto& [channel, key] : sounding) {
            sv::test::Append(events, sv::test::Vlq(delta));
            events.insert(events.end(), {uint8_t(0x80 | channel), key, 0});
            delta = 0;
        }
        sounding.clear();
        for (int n = 0; n < perGroup; ++n, ++next) {
            const auto channel = uint8_t(next % 16);
            const auto key = uint8_t(36 + (next / 16) % 60);
            sv::test::Append(events, sv::test::Vlq(delta));
            events.insert(events.end(), {uint8_t(0x90 | channel), key, 90});
            sounding.emplace_back(channel, key);
            delta = 0;
        }
    }
    sv::test::Bytes file = sv::test::Header(0, 1, 500);
    sv::test::Append(file, sv::test::Track(events));
    const fs::path path = directory / ("rate_" + std::to_string(noteOnsPerSecond) + ".mid");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

void PrintFigures(const char* what, const Figures& f) {
    std::printf(
        "%-24s %7zu notes  p50 %6.3f ms  p99 %7.3f ms  max %7.3f ms  drops %u"
        "  | outside stalls %7zu notes  p99 %6.3f ms\n",
        what, f.latencyMs.size(), f.Percentile(0.5), f.Percentile(0.99), f.Max(), f.dropped,
        f.unstalledMs.size(), Percentile(f.unstalledMs, 0.99));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 4.0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path root = PrepareSettings();
    const std::string funk = std::string(SV_BINARY_DIR) + "/FUNK.MID";
    if (!fs::exists(funk)) {
        std::fprintf(stderr, "loop_bench: %s is missing; build the data target first\n",
                     funk.c_str());
        return 1;
    }
    sv::ReadInstallPath();
    if (!sv::StartGui(argc, argv)) {
        std::fprintf(stderr, "loop_bench: cannot start Qt (QT_QPA_PLATFORM=offscreen?)\n");
        return 1;
    }
    sv::SetScreenSizeForTesting(1920, 1080);
    sv::RegisterWindowClass(sv::kProgramTitle, sv::MainWindowProc);
    const sv::WindowHandle window = sv::CreateAppWindow(sv::kProgramTitle, sv::kProgramTitle);
    sv::ShowWindow(window, sv::SW_SHOWNORMAL);
    sv::AppState* state = sv::Program().appState;
    if (window == 0 || state == nullptr || state->generatorCount == 0) {
        std::fprintf(stderr, "loop_bench: the image plug-ins could not be loaded from %s\n",
                     SV_BINARY_DIR);
        return 1;
    }
    DeliverStartMessages();

    std::printf("FUNK.MID, %.1f s with each generator: queued -> drawn\n", seconds);
    sv::bench::StallProbe probe;
    double worstP99 = 0;
    double worstUnstalledP99 = 0;
    std::vector<double> all;
    std::vector<double> unstalled;
    for (int16_t g = 0; g < state->generatorCount; ++g) {
        const Figures f = Play(*state, funk, g, seconds, probe);
        PrintFigures(state->generatorNames[g], f);
        worstP99 = std::max(worstP99, f.Percentile(0.99));
        worstUnstalledP99 = std::max(worstUnstalledP99, Percentile(f.unstalledMs, 0.99));
        all.insert(all.end(), f.latencyMs.begin(), f.latencyMs.end());
        unstalled.insert(unstalled.end(), f.unstalledMs.begin(), f.unstalledMs.end());
    }
    std::sort(all.begin(), all.end());
    std::sort(unstalled.begin(), unstalled.end());
    const auto [stalls, stalled] = probe.Total();
    std::printf("machine stalls over 1 ms: %zu, %.0f ms in all\n", stalls,
                std::chrono::duration<double, std::milli>(stalled).count());
    std::printf(
        "FUNK.MID, all generators: %zu notes p99 %.3f ms; outside machine stalls %zu notes "
        "p99 %.3f ms\n",
        all.size(), Percentile(all, 0.99), unstalled.size(), Percentile(unstalled, 0.99));
    std::printf("FUNK.MID worst p99 %.3f ms, outside machine stalls %.3f ms (goal <= 2 ms)\n",
                worstP99, worstUnstalledP99);

    std::printf("note rates with %s, %.0f s each, presenting at 60 Hz\n", state->generatorNames[0],
                kRateSeconds);
    int sustained = 0;
    for (int rate : {1000, 4000, 8000, 16000, 30000, 45000, 60000, 90000, 120000, 180000}) {
        const fs::path song = WriteRateSong(root, rate, kRateSeconds + 1);
        const Figures f = Play(*state, song.string(), 0, kRateSeconds, probe);
        const std::string what = std::to_string(rate) + " note-ons/s";
        PrintFigures(what.c_str(), f);
        if (f.dropped != 0 || f.latencyMs.empty() || f.Percentile(0.5) > kFrameMs) {
            break;
        }
        sustained = rate;
    }
    sv::SendMessage(window, sv::WM_CLOSE, 0, 0);
    sv::StopGui();
    fs::remove_all(root);
    std::printf("zero drops up to %d note-ons/s\n", sustained);
    return 0;
}
