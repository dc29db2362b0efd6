// Inside the platform layer: what the live synthesizer and the offline one share, so that a
// rendered show sounds exactly as it plays: how a FluidSynth synthesizer is made (gain,
// sample rate), which SoundFont it loads, and how MIDI messages reach it.
#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <string>

namespace sv {

// Keeps FluidSynth and ALSA from printing expected failures on their own; once per process.
void SilenceLibraryLogs();

// Sets the synthesizer settings every SONOVIS synthesizer uses (the gain, the sample rate)
// on `settings`.
void ApplySynthesizerSettings(fluid_settings_t* settings);

// The SoundFont the synthesizers load: the one SetSynthesizerSoundfont named, or the default.
std::string WantedSynthesizerSoundfont();

// Loads `path` into `synth` after checking that it is a SoundFont at all (the loaders report
// a malformed file through logs of their own). Returns the SoundFont's id or FLUID_FAILED.
int LoadSoundfont(fluid_synth_t* synth, const std::string& path);

// The sentence for the user when `path` cannot be loaded.
std::string SoundfontProblem(const std::string& path);

// A packed short message (status in bits 0-7) played on `synth`; MMSYSERR_ERROR for a data
// byte in the status position.
uint16_t PlayShortMessage(fluid_synth_t* synth, uint32_t message);
// A whole system-exclusive message (F0 ... F7).
uint16_t PlaySystemExclusive(fluid_synth_t* synth, const uint8_t* data, uint32_t length);
// All notes off and all controllers reset, on all sixteen channels.
void ResetAllChannels(fluid_synth_t* synth);

}  // namespace sv
