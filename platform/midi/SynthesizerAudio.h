// Inside the platform layer: the audio output of the built-in synthesizer, i.e. which
// FluidSynth audio driver renders it, and what happens when none can.
#pragma once

#include <fluidsynth.h>

#include <string>
#include <vector>

namespace sv {

// The drivers tried, in order, when the setting names none. JACK is left out on purpose: a
// JACK client may start a JACK server, which then holds the sound card for every other
// program; that happens only when the user names "jack".
inline constexpr const char* kDefaultAudioDrivers[] = {"pulseaudio", "alsa"};

// Not thread-safe: the synthesizer engine calls it under its own lock.
class SynthesizerAudioOutput {
  public:
    // Stops a running output, then renders `synth` (made from `settings`) through the driver
    // `wanted` names or, when `wanted` is empty, through the first of kDefaultAudioDrivers
    // that starts. When none starts, the synthesizer is rendered in real time into nothing
    // (its state must advance as if it were heard) and one line on standard error names the
    // drivers tried and the setting that chooses another.
    void Start(fluid_settings_t* settings, fluid_synth_t* synth, const std::string& wanted);

    bool Started() const { return started_; }
    // The `wanted` of the last Start.
    const std::string& StartedFor() const { return startedFor_; }
    // The drivers the last Start tried, in order.
    const std::vector<std::string>& Tried() const { return tried_; }
    // The driver playing; empty when the synthesizer plays silently or was never started.
    const std::string& InUse() const { return inUse_; }

  private:
    void Stop();
    void StartSilent(fluid_settings_t* settings, fluid_synth_t* synth);

    fluid_audio_driver_t* driver_ = nullptr;
    bool started_ = false;
    std::string startedFor_;
    std::vector<std::string> tried_;
    std::string inUse_;
};

}  // namespace sv
