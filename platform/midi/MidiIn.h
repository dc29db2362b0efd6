// MIDI input: a keyboard or another program playing into the show.
//
// Inputs come from backends, chosen by name like the output backends: "alsa" (our sequencer
// client "SONOVIS" with a port "SONOVIS Input" that any other client may connect to, and that
// itself connects to one named source at start; nothing, quietly, when there is no sequencer)
// and "raw" (a MIDI byte stream read from a path: a /dev/snd/midiC*D* device or a named pipe).
//
// Each open input reads on a thread of its own, turns what it reads into packed channel
// messages (the layout of midiOutShortMsg: status in bits 0-7, data bytes in bits 8-15 and
// 16-23) and keeps them in a queue of its own, which the program's main thread empties with
// Take(): one producer, one consumer, no lock. After queueing what one read brought, the
// reader calls the input's wake function, so that a sleeping main loop looks at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace sv {

// Turns a MIDI byte stream into channel messages, as a MIDI cable carries them: running status
// (data bytes after a complete message repeat its status), system real-time bytes (0xF8-0xFF)
// anywhere, even inside a message, without disturbing it, system-exclusive messages skipped
// whole, system common messages skipped (they cancel running status). A note-on with velocity
// 0 stays a note-on with velocity 0, as a played file's does. Data bytes without a status are
// ignored.
class SV_PLATFORM_API MidiByteParser {
  public:
    // The packed channel message this byte completes, or 0.
    uint32_t Feed(uint8_t byte);

  private:
    uint8_t status_ = 0;  // the running status; 0 = none
    uint8_t firstData_ = 0;
    int dataSeen_ = 0;
    int dataWanted_ = 0;     // bytes of the message in progress still to come, 0 = none
    bool skipping_ = false;  // inside a system-exclusive or system common message
};

// One place an input can be connected to, for listings (the configuration dialog).
struct MidiInPortInfo {
    std::string backend;  // "alsa"
    std::string address;  // what the "midiin" setting takes, e.g. "20:0"
    std::string name;     // e.g. "USB Keyboard: USB Keyboard MIDI 1"
};

// Every backend name in table order: "alsa", "raw".
SV_PLATFORM_API std::vector<std::string> MidiInBackendNames();

// The sources the input backends can connect to now, backend by backend (the ALSA sequencer's
// readable ports other than our own, in client and port order). Empty without a sequencer.
SV_PLATFORM_API std::vector<MidiInPortInfo> ListMidiInPorts();

class MidiInReader;  // inside the platform layer: one backend's reading thread

// One open input.
class SV_PLATFORM_API MidiInput {
  public:
    static constexpr uint32_t kCapacity = 4096;  // a power of two; seconds of fast playing

    // Opens input `backend` ("alsa": `address` names a source to connect to at start, empty
    // for none; "raw": `address` is the path to read). On failure returns null with
    // `*problem` saying what failed and what to do, except that a missing ALSA sequencer
    // gives null with an empty problem (a machine without one is normal). A source that
    // cannot be connected to leaves the ALSA input open and says so in `*problem`.
    // `wake` runs on the reader's thread; it must be safe from any thread.
    static std::unique_ptr<MidiInput> Open(const std::string& backend, const std::string& address,
                                           std::function<void()> wake, std::string* problem);
    ~MidiInput();  // stops the reader; no wake runs after it returns
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // The oldest message read, or 0 when none waits. One consumer thread.
    uint32_t Take();
    // Messages dropped because the consumer fell kCapacity behind.
    uint32_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // Where it reads from, for messages: e.g. "ALSA sequencer port 128:0" or the path.
    const std::string& Description() const { return description_; }

    // Internal: the reader's side. Put queues one message; Wake tells the consumer.
    void Put(uint32_t message);
    void Wake();

  private:
    MidiInput() = default;

    std::vector<uint32_t> slots_;  // written by the reader before it publishes the position
    std::atomic<uint32_t> writePosition_{0};
    std::atomic<uint32_t> readPosition_{0};
    std::atomic<uint32_t> dropped_{0};
    std::function<void()> wake_;
    std::string description_;
    std::unique_ptr<MidiInReader> reader_;
};

}  // namespace sv
