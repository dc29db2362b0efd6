// The null MIDI device: accepts every message and plays nothing (offline rendering).
#include "platform/midi/MidiDevice.h"

namespace sv {
namespace {

class NullDevice final : public MidiDevice {
  public:
    uint16_t Open() override { return MMSYSERR_NOERROR; }
    uint16_t Short(uint32_t message) override {
        // Only the status in the low byte is checked: below 0x80, e.g. a message with low byte
        // 0x45, ShortMessageLength gives 0 and this returns MMSYSERR_ERROR; any other status is
        // accepted and dropped.
        return ShortMessageLength(static_cast<uint8_t>(message)) == 0 ? MMSYSERR_ERROR
                                                                      : MMSYSERR_NOERROR;
    }
    uint16_t Long(const uint8_t* data, uint32_t length) override { return MMSYSERR_NOERROR; }
    uint16_t Reset() override { return MMSYSERR_NOERROR; }
    uint16_t Close() override { return MMSYSERR_NOERROR; }
};

MidiOutCaps NullCaps() {
    MidiOutCaps caps;
    caps.productName = "Null MIDI device";
    caps.technology = MOD_SWSYNTH;
    return caps;
}

}  // namespace

std::vector<MidiOutDeviceEntry> EnumerateNullDevices() {
    // A single device entry whose factory makes a new NullDevice each time midiOutOpen calls
    // create.
    return {{NullCaps(), "null device", [] { return std::make_unique<NullDevice>(); }}};
}

}  // namespace sv
