// Live input latency: from a MIDI byte written into a named pipe to the note drawn into the
// window's framebuffer, through the raw stream input, the program's main loop, the player's
// MP_INPUTMSG (thru to the capturing device) and a generator, on Qt's offscreen platform.
//
//   live_input_bench [notes per generator]      (default 400; about a second per generator)
//
// Half a second after the show starts, a writer thread writes one 3-byte note message at a
// time, 2 to 3 ms apart (note-on, then its note-off, keys 36..95, channel 1), and stamps the
// moment before each write; the main
// loop stamps the moment each IdleStep that drew a note returns. The k-th drawn note is the
// k-th written one. Per generator and over all: p50, p95, p99, max and the notes over 3 ms;
// over all also for the notes whose way no machine stall overlapped (bench/StallProbe.h: a
// thread that wakes every millisecond notices when the machine ran none of the process for
// more than a millisecond).
// Goal: p99 <= 3 ms.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/AppState.h"
#include "app/LiveInput.h"
#include "app/MainWindow.h"
#include "app/Playback.h"
#include "app/Program.h"
#include "bench/StallProbe.h"
#include "platform/files/Profile.h"
#include "platform/midi/MidiOut.h"
#include "platform/qt/Gui.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5))];
}

void PrintFigures(const char* what, std::vector<double> ms, size_t written) {
    std::sort(ms.begin(), ms.end());
    const auto late = std::count_if(ms.begin(), ms.end(), [](double m) { return m > 3.0; });
    std::printf(
        "%-24s %5zu/%5zu notes  p50 %6.3f  p95 %6.3f  p99 %7.3f  max %7.3f ms  "
        "over 3 ms: %zu\n",
        what, ms.size(), written, Percentile(ms, 0.5), Percentile(ms, 0.95), Percentile(ms, 0.99),
        ms.empty() ? 0.0 : ms.back(), size_t(late));
    std::fflush(stdout);
}

fs::path PrepareSettings() {
    const fs::path root =
        fs::temp_directory_path() / ("sv_live_input_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "config" / "sonovis");
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", SV_BINARY_DIR);
    return root;
}

void DeliverStartMessages() {
    sv::Message message;
    while (sv::PeekMessage(&message)) {
        if (message.id != sv::UM_CONFIGURE && message.id != sv::WM_QUIT) {
            sv::DispatchMessage(message);
        }
    }
}

struct Latencies {
    std::vector<double> all;        // ms
    std::vector<double> unstalled;  // ms, the notes whose way no machine stall overlapped
};

// Plays `notes` messages into the pipe while the show runs generator `generator`; returns the
// latencies in milliseconds.
Latencies Run(sv::AppState& state, int writer, int16_t generator, int notes,
              sv::bench::StallProbe& probe) {
    state.currentGenerator = generator;
    state.liveOnly = true;
    sv::StartCurrentSong(state);
    MP_CHANNELMASK(0xFFFF);

    std::vector<Clock::time_point> writtenAt{size_t(notes)};
    std::vector<Clock::time_point> drawnAt;
    drawnAt.reserve(size_t(notes));
    std::atomic<bool> writing{true};
    std::thread keyboard([&] {
        // The show's start (binding the generator, clearing and presenting the whole screen)
        // is over before anyone plays.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int k = 0; k < notes; ++k) {
            const auto key = uint8_t(36 + (k / 2) % 60);
            const uint8_t bytes[3] = {uint8_t(k % 2 == 0 ? 0x90 : 0x80), key,
                                      uint8_t(k % 2 == 0 ? 100 : 0)};
            writtenAt[size_t(k)] = Clock::now();
            if (write(writer, bytes, sizeof bytes) != ssize_t(sizeof bytes)) {
                std::fprintf(stderr, "live_input_bench: writing into the pipe failed\n");
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + (k * 379) % 1000));
        }
        writing = false;
    });
    const Clock::time_point giveUp =
        Clock::now() + std::chrono::seconds(10) + std::chrono::milliseconds(3 * notes);
    bool quitting = false;
    sv::MainLoopOptions options;
    options.idleRate = 60;
    options.running = [] { return true; };
    options.step = [&](bool idleDue) {
        if (quitting) {
            return false;
        }
        const bool consumed = sv::IdleStep(state, idleDue);
        if (consumed) {
            drawnAt.push_back(Clock::now());
        }
        if ((!writing && drawnAt.size() >= size_t(notes)) || Clock::now() > giveUp) {
            quitting = true;
            sv::PostQuitMessage(0);
        }
        return consumed;
    };
    sv::RunMainLoop(options);
    keyboard.join();
    MP_CLOSE();
    state.playing = 0;

    Latencies latencies;
    for (size_t k = 0; k < std::min(drawnAt.size(), writtenAt.size()); ++k) {
        const double ms =
            std::chrono::duration<double, std::milli>(drawnAt[k] - writtenAt[k]).count();
        latencies.all.push_back(ms);
        if (!probe.Overlaps(writtenAt[k], drawnAt[k])) {
            latencies.unstalled.push_back(ms);
        }
    }
    return latencies;
}

}  // namespace

