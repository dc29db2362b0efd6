// The inputs' reading thread: poll on the input's descriptors and on an event descriptor that
// Stop signals.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/midi/MidiInReader.h"

namespace sv {

PollThread::PollThread() = default;

PollThread::~PollThread() {
    Stop();
}

bool PollThread::Start(std::vector<int> fds,
                       std::function<bool(const std::vector<short>& revents)> ready) {
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        return false;
    }
    ready_ = std::move(ready);
    thread_ = std::thread([this, fds = std::move(fds)] { Loop(fds); });
    return true;
}

void PollThread::Stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // A failed write leaves nothing to do: the thread would never end; eventfd writes of
        // 1 only fail on overflow, which one write a lifetime cannot reach.
        [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0) {
        close(stopFd_);
        stopFd_ = -1;
    }
}

void PollThread::Loop(std::vector<int> fds) {
    std::vector<pollfd> polled;
    for (int fd : fds) {
        polled.push_back({fd, POLLIN, 0});
    }
    polled.push_back({stopFd_, POLLIN, 0});
    std::vector<short> revents(fds.size());
    for (;;) {
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (polled.back().revents != 0) {
            return;
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            revents[k] = polled[k].revents;
        }
        if (!ready_(revents)) {
            return;
        }
    }
}

}  // namespace sv
