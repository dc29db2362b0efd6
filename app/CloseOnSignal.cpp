#include "app/CloseOnSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/window/Window.h"

namespace sv {
namespace {

constexpr char kSignalByte = 'S';
constexpr char kStopByte = 'Q';
constexpr int kSignals[] = {SIGINT, SIGTERM};

// The handler touches nothing but this lock-free atomic and the pipe it names.
std::atomic<int> wakeFd{-1};
// Set by the watcher.
std::atomic<bool> signalReceived{false};

// What the watcher and the user-interface thread share.
struct Target {
    std::mutex mutex;
    WindowHandle window = 0;
    bool closePending = false;  // a signal came while no window was named
};

Target& CloseTarget() {
    static Target target;
    return target;
}

extern "C" void OnCloseSignal(int) {
    const int savedErrno = errno;
    const int fd = wakeFd.load();
    if (fd >= 0) {
        // A full pipe already holds a wake-up: losing this byte loses nothing.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &kSignalByte, 1);
    }
    errno = savedErrno;
}

void PostCloseOrRemember() {
    signalReceived.store(true);
    Target& target = CloseTarget();
    std::lock_guard lock(target.mutex);
    if (target.window != 0) {
        PostMessage(target.window, WM_CLOSE, 0, 0);
    } else {
        target.closePending = true;
    }
}

void Watch(int readFd) {
    for (;;) {
        char byte = 0;
        ssize_t n = ::read(readFd, &byte, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || byte == kStopByte) {
            return;
        }
        PostCloseOrRemember();
    }
}

struct Installed {
    int pipe[2] = {-1, -1};
    std::thread watcher;
    struct sigaction previous[std::size(kSignals)] = {};
};

Installed* installed = nullptr;

}  // namespace

CloseOnSignal::CloseOnSignal() {
    if (installed != nullptr) {
        return;
    }
    auto* state = new Installed();
    if (::pipe2(state->pipe, O_CLOEXEC) != 0) {
        delete state;
        return;
    }
    installed = state;
    active_ = true;
    signalReceived.store(false);
    // Non-blocking for the handler only: it must never wait on a full pipe.
    ::fcntl(state->pipe[1], F_SETFL, O_NONBLOCK);
    wakeFd.store(state->pipe[1]);
    state->watcher = std::thread(Watch, state->pipe[0]);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &state->previous[i]);
        if (state->previous[i].sa_handler == SIG_IGN) {
            continue;  // started in the background by a shell: an interrupt is not for us
        }
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND: the second signal of a kind takes its default action and ends the
        // process even when the close does not come through.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

CloseOnSignal::~CloseOnSignal() {
    Installed* state = installed;
    if (!active_ || state == nullptr) {
        return;
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &state->previous[i], nullptr);
    }
    wakeFd.store(-1);
    // Blocking write: the stop byte must reach the watcher even behind signal bytes.
    ::fcntl(state->pipe[1], F_SETFL, 0);
    [[maybe_unused]] ssize_t ignored = ::write(state->pipe[1], &kStopByte, 1);
    state->watcher.join();
    ::close(state->pipe[0]);
    ::close(state->pipe[1]);
    installed = nullptr;
    delete state;
    // A signal that found no window is not for a window of a later show.
    Target& target = CloseTarget();
    std::lock_guard lock(target.mutex);
    target.closePending = false;
}

bool CloseSignalReceived() {
    return signalReceived.load();
}

void SetWindowClosedBySignal(WindowHandle window) {
    Target& target = CloseTarget();
    std::lock_guard lock(target.mutex);
    target.window = window;
    if (window != 0 && target.closePending) {
        target.closePending = false;
        PostMessage(window, WM_CLOSE, 0, 0);
    }
}

}  // namespace sv
