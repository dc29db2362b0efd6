// Inside the platform layer: the reading side of a MIDI input, one backend per row of the
// input backend table, and the thread every reader runs its loop on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/midi/MidiIn.h"

namespace sv {

// A backend's open input. Destroying it stops its thread: no Put or Wake on the input runs
// after the destructor returns.
class MidiInReader {
  public:
    virtual ~MidiInReader() = default;
};

// A row of the input backend table. `open` starts reading from `address` into `input`; on
// failure it returns null and says why in `*problem` (empty: a quiet absence). It sets
// `*description` to where it reads from. `enumerate` lists what the backend can connect to
// now (empty when it connects to nothing or its service is absent).
struct MidiInBackend {
    std::string_view name;
    std::unique_ptr<MidiInReader> (*open)(const std::string& address, MidiInput& input,
                                          std::string* problem, std::string* description);
    std::vector<MidiInPortInfo> (*enumerate)();
};

// The rows, each defined next to its reader.
std::unique_ptr<MidiInReader> OpenAlsaInput(const std::string& address, MidiInput& input,
                                            std::string* problem, std::string* description);
std::vector<MidiInPortInfo> EnumerateAlsaInputPorts();
std::unique_ptr<MidiInReader> OpenRawInput(const std::string& address, MidiInput& input,
                                           std::string* problem, std::string* description);
std::vector<MidiInPortInfo> EnumerateNoInputPorts();

// A thread that waits on file descriptors and can be stopped from another thread. Run calls
// `ready` whenever one of `fds` can be read (with the poll results), until `ready` returns
// false or Stop is called.
class PollThread {
  public:
    PollThread();
    ~PollThread();  // Stop
    // Starts the loop; `fds` are polled for input. False when the stop signal cannot be made.
    bool Start(std::vector<int> fds, std::function<bool(const std::vector<short>& revents)> ready);
    // Returns after the loop has ended; calling it again does nothing.
    void Stop();

  private:
    void Loop(std::vector<int> fds);

    int stopFd_ = -1;
    std::function<bool(const std::vector<short>&)> ready_;
    std::thread thread_;
};

}  // namespace sv
