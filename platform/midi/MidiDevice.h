// Inside the platform layer: the small interface every MIDI output backend implements, and
// the factories and enumerations of the backends (built-in synthesizer, ALSA sequencer ports,
// capturing device, null device). MidiOut.cpp turns these into the midiOut* operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// The built-in FluidSynth synthesizer.
MidiOutCaps SynthesizerCaps();
std::string SynthesizerLocation();
std::unique_ptr<MidiDevice> CreateSynthesizerDevice();

// ALSA sequencer ports that accept output, in client and port order; empty (and silent) when
// there is no sequencer.
struct AlsaPortInfo {
    int client = 0;
    int port = 0;
    MidiOutCaps caps;
};
std::vector<AlsaPortInfo> EnumerateAlsaOutputPorts();
std::unique_ptr<MidiDevice> CreateAlsaDevice(const AlsaPortInfo& port);

// Test and offline backends.
MidiOutCaps CapturingCaps();
std::unique_ptr<MidiDevice> CreateCapturingDevice(CapturingMidiDevice& capture);
MidiOutCaps NullCaps();
std::unique_ptr<MidiDevice> CreateNullDevice();

}  // namespace sv
