// An open MIDI input: its queue between the reader's thread and the program's main thread, and
// the input backend table.
#include "platform/midi/MidiIn.h"

#include "platform/midi/MidiInReader.h"

namespace sv {
namespace {

constexpr MidiInBackend kInputBackends[] = {
    {"alsa", OpenAlsaInput, EnumerateAlsaInputPorts},
    {"raw", OpenRawInput, EnumerateNoInputPorts},
};

const MidiInBackend* FindInputBackend(const std::string& name) {
    for (const MidiInBackend& backend : kInputBackends) {
        if (backend.name == name) {
            return &backend;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<MidiInPortInfo> EnumerateNoInputPorts() {
    return {};
}

std::vector<std::string> MidiInBackendNames() {
    std::vector<std::string> names;
    for (const MidiInBackend& backend : kInputBackends) {
        names.emplace_back(backend.name);
    }
    return names;
}

std::vector<MidiInPortInfo> ListMidiInPorts() {
    std::vector<MidiInPortInfo> ports;
    for (const MidiInBackend& backend : kInputBackends) {
        for (MidiInPortInfo& port : backend.enumerate()) {
            ports.push_back(std::move(port));
        }
    }
    return ports;
}

std::unique_ptr<MidiInput> MidiInput::Open(const std::string& backend, const std::string& address,
                                           std::function<void()> wake, std::string* problem) {
    problem->clear();
    const MidiInBackend* row = FindInputBackend(backend);
    if (row == nullptr) {
        *problem = "there is no MIDI input backend \"" + backend + "\"";
        return nullptr;
    }
    std::unique_ptr<MidiInput> input(new MidiInput);
    input->slots_.assign(kCapacity, 0);
    input->wake_ = std::move(wake);
    // The reader may deliver as soon as it is open, so the input is complete before.
    std::unique_ptr<MidiInReader> reader =
        row->open(address, *input, problem, &input->description_);
    if (reader == nullptr) {
        return nullptr;
    }
    input->reader_ = std::move(reader);
    return input;
}

MidiInput::~MidiInput() {
    reader_.reset();  // joins the reader's thread before the queue goes
}

void MidiInput::Put(uint32_t message) {
    const uint32_t write = writePosition_.load(std::memory_order_relaxed);
    if (write - readPosition_.load(std::memory_order_acquire) >= kCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    slots_[write & (kCapacity - 1)] = message;
    writePosition_.store(write + 1, std::memory_order_release);
}

void MidiInput::Wake() {
    if (wake_) {
        wake_();
    }
}

uint32_t MidiInput::Take() {
    const uint32_t read = readPosition_.load(std::memory_order_relaxed);
    if (read == writePosition_.load(std::memory_order_acquire)) {
        return 0;
    }
    const uint32_t message = slots_[read & (kCapacity - 1)];
    // The slot goes back to the reader only after it has been read.
    readPosition_.store(read + 1, std::memory_order_release);
    return message;
}

}  // namespace sv
