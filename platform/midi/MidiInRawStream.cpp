// The "raw" MIDI input: a byte stream read from a path, a /dev/snd/midiC*D* device or a named
// pipe that another program writes into.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/midi/MidiInReader.h"

namespace sv {
namespace {

class RawStreamReader final : public MidiInReader {
  public:
    RawStreamReader(int fd, std::string path, MidiInput& input)
        : fd_(fd), path_(std::move(path)), input_(input) {}

    ~RawStreamReader() override {
        thread_.Stop();
        close(fd_);
    }

    bool Start() {
        return thread_.Start({fd_}, [this](const std::vector<short>&) { return ReadAvailable(); });
    }

  private:
    // Queues every message the bytes waiting now complete, then wakes the consumer once.
    // False ends the reading: the stream has ended or failed (said on standard error).
    bool ReadAvailable() {
        uint8_t buffer[512];
        const ssize_t count = read(fd_, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                return true;
            }
            std::cerr << "sonovis: reading the MIDI input " << path_
                      << " failed: " << std::strerror(errno)
                      << "; no more input is taken from it until the program starts again\n";
            return false;
        }
        if (count == 0) {
            std::cerr << "sonovis: the MIDI input " << path_
                      << " has ended; no more input is taken from it\n";
            return false;
        }
        bool queued = false;
        for (ssize_t k = 0; k < count; ++k) {
            if (const uint32_t message = parser_.Feed(buffer[k])) {
                input_.Put(message);
                queued = true;
            }
        }
        if (queued) {
            input_.Wake();
        }
        return true;
    }

    int fd_;
    std::string path_;
    MidiInput& input_;
    MidiByteParser parser_;
    PollThread thread_;
};

// A named pipe is opened for reading and writing: the pipe then never reports an end when its
// writers come and go, so a user can start and stop the program that writes into it. A device
// or a file is opened for reading.
int OpenStream(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return -1;
    }
    const int access = S_ISFIFO(info.st_mode) ? O_RDWR : O_RDONLY;
    return open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

std::unique_ptr<MidiInReader> OpenRawInput(const std::string& address, MidiInput& input,
                                           std::string* problem, std::string* description) {
    *description = address;
    if (address.empty()) {
        *problem = "no path was given for the MIDI input; name a MIDI device or a named pipe";
        return nullptr;
    }
    const int fd = OpenStream(address);
    if (fd < 0) {
        *problem = "cannot open the MIDI input " + address + ": " + std::strerror(errno) +
                   "; name a MIDI device (/dev/snd/midiC*D*) or a named pipe you can read";
        return nullptr;
    }
    auto reader = std::make_unique<RawStreamReader>(fd, address, input);
    if (!reader->Start()) {
        *problem = "cannot start reading the MIDI input " + address + ": " + std::strerror(errno);
        return nullptr;
    }
    return reader;
}

}  // namespace sv
