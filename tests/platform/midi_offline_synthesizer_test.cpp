// The offline synthesizer: the built-in synthesizer rendered on the virtual clock. A note is
// heard at its instant whatever the instant and however the sound is pulled; the sound comes
// whole and in order; after the input stops, what sounds rings out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"

namespace sv {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
constexpr uint32_t kNoteOn = 0x90 | 60 << 8 | 100 << 16;  // middle C, channel 1
constexpr uint32_t kNoteOff = 0x80 | 60 << 8;

class OfflineSynthesizerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock_ = &VirtualClock::Install();
        std::string problem;
        ASSERT_TRUE(InstallOfflineSynthesizer(&problem)) << problem;
        ASSERT_EQ(midiOutOpen(&handle_, 0, 0), MMSYSERR_NOERROR);
    }
    void TearDown() override {
        if (handle_ != nullptr) {
            midiOutClose(handle_);
        }
        ReleaseOfflineSynthesizer();
        UseSystemMidiDevices();
        VirtualClock::UseRealClock();
    }
    // Pulls the sound up to `nanos` in steps of `step` nanoseconds (not exact), then exactly.
    std::vector<int16_t> PullTo(int64_t nanos, int64_t step) {
        std::vector<int16_t> samples;
        for (int64_t t = step; t < nanos; t += step) {
            PullOfflineAudio(t, false, &samples);
        }
        PullOfflineAudio(nanos, true, &samples);
        return samples;
    }
    static int64_t FirstSound(const std::vector<int16_t>& samples) {
        for (size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] != 0) {
                return static_cast<int64_t>(i / 2);
            }
        }
        return -1;
    }

    VirtualClock* clock_ = nullptr;
    MidiOutHandle handle_ = nullptr;
};

TEST_F(OfflineSynthesizerTest, ANoteIsHeardWithinAMillisecondOfItsInstant) {
    // Instants spread over the 64-sample blocks, pulled at two frame rates' steps.
    for (int64_t offset = 0; offset < 64; offset += 7) {
        for (int64_t step : {kNanosPerSecond / 60, kNanosPerSecond / 24}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", step " + std::to_string(step));
            TearDown();
            SetUp();
            const int64_t noteSample = 10'000 + offset;
            const int64_t instant = noteSample * kNanosPerSecond / kOfflineSampleRate;
            std::vector<int16_t> samples;
            for (int64_t t = step; t < instant; t += step) {
                clock_->AdvanceToNanos(t);
                PullOfflineAudio(t, false, &samples);
            }
            clock_->AdvanceToNanos(instant);
            ASSERT_EQ(midiOutShortMsg(handle_, kNoteOn), MMSYSERR_NOERROR);
            clock_->AdvanceToNanos(kNanosPerSecond / 2);
            PullOfflineAudio(kNanosPerSecond / 2, true, &samples);
            ASSERT_EQ(samples.size(), 2u * kOfflineSampleRate / 2) << "half a second, whole";
            EXPECT_NEAR(static_cast<double>(FirstSound(samples)), static_cast<double>(noteSample),
                        kOfflineSampleRate / 1000.0);
        }
    }
}

TEST_F(OfflineSynthesizerTest, PullsNeverRunAheadOfTheClockAndAddUpExactly) {
    std::vector<int16_t> samples;
    int64_t previous = 0;
    for (int64_t t = 1'000'000; t <= 100'000'000; t += 3'333'333) {
        clock_->AdvanceToNanos(t);
        PullOfflineAudio(t, false, &samples);
        const int64_t pulled = static_cast<int64_t>(samples.size() / 2);
        // The last sample handed out sounds before the instant.
        EXPECT_LT((pulled - 1) * kNanosPerSecond, t * kOfflineSampleRate) << "past the instant";
        EXPECT_GT(pulled * kNanosPerSecond + 64 * kNanosPerSecond, t * kOfflineSampleRate)
            << "more than a block held back";
        EXPECT_GE(pulled, previous);
        previous = pulled;
    }
    PullOfflineAudio(kNanosPerSecond, true, &samples);
    EXPECT_EQ(samples.size(), 2u * kOfflineSampleRate);
}

TEST_F(OfflineSynthesizerTest, AfterTheInputStopsTheLastNotesRingOut) {
    clock_->AdvanceToNanos(kNanosPerSecond / 10);
    midiOutShortMsg(handle_, kNoteOn);
    clock_->AdvanceToNanos(kNanosPerSecond / 5);
    StopOfflineSynthesizerInput();
    // Ignored: neither the note-off nor the reset cut the note short.
    EXPECT_EQ(midiOutShortMsg(handle_, kNoteOff), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(handle_), MMSYSERR_NOERROR);
    const std::vector<int16_t> samples = PullTo(kNanosPerSecond, kNanosPerSecond / 30);
    int peakLate = 0;
    for (size_t i = 2 * kOfflineSampleRate * 9 / 10; i < samples.size(); ++i) {
        peakLate = std::max(peakLate, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_GT(peakLate, 100) << "the note still sounds 0.7 s after the input stopped";
}

}  // namespace
}  // namespace sv
