#include "platform/midi/SynthesizerCore.h"

#include <alsa/asoundlib.h>

#include <mutex>

#include "platform/midi/MidiOut.h"

namespace sv {
namespace {

// FluidSynth's default gain of 0.2 is far quieter than other players; 0.7 is loud without
// clipping on dense General MIDI songs.
constexpr double kSynthGain = 0.7;
// The rate of the live output and of rendered sound alike.
constexpr double kSampleRate = 44100.0;

// Expected failures (no sound server, no sound card, a soundfont that will not load) are
// answered through the open's result; the libraries must not print them on their own.
void DropFluidLog(int level, const char* message, void* data) {}
void DropAlsaError(const char* file, int line, const char* function, int error, const char* fmt,
                   ...) {}

}  // namespace

void SilenceLibraryLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, DropFluidLog, nullptr);
        }
        snd_lib_error_set_handler(DropAlsaError);
    });
}

void ApplySynthesizerSettings(fluid_settings_t* settings) {
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
}

int LoadSoundfont(fluid_synth_t* synth, const std::string& path) {
    if (!fluid_is_soundfont(path.c_str())) {
        return FLUID_FAILED;
    }
    return fluid_synth_sfload(synth, path.c_str(), 1);
}

std::string SoundfontProblem(const std::string& path) {
    return "The SoundFont \"" + path +
           "\" cannot be loaded. Set \"soundfont\" in sonovis.ini to a SoundFont "
           "(.sf2) file, or leave it empty for the built-in one.";
}

uint16_t PlayShortMessage(fluid_synth_t* synth, uint32_t message) {
    const uint8_t status = static_cast<uint8_t>(message);
    const int channel = status & 0x0F;
    const int data1 = (message >> 8) & 0x7F;
    const int data2 = (message >> 16) & 0x7F;
    // The synthesizer's own results (e.g. a note-off for a note that is not sounding) say
    // nothing about delivery, so they are not passed on.
    switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, channel, data1);
            break;
        case 0x90:
            fluid_synth_noteon(synth, channel, data1, data2);  // velocity 0 is a note-off
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, channel, data1, data2);
            break;
        case 0xB0:
            fluid_synth_cc(synth, channel, data1, data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth, channel, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, channel, data1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
            break;
        case 0xF0:
            if (status == 0xFF) {
                fluid_synth_system_reset(synth);
            }
            break;  // other system messages mean nothing to a synthesizer
        default:
            return MMSYSERR_ERROR;  // a data byte where the status belongs
    }
    return MMSYSERR_NOERROR;
}

uint16_t PlaySystemExclusive(fluid_synth_t* synth, const uint8_t* data, uint32_t length) {
    // FluidSynth takes the message without its F0 and F7 framing bytes.
    if (length < 2 || data[0] != 0xF0) {
        return MMSYSERR_ERROR;
    }
    const uint32_t end = data[length - 1] == 0xF7 ? length - 1 : length;
    const int result = fluid_synth_sysex(synth, reinterpret_cast<const char*>(data + 1),
                                         static_cast<int>(end - 1), nullptr, nullptr, nullptr, 0);
    return result == FLUID_OK ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

void ResetAllChannels(fluid_synth_t* synth) {
    for (int channel = 0; channel < 16; ++channel) {
        fluid_synth_cc(synth, channel, 123, 0);  // all notes off
        fluid_synth_cc(synth, channel, 121, 0);  // reset all controllers (pedals up)
    }
}

}  // namespace sv
