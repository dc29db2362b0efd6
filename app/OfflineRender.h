// `sonovis --render`: the whole show without a display and in virtual time, written out as
// PNG frames, as a YUV4MPEG2 stream that any video encoder reads, or as a video file with
// the show's sound (the built-in synthesizer rendered on the same virtual clock), and the
// sound alone as a WAV file beside any of them.
//
// The real pipeline runs: the player on the virtual clock (every timer callback at its exact
// virtual instant) with a silent MIDI device (the offline synthesizer when the sound is
// written: sample n of the sound is heard at start + n / 44,100 on the same clock), its queue,
// IdleStep paced by the main loop's PacingScheduler on virtual time (played messages consumed at
// once, the generator's animation step at the idle rate), the generator proxy, the generator and
// the window's framebuffer. Frame k is the framebuffer at virtual time start + k / fps. The install
// directory's settings and plug-ins are used as by the program; the plug-ins' random seed is fixed
// (--seed).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/FrameWriter.h"
#include "app/RenderOptions.h"

namespace sv {

// The names of the installed generators in the dialog's numbering (entry k is number k+1),
// loaded from the install directory without a display; empty when none can be loaded.
std::vector<std::string> InstalledGeneratorNames();

// Runs the render; prints the number of frames and the time taken to `out` (to `err` when the
// stream goes to standard output), problems to `err`, and, when `progress` is given, the
// progress (one updating line when `progressIsTerminal`, else a line now and then).
// SIGINT and SIGTERM stop the render at the next frame; what was written is finished so
// that it plays. Returns the exit code: 0 on success, 130 when stopped by a signal, else 1.
int RunOfflineRender(const RenderOptions& options, std::ostream& out, std::ostream& err,
                     std::ostream* progress = nullptr, bool progressIsTerminal = false);

}  // namespace sv
