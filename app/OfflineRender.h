// `sonovis --render`: the whole show without a display and in virtual time, written out as
// PNG frames or as a YUV4MPEG2 stream that any video encoder reads.
//
// The real pipeline runs: the player on the virtual clock (every timer callback at its exact
// virtual instant) with a silent MIDI device, its queue, IdleStep paced by the main loop's
// PacingScheduler on virtual time (played messages consumed at once, the generator's animation
// step at the idle rate), the generator proxy, the generator and the window's framebuffer.
// Frame k is the framebuffer at virtual time start + k / fps. The install directory's settings
// and plug-ins are used as by the program; the plug-ins' random seed is fixed (--seed).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/FrameWriter.h"

namespace sv {

struct RenderOptions {
    // A folder of PNG frames, a .y4m file, or "-" for a YUV4MPEG2 stream on standard output.
    std::string output;
    std::optional<FrameFormat> format;  // --format; default: the kind the output's name asks for
    std::string song;
    std::string generator;  // "" = "igen"; a number 1..N (the dialog's numbering) or a name
    int width = 640;
    int height = 480;
    double fps = 30.0;
    double start = 0.0;             // seconds; earlier frames are computed, not written
    std::optional<double> seconds;  // length of the render; default: to the song's end
    uint32_t seed = 1;              // the program's and the plug-ins' random numbers
    std::optional<int> idleRate;    // animation steps per second; default: "idlerate"
    // --scale N|auto: the window's pixel scale; the frames keep the size above, the show draws
    // into one that many times smaller. Empty = the "scale" setting.
    std::string scale;
};

// Parses the arguments after "--render"; on failure returns nullopt and sets `error`.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments,
                                                std::string* error);

// The names of the installed generators in the dialog's numbering (entry k is number k+1),
// loaded from the install directory without a display; empty when none can be loaded.
std::vector<std::string> InstalledGeneratorNames();

// Runs the render; prints the number of frames and the time taken to `out` (to `err` when the
// stream goes to standard output), problems to `err`.
// Returns the exit code (0 on success).
int RunOfflineRender(const RenderOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sv
