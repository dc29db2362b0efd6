// The built-in synthesizer: FluidSynth with a General MIDI soundfont.
//
// One synthesizer lives from the first open to the end of the process: the player opens and
// closes the device for every song, and loading the soundfont is the slow part. Closing
// silences it. Its audio output starts at the first open and restarts at an open after the
// audio driver setting changed (SynthesizerAudio.cpp chooses the driver).
#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <cstdio>
#include <mutex>

#include "platform/midi/MidiDevice.h"
#include "platform/midi/SynthesizerAudio.h"

namespace sv {
namespace {

// FluidSynth's default gain of 0.2 is far quieter than other players; 0.7 is loud without
// clipping on dense General MIDI songs.
constexpr double kSynthGain = 0.7;

// Expected failures (no sound server, no sound card, a soundfont that will not load) are
// answered through the open's result; the libraries must not print them on their own.
void DropFluidLog(int level, const char* message, void* data) {}
void DropAlsaError(const char* file, int line, const char* function, int error, const char* fmt,
                   ...) {}

void SilenceLibraryLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, DropFluidLog, nullptr);
        }
        snd_lib_error_set_handler(DropAlsaError);
    });
}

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
        fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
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
        problem_ = "The SoundFont \"" + wantedSoundfont_ +
                   "\" cannot be loaded. Set \"soundfont\" in sonovis.ini to a SoundFont "
                   "(.sf2) file, or leave it empty for the built-in one.";
        if (reportedSoundfont_ != wantedSoundfont_) {
            reportedSoundfont_ = wantedSoundfont_;
            std::fprintf(stderr, "sonovis: %s\n", problem_.c_str());
        }
    }

    bool LoadWantedSoundfont() {
        // Checked first: the loaders behind fluid_synth_sfload report a malformed file through
        // logs of their own, which cannot be silenced from here.
        if (!fluid_is_soundfont(wantedSoundfont_.c_str())) {
            return false;
        }
        const int id = fluid_synth_sfload(synth_, wantedSoundfont_.c_str(), 1);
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

    uint16_t Short(uint32_t message) override {
        const uint8_t status = static_cast<uint8_t>(message);
        const int channel = status & 0x0F;
        const int data1 = (message >> 8) & 0x7F;
        const int data2 = (message >> 16) & 0x7F;
        // The synthesizer's own results (e.g. a note-off for a note that is not sounding) say
        // nothing about delivery, so they are not passed on.
        switch (status & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(synth_, channel, data1);
                break;
            case 0x90:
                fluid_synth_noteon(synth_, channel, data1, data2);  // velocity 0 is a note-off
                break;
            case 0xA0:
                fluid_synth_key_pressure(synth_, channel, data1, data2);
                break;
            case 0xB0:
                fluid_synth_cc(synth_, channel, data1, data2);
                break;
            case 0xC0:
                fluid_synth_program_change(synth_, channel, data1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(synth_, channel, data1);
                break;
            case 0xE0:
                fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7));
                break;
            case 0xF0:
                if (status == 0xFF) {
                    fluid_synth_system_reset(synth_);
                }
                break;  // other system messages mean nothing to a synthesizer
            default:
                return MMSYSERR_ERROR;  // a data byte where the status belongs
        }
        return MMSYSERR_NOERROR;
    }

    uint16_t Long(const uint8_t* data, uint32_t length) override {
        // FluidSynth takes the message without its F0 and F7 framing bytes.
        if (length < 2 || data[0] != 0xF0) {
            return MMSYSERR_ERROR;
        }
        const uint32_t end = data[length - 1] == 0xF7 ? length - 1 : length;
        const int result =
            fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data + 1),
                              static_cast<int>(end - 1), nullptr, nullptr, nullptr, 0);
        return result == FLUID_OK ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    }

    uint16_t Reset() override {
        for (int channel = 0; channel < 16; ++channel) {
            fluid_synth_cc(synth_, channel, 123, 0);  // all notes off
            fluid_synth_cc(synth_, channel, 121, 0);  // reset all controllers (pedals up)
        }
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

std::string SynthesizerAudioDriver() {
    return SynthesizerEngine::Instance().AudioDriverInUse();
}

}  // namespace sv
