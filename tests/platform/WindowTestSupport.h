// Helpers for the window, main-loop and dialog tests: a window class that records its
// messages, the GUI on Qt's offscreen platform, and a watchdog for modal runs.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/Gui.h"
#include "platform/window/Window.h"

// Fontconfig, which Qt's fonts use, keeps its caches for the life of the process; under the
// leak checker they are not ours to report.
extern "C" __attribute__((visibility("default"), used)) inline const char*
__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace svtest {

// Every message that reached a window of the "Recorder" class, in order.
inline std::vector<sv::Message>& Received() {
    static std::vector<sv::Message> received;
    return received;
}

inline intptr_t RecorderProc(sv::WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    Received().push_back(sv::Message{window, message, wParam, lParam});
    return sv::DefWindowProc(window, message, wParam, lParam);
}

inline const char* RecorderClass() {
    static const bool registered = sv::RegisterWindowClass("Recorder", RecorderProc);
    (void)registered;
    return "Recorder";
}

inline std::vector<uint32_t> ReceivedIds(sv::WindowHandle window) {
    std::vector<uint32_t> ids;
    for (const sv::Message& message : Received()) {
        if (message.window == window) {
            ids.push_back(message.id);
        }
    }
    return ids;
}

// Takes out and dispatches everything waiting; returns the WM_QUIT exit code if one came.
inline std::optional<int> DispatchAll() {
    sv::Message message;
    while (sv::PeekMessage(&message)) {
        if (message.id == sv::WM_QUIT) {
            return static_cast<int>(message.wParam);
        }
        sv::DispatchMessage(message);
    }
    return std::nullopt;
}

// CPU time the process has used, in seconds (to tell sleeping from spinning).
inline double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Starts the GUI once per test program, on Qt's offscreen platform unless told otherwise.
inline void StartOffscreenGui() {
    if (sv::GuiRunning()) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "sv_platform_test";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(sv::StartGui(argc, argv));
}

// Aborts the test program when a modal run does not end in time: a stuck dialog must fail
// the test, not hang it.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(30))
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!condition_.wait_for(lock, limit, [this] { return disarmed_; })) {
                  std::fprintf(stderr, "watchdog: a modal run did not end in time\n");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            disarmed_ = true;
        }
        condition_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool disarmed_ = false;
    std::thread thread_;
};

}  // namespace svtest
