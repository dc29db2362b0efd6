// `sonovis --render`: the whole show without a display and in virtual time, written out as
// PNG frames, as a YUV4MPEG2 stream that any video encoder reads, or as a video file with
// the show's sound (the built-in synthesizer rendered on the same virtual clock), and the
// sound alone as a WAV file beside any of them.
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
    // A folder of PNG frames, a .y4m file, "-" for a YUV4MPEG2 stream on standard output, or
    // a .mp4, .mkv or .webm video file.
    std::string output;
    std::optional<FrameFormat> format;  // --format; default: the kind the output's name asks for
    std::string audio;                  // --audio: a WAV file of the sound; "" for none
    std::string song;
    std::string generator;  // "" = "igen"; a number 1..N (the dialog's numbering) or a name
    // Frames and video files have defaults of their own (640x480 at 30 fps, 1920x1080 at 60);
    // WithFormatDefaults fills in those not given.
    std::optional<int> width;
    std::optional<int> height;
    std::optional<double> fps;
    int crf = 18;                     // H.264 quality
    std::string preset = "veryfast";  // H.264 speed
    double start = 0.0;               // seconds; earlier frames are computed, not written
    std::optional<double> seconds;    // length of the render; default: to the song's end
    uint32_t seed = 1;                // the program's and the plug-ins' random numbers
    std::optional<int> idleRate;      // animation steps per second; default: "idlerate"
};

// The format the options ask for: --format, else the output's name.
FrameFormat RenderFormat(const RenderOptions& options);
// The options with the size and frame rate not given set to the format's defaults.
RenderOptions WithFormatDefaults(RenderOptions options);

// Parses the arguments after "--render"; on failure returns nullopt and sets `error`.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments,
                                                std::string* error);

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
