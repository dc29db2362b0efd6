// ALSA sequencer output ports.
#include "platform/MidiDevice.h"

namespace sv {

std::vector<AlsaPortInfo> EnumerateAlsaOutputPorts() {
    return {};
}

std::unique_ptr<MidiDevice> CreateAlsaDevice(const AlsaPortInfo& port) {
    return nullptr;
}

}  // namespace sv
