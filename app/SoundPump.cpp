/*
 * Pulls the offline synthesizer's sound up to an instant, drops the samples that fall before the
 * render's start, and writes the rest to the output unless silence is to be dropped.
 */
#include "app/SoundPump.h"

#include <algorithm>
#include <cmath>

#include "platform/midi/MidiOut.h"

namespace sv {
namespace {

// Quieter than -72 dBFS: nothing a listener hears.
bool IsSilent(const std::vector<int16_t>& samples) {
    return std::all_of(samples.begin(), samples.end(),
                       [](int16_t value) { return value >= -8 && value <= 8; });
}

}  // namespace

// Counts interleaved values to skip, two per stereo sample; the 1e-9 keeps a product such as
// 72000.0000001 from rounding up to 72001.
SoundPump::SoundPump(RenderOutput& output, double startSeconds)
    : output_(output),
      toSkip_(2 * static_cast<int64_t>(std::ceil(startSeconds * kOfflineSampleRate - 1e-9))) {}

bool SoundPump::Take(int64_t micros, bool exact, bool dropSilence) {
    std::vector<int16_t> samples;
    PullOfflineAudio(micros * 1000, exact, &samples);
    const int64_t skip = std::min<int64_t>(toSkip_, static_cast<int64_t>(samples.size()));
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(skip));
    toSkip_ -= skip;
    if (dropSilence && IsSilent(samples)) {
        return true;
    }
    output_.WriteSound(std::move(samples));
    return false;
}

}  // namespace sv
