// The offline synthesizer ("offline" backend): the built-in synthesizer rendered into samples
// in virtual time, for exporting a show with its sound.
//
// FluidSynth renders in blocks of 64 samples and applies what it was told at the start of
// the next block it renders. So the synthesizer is kept rendered exactly up to a block
// boundary, and before a message is applied it is rendered up to the boundary nearest the
// message's instant, whatever the frame rate the render pulls its samples at.
//
// A note becomes audible a little way into the block it starts in: FluidSynth fades a voice's
// first block in from nothing, and the first sample that is not zero comes about 19 samples
// in. The grid point is therefore the one nearest the instant less those samples, so that
// what is heard starts within half a block (0.73 ms) of the note's instant either way.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/midi/MidiDevice.h"
#include "platform/midi/SynthesizerCore.h"
#include "platform/time/Timer.h"

namespace sv {
namespace {

constexpr int64_t kBlock = 64;  // FluidSynth's block (FLUID_BUFSIZE)
constexpr int64_t kNanosPerSecond = 1'000'000'000;
// Where in its first block a note's sound starts (measured with the default SoundFont).
constexpr int64_t kAudibleAfter = 19;

// The first sample at or after `nanos`: sample n sounds at n / rate seconds.
int64_t SampleAt(int64_t nanos) {
    if (nanos <= 0) {
        return 0;
    }
    const int64_t seconds = nanos / kNanosPerSecond;
    const int64_t rest = nanos % kNanosPerSecond;
    return seconds * kOfflineSampleRate +
           (rest * kOfflineSampleRate + kNanosPerSecond - 1) / kNanosPerSecond;
}

// The block boundary a message due at `sample` takes effect on.
int64_t GridPointFor(int64_t sample) {
    return std::max<int64_t>(0, sample - kAudibleAfter + kBlock / 2) / kBlock * kBlock;
}

int16_t ToSample(float value) {
    const float scaled = std::round(value * 32767.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

class OfflineSynthesizer {
  public:
    // Never destroyed: a device opened from it may be closed at any time.
    static OfflineSynthesizer& Instance() {
        static OfflineSynthesizer& synthesizer = *new OfflineSynthesizer;
        return synthesizer;
    }

    bool Start(std::string* problem) {
        std::lock_guard lock(mutex_);
        FreeLocked();
        SilenceLibraryLogs();
        settings_ = new_fluid_settings();
        if (settings_ != nullptr) {
            ApplySynthesizerSettings(settings_);
            synth_ = new_fluid_synth(settings_);
        }
        if (synth_ == nullptr) {
            FreeLocked();
            *problem = "The synthesizer cannot be started (out of memory?).";
            return false;
        }
        const std::string soundfont = WantedSynthesizerSoundfont();
        if (LoadSoundfont(synth_, soundfont) == FLUID_FAILED) {
            FreeLocked();
            *problem = SoundfontProblem(soundfont);
            return false;
        }
        return true;
    }

    void Free() {
        std::lock_guard lock(mutex_);
        FreeLocked();
    }

    void StopInput() {
        std::lock_guard lock(mutex_);
        listening_ = false;
    }

    // Runs `play` on the synthesizer at the grid point for the active clock's instant.
    template <typename Play>
    uint16_t Deliver(Play play) {
        std::lock_guard lock(mutex_);
        if (synth_ == nullptr) {
            return MMSYSERR_ERROR;
        }
        if (!listening_) {
            return MMSYSERR_NOERROR;
        }
        RenderTo(GridPointFor(SampleAt(TimerNowNanos())));
        return play(synth_);
    }

    void Pull(int64_t untilNanos, bool exact, std::vector<int16_t>* samples) {
        std::lock_guard lock(mutex_);
        if (synth_ == nullptr) {
            return;
        }
        const int64_t until = SampleAt(untilNanos);
        // A later message lands on the grid point for its instant, which is at or after the
        // one for `until`'s instant: everything before that point is final.
        RenderTo(exact ? (until + kBlock - 1) / kBlock * kBlock : GridPointFor(until));
        const int64_t end = std::min(until, synthesized_);
        if (end <= handedOut_) {
            return;
        }
        const size_t count = static_cast<size_t>(end - handedOut_) * 2;
        samples->insert(samples->end(), pending_.begin(),
                        pending_.begin() + static_cast<std::ptrdiff_t>(count));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        handedOut_ = end;
    }

  private:
    OfflineSynthesizer() = default;

    void FreeLocked() {
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
            synth_ = nullptr;
        }
        if (settings_ != nullptr) {
            delete_fluid_settings(settings_);
            settings_ = nullptr;
        }
        synthesized_ = 0;
        handedOut_ = 0;
        pending_.clear();
        listening_ = true;
    }

    // Renders whole blocks until at least `sample` samples are made.
    void RenderTo(int64_t sample) {
        float left[kBlock];
        float right[kBlock];
        while (synthesized_ < sample) {
            fluid_synth_write_float(synth_, static_cast<int>(kBlock), left, 0, 1, right, 0, 1);
            for (int64_t i = 0; i < kBlock; ++i) {
                pending_.push_back(ToSample(left[i]));
                pending_.push_back(ToSample(right[i]));
            }
            synthesized_ += kBlock;
        }
    }

    std::mutex mutex_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int64_t synthesized_ = 0;       // samples rendered so far (whole blocks)
    int64_t handedOut_ = 0;         // samples given to Pull's callers
    std::vector<int16_t> pending_;  // rendered, not yet handed out: interleaved stereo
    bool listening_ = true;
};

class OfflineDevice final : public MidiDevice {
  public:
    uint16_t Open() override { return MMSYSERR_NOERROR; }
    uint16_t Short(uint32_t message) override {
        return OfflineSynthesizer::Instance().Deliver(
            [message](fluid_synth_t* synth) { return PlayShortMessage(synth, message); });
    }
    uint16_t Long(const uint8_t* data, uint32_t length) override {
        return OfflineSynthesizer::Instance().Deliver([data, length](fluid_synth_t* synth) {
            return PlaySystemExclusive(synth, data, length);
        });
    }
    uint16_t Reset() override {
        return OfflineSynthesizer::Instance().Deliver([](fluid_synth_t* synth) {
            ResetAllChannels(synth);
            return MMSYSERR_NOERROR;
        });
    }
    // Unlike the live synthesizer's, closing lets the notes ring out: the end of a song is
    // heard with its release, as the live synthesizer plays it until the close.
    uint16_t Close() override {
        return OfflineSynthesizer::Instance().Deliver([](fluid_synth_t* synth) {
            for (int channel = 0; channel < 16; ++channel) {
                fluid_synth_cc(synth, channel, 123, 0);  // all notes off: their release sounds
            }
            return MMSYSERR_NOERROR;
        });
    }
};

MidiOutCaps OfflineCaps() {
    MidiOutCaps caps;
    caps.productName = "SONOVIS Synthesizer (offline)";
    caps.technology = MOD_SWSYNTH;
    caps.voices = 256;
    caps.notes = 256;
    return caps;
}

}  // namespace

std::vector<MidiOutDeviceEntry> EnumerateOfflineDevices() {
    return {{OfflineCaps(),
             "FluidSynth rendered offline, soundfont " + WantedSynthesizerSoundfont(),
             [] { return std::make_unique<OfflineDevice>(); }}};
}

bool InstallOfflineSynthesizer(std::string* problem) {
    if (!OfflineSynthesizer::Instance().Start(problem)) {
        return false;
    }
    InstallOfflineMidiDevice();
    return true;
}

void PullOfflineAudio(int64_t untilNanos, bool exact, std::vector<int16_t>* samples) {
    OfflineSynthesizer::Instance().Pull(untilNanos, exact, samples);
}

void StopOfflineSynthesizerInput() {
    OfflineSynthesizer::Instance().StopInput();
}

void ReleaseOfflineSynthesizer() {
    OfflineSynthesizer::Instance().Free();
}

}  // namespace sv
