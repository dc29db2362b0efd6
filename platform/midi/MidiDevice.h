// Inside the platform layer: the small interface every MIDI output backend implements, the
// devices a backend offers, and the backend table that the midiOut* operations number their
// devices from.
//
// A backend is one row of the table: a name and a function listing the devices it offers
// now, each with its capabilities, where it is, and how to open it. Adding a kind of output
// (another synthesizer, an audio renderer) is adding a row; nothing else switches on kinds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi/MidiOut.h"

namespace sv {

// One opened output. The owner (MidiOut.cpp) serialises every call on one object with a lock,
// so an implementation needs no lock of its own for its per-open state. Results are
// MMSYSERR_* codes.
class MidiDevice {
  public:
    virtual ~MidiDevice() = default;
    // Called once, before any other call; on failure the object is destroyed unused.
    virtual uint16_t Open() = 0;
    // A packed short message: status in bits 0-7, data bytes in bits 8-15 and 16-23.
    virtual uint16_t Short(uint32_t message) = 0;
    // A whole system-exclusive message (F0 ... F7). MMSYSERR_NOERROR once it is out.
    virtual uint16_t Long(const uint8_t* data, uint32_t length) = 0;
    // All notes off and reset all controllers on all sixteen channels.
    virtual uint16_t Reset() = 0;
    // Called once; the object is destroyed afterwards whatever the result.
    virtual uint16_t Close() = 0;
};

// Number of bytes of a short message with this status byte (1..3); 0 for a data byte.
int ShortMessageLength(uint8_t status);

// One device a backend offers. `create` makes an unopened MidiDevice for it (null when the
// device cannot be made); it may be called any number of times, from any thread.
struct MidiOutDeviceEntry {
    MidiOutCaps caps;
    std::string location;  // for listings, e.g. "ALSA sequencer port 128:0"
    std::function<std::unique_ptr<MidiDevice>()> create;
};

// A row of the backend table. `enumerate` lists the devices the backend offers now, in its
// own order; it runs at every enumeration and open, and returns an empty list without a word
// when what the backend needs (a sequencer, a sound server) is absent.
struct MidiOutBackend {
    std::string_view name;
    std::vector<MidiOutDeviceEntry> (*enumerate)();
};

// The rows, each defined next to its devices.
std::vector<MidiOutDeviceEntry> EnumerateSynthesizerDevices();  // "synth": one device
std::vector<MidiOutDeviceEntry> EnumerateAlsaDevices();         // "alsa": output ports
std::vector<MidiOutDeviceEntry> EnumerateCapturingDevices();    // "capture": one device
std::vector<MidiOutDeviceEntry> EnumerateNullDevices();         // "null": one device
std::vector<MidiOutDeviceEntry> EnumerateOfflineDevices();      // "offline": one device

// Makes "offline" the only active backend (InstallOfflineSynthesizer does, after making it).
void InstallOfflineMidiDevice();

// The devices of the active backends (UseMidiBackends), numbered as callers see them: the
// backends in their selected order, each one's devices in its own order.
std::vector<MidiOutDeviceEntry> ActiveMidiOutDevices();

}  // namespace sv
