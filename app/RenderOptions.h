// The options of `sonovis --render`: what to render, where to, and how.
#pragma once

#include <cstdint>
#include <optional>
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
    // --keys: the keystroke file to replay, "" for none (--keys none); default: the song's own,
    // as the live show does.
    std::optional<std::string> keys;
    // --scale N|auto: the window's pixel scale; the frames keep the size above, the show draws
    // into one that many times smaller. Empty = the "scale" setting.
    std::string scale;
};

// The format the options ask for: --format, else the output's name.
FrameFormat RenderFormat(const RenderOptions& options);
// The options with the size and frame rate not given set to the format's defaults.
RenderOptions WithFormatDefaults(RenderOptions options);

// A number as the options take it: the whole text, finite; nullopt otherwise.
std::optional<double> ParseOptionNumber(const std::string& text);

// Parses the arguments after "--render"; on failure returns nullopt and sets `error`.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments,
                                                std::string* error);

}  // namespace sv
