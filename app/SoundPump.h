// Moves the offline synthesizer's sound to a render's output.
#pragma once

#include <cstdint>
#include <vector>

#include "app/RenderOutput.h"

namespace sv {

// The samples before the render's start are dropped, so that sample 0 of the output sounds
// with frame 0.
class SoundPump {
  public:
    SoundPump(RenderOutput& output, double startSeconds);

    // Hands the sound up to the instant `micros` (see PullOfflineAudio) to the output.
    void Pull(int64_t micros, bool exact) { Take(micros, exact, false); }
    // Hands the sound up to the instant `micros` to the output unless all of it is silent;
    // true when it was (it is dropped: the release tail ends there).
    bool PullUnlessSilent(int64_t micros) { return Take(micros, true, true); }

  private:
    bool Take(int64_t micros, bool exact, bool dropSilence);

    RenderOutput& output_;
    int64_t toSkip_;  // interleaved values still to drop
};

}  // namespace sv
