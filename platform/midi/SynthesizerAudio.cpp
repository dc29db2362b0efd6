// Choosing the built-in synthesizer's audio driver. A machine without sound (a server, a
// container, a desktop whose sound server is down) is normal: the program plays on silently
// and says once, on one line, what it tried and how to choose otherwise.
#include "platform/midi/SynthesizerAudio.h"

#include <cstdio>
#include <iterator>

namespace sv {
namespace {

// A period this long keeps the cost of rendering into nothing low; no one hears its latency.
constexpr int kSilentPeriodSize = 2048;

std::string NoAudioLine(const std::vector<std::string>& tried) {
    std::string names;
    for (const std::string& name : tried) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return "sonovis: no audio output (tried " + names +
           "); the built-in synthesizer plays silently. Set \"audiodriver\" in sonovis.ini to "
           "choose a driver.\n";
}

std::vector<std::string> CandidateDrivers(const std::string& wanted) {
    if (!wanted.empty()) {
        return {wanted};
    }
    return {std::begin(kDefaultAudioDrivers), std::end(kDefaultAudioDrivers)};
}

}  // namespace

void SynthesizerAudioOutput::Start(fluid_settings_t* settings, fluid_synth_t* synth,
                                   const std::string& wanted) {
    Stop();
    started_ = true;
    startedFor_ = wanted;
    tried_.clear();
    inUse_.clear();
    for (const std::string& name : CandidateDrivers(wanted)) {
        tried_.push_back(name);
        fluid_settings_setstr(settings, "audio.driver", name.c_str());
        driver_ = new_fluid_audio_driver(settings, synth);
        if (driver_ != nullptr) {
            inUse_ = name;
            return;
        }
    }
    StartSilent(settings, synth);
    // One write, so that the line stays whole among other threads' output.
    std::fputs(NoAudioLine(tried_).c_str(), stderr);
}

void SynthesizerAudioOutput::Stop() {
    if (driver_ != nullptr) {
        delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
    }
}

// Without an audio device the synthesizer must still be rendered: FluidSynth applies
// messages while it renders, and an unrendered synthesizer overflows its event queue within
// seconds, losing controller changes and note-offs. Rendering in real time into /dev/null
// keeps its state exactly as if it were heard.
void SynthesizerAudioOutput::StartSilent(fluid_settings_t* settings, fluid_synth_t* synth) {
    int defaultPeriodSize = 0;
    fluid_settings_getint_default(settings, "audio.period-size", &defaultPeriodSize);
    fluid_settings_setstr(settings, "audio.driver", "file");
    fluid_settings_setstr(settings, "audio.file.name", "/dev/null");
    fluid_settings_setstr(settings, "audio.file.type", "raw");
    fluid_settings_setint(settings, "audio.period-size", kSilentPeriodSize);
    driver_ = new_fluid_audio_driver(settings, synth);
    // A driver started later (the setting changed) plays with the usual latency again.
    fluid_settings_setint(settings, "audio.period-size", defaultPeriodSize);
}

}  // namespace sv
