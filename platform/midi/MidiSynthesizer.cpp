// The built-in synthesizer: FluidSynth with a General MIDI soundfont.
//
// One synthesizer lives from the first open to the end of the process: the player opens and
// closes the device for every song, and loading the soundfont is the slow part. Closing
// silences it. Its audio output starts at the first open and restarts at an open after the
// audio driver setting changed (SynthesizerAudio.cpp chooses the driver).
#include <fluidsynth.h>

#include <cstdio>
#include <mutex>

#include "platform/midi/MidiDevice.h"
#include "platform/midi/SynthesizerAudio.h"
#include "platform/midi/SynthesizerCore.h"

namespace sv {
namespace {

class SynthesizerEngine {
  public:
    // Never destroyed: a timer callback of a song still playing while the process exits may
    // send one more message, and must find the synthesizer intact.
    static SynthesizerEngine& Instance() {
        static SynthesizerEngine& engine = *new SynthesizerEngine;
        return engine;
    }

    void SetSoundfont(const std::string& path) {
        std::lock_guard lock(mutex_);
        wantedSoundfont_ = path.empty() ? std::string(SV_DEFAULT_SOUNDFONT) : path;
    }

    std::string Soundfont() {
        std::lock_guard lock(mutex_);
        return wantedSoundfont_;
    }

    void SetAudioDriver(const std::string& name) {
        std::lock_guard lock(mutex_);
        wantedAudioDriver_ = name;
    }

    std::vector<std::string> AudioDriversTried() {
        std::lock_guard lock(mutex_);
        return audio_.Tried();
    }

    std::string Problem() {
        std::lock_guard lock(mutex_);
        return problem_;
    }

    std::string AudioDriverInUse() {
        std::lock_guard lock(mutex_);
        return audio_.InUse();
    }

    // Makes the synthesizer ready to play: created on first use, its audio output started
    // with the wanted driver, the wanted soundfont loaded. Returns null when no synthesizer
    // can be made or the soundfont cannot be loaded; a missing audio output is no failure.
    fluid_synth_t* Acquire() {
        std::lock_guard lock(mutex_);
        if (synth_ == nullptr && !Create()) {
            return nullptr;
        }
        if (!audio_.Started() || audio_.StartedFor() != wantedAudioDriver_) {
            audio_.Start(settings_, synth_, wantedAudioDriver_);
        }
        if (loadedSoundfont_ != wantedSoundfont_ && !LoadWantedSoundfont()) {
            ReportSoundfontProblem();
            return nullptr;
        }
        problem_.clear();
        return synth_;
    }

  private:
    SynthesizerEngine() : wantedSoundfont_(SV_DEFAULT_SOUNDFONT) {}

    bool Create() {
        SilenceLibraryLogs();
        settings_ = new_fluid_settings();
        if (settings_ == nullptr) {
            return false;
        }
        ApplySynthesizerSettings(settings_);
        synth_ = new_fluid_synth(settings_);
        if (synth_ == nullptr) {
            delete_fluid_settings(settings_);
            settings_ = nullptr;
            return false;
        }
        return true;
    }

    // Says once per file, on standard error, which SoundFont failed and which setting names
    // it; the text stays readable for the program's own message.
    void ReportSoundfontProblem() {
        problem_ = SoundfontProblem(wantedSoundfont_);
        if (reportedSoundfont_ != wantedSoundfont_) {
            reportedSoundfont_ = wantedSoundfont_;
            std::fprintf(stderr, "sonovis: %s\n", problem_.c_str());
        }
    }

    bool LoadWantedSoundfont() {
        const int id = LoadSoundfont(synth_, wantedSoundfont_);
        if (id == FLUID_FAILED) {
            return false;
        }
        if (soundfontId_ != FLUID_FAILED) {
            fluid_synth_sfunload(synth_, soundfontId_, 1);
        }
        soundfontId_ = id;
        loadedSoundfont_ = wantedSoundfont_;
        return true;
    }

    std::mutex mutex_;
    std::string wantedSoundfont_;
    std::string loadedSoundfont_;
    std::string reportedSoundfont_;
    std::string problem_;  // why the last open failed; empty after a good one
    int soundfontId_ = FLUID_FAILED;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::string wantedAudioDriver_;  // empty: the default drivers
    SynthesizerAudioOutput audio_;
};

class SynthesizerDevice final : public MidiDevice {
  public:
    uint16_t Open() override {
        synth_ = SynthesizerEngine::Instance().Acquire();
        return synth_ != nullptr ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    }

    uint16_t Short(uint32_t message) override { return PlayShortMessage(synth_, message); }

    uint16_t Long(const uint8_t* data, uint32_t length) override {
        return PlaySystemExclusive(synth_, data, length);
    }

    uint16_t Reset() override {
        ResetAllChannels(synth_);
        return MMSYSERR_NOERROR;
    }

    uint16_t Close() override {
        // The synthesizer keeps running for the next open; nothing may go on sounding.
        fluid_synth_all_sounds_off(synth_, -1);
        return MMSYSERR_NOERROR;
    }

  private:
    fluid_synth_t* synth_ = nullptr;
};

MidiOutCaps SynthesizerCaps() {
    MidiOutCaps caps;
    caps.productName = "SONOVIS Synthesizer (FluidSynth)";
    caps.technology = MOD_SWSYNTH;
    caps.voices = 256;  // FluidSynth's default polyphony
    caps.notes = 256;
    return caps;
}

}  // namespace

std::vector<MidiOutDeviceEntry> EnumerateSynthesizerDevices() {
    return {{SynthesizerCaps(),
             "FluidSynth, soundfont " + SynthesizerEngine::Instance().Soundfont(),
             [] { return std::make_unique<SynthesizerDevice>(); }}};
}

void SetSynthesizerSoundfont(const std::string& path) {
    SynthesizerEngine::Instance().SetSoundfont(path);
}

void SetSynthesizerAudioDriver(const std::string& name) {
    SynthesizerEngine::Instance().SetAudioDriver(name);
}

std::vector<std::string> SynthesizerAudioDriversTried() {
    return SynthesizerEngine::Instance().AudioDriversTried();
}

std::string SynthesizerProblem() {
    return SynthesizerEngine::Instance().Problem();
}

std::string WantedSynthesizerSoundfont() {
    return SynthesizerEngine::Instance().Soundfont();
}

std::string SynthesizerAudioDriver() {
    return SynthesizerEngine::Instance().AudioDriverInUse();
}

}  // namespace sv
