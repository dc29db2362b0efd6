// The built-in synthesizer (FluidSynth).
#include "platform/MidiDevice.h"

namespace sv {

// Voices and notes stay at their default of 0, and the channel mask stays at its default of
// 0xFFFF.
MidiOutCaps SynthesizerCaps() {
    MidiOutCaps caps;
    caps.productName = "SONOVIS Synthesizer (FluidSynth)";
    caps.technology = MOD_SWSYNTH;
    return caps;
}

std::string SynthesizerLocation() {
    return "FluidSynth";
}

std::unique_ptr<MidiDevice> CreateSynthesizerDevice() {
    return nullptr;
}

void SetSynthesizerSoundfont(const std::string& path) {}

}  // namespace sv