int main(int argc, char** argv) {
    const int notes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path root = PrepareSettings();
    sv::ReadInstallPath();
    if (!sv::StartGui(argc, argv)) {
        std::fprintf(stderr, "live_input_bench: cannot start Qt (QT_QPA_PLATFORM=offscreen?)\n");
        return 1;
    }
    sv::CapturingMidiDevice::Install();
    sv::SetScreenSizeForTesting(1920, 1080);
    sv::RegisterWindowClass(sv::kProgramTitle, sv::MainWindowProc);
    const sv::WindowHandle window = sv::CreateAppWindow(sv::kProgramTitle, sv::kProgramTitle);
    sv::ShowWindow(window, sv::SW_SHOWNORMAL);
    sv::AppState* state = sv::Program().appState;
    if (window == 0 || state == nullptr || state->generatorCount == 0) {
        std::fprintf(stderr, "live_input_bench: the image plug-ins could not be loaded from %s\n",
                     SV_BINARY_DIR);
        return 1;
    }
    DeliverStartMessages();
    state->port = 0;
    state->randomGenerator = 0;

    const std::string pipe = (root / "keyboard").string();
    if (mkfifo(pipe.c_str(), 0600) != 0) {
        std::fprintf(stderr, "live_input_bench: cannot make the named pipe %s\n", pipe.c_str());
        return 1;
    }
    sv::OpenLiveInputs(pipe, &sv::WakeMainLoop);
    const int writer = open(pipe.c_str(), O_WRONLY);
    if (writer < 0) {
        std::fprintf(stderr, "live_input_bench: cannot write into %s\n", pipe.c_str());
        return 1;
    }

    std::printf("byte written into the pipe -> note drawn, %d notes with each generator\n", notes);
    Latencies all;
    size_t written = 0;
    sv::bench::StallProbe probe;
    for (int16_t g = 0; g < state->generatorCount; ++g) {
        const Latencies latencies = Run(*state, writer, g, notes, probe);
        PrintFigures(state->generatorNames[g], latencies.all, size_t(notes));
        all.all.insert(all.all.end(), latencies.all.begin(), latencies.all.end());
        all.unstalled.insert(all.unstalled.end(), latencies.unstalled.begin(),
                             latencies.unstalled.end());
        written += size_t(notes);
    }
    PrintFigures("all generators", all.all, written);
    PrintFigures("  outside machine stalls", all.unstalled, written);
    std::sort(all.all.begin(), all.all.end());
    std::sort(all.unstalled.begin(), all.unstalled.end());
    const auto [stalls, stalled] = probe.Total();
    std::printf("machine stalls over 1 ms: %zu, %.0f ms in all\n", stalls,
                std::chrono::duration<double, std::milli>(stalled).count());
    std::printf("p99 %.3f ms, outside machine stalls %.3f ms (goal <= 3 ms)\n",
                Percentile(all.all, 0.99), Percentile(all.unstalled, 0.99));
    close(writer);
    sv::CloseLiveInputs();
    sv::SendMessage(window, sv::WM_CLOSE, 0, 0);
    sv::StopGui();
    fs::remove_all(root);
    return 0;
}
