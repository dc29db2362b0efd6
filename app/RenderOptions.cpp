/*
 * Turns the --render arguments into RenderOptions. Each "--" option takes the next argument as its
 * value, any other argument is the single output, and a bad value stops parsing with a message in
 * *error. RenderFormat prefers an explicit --format over the one the output name suggests;
 * WithFormatDefaults fills a missing size or rate from it: 1920x1080 at 60 for video files,
 * 640x480 at 30 otherwise.
 */
#include "app/RenderOptions.h"

#include "app/PixelScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/VideoEncoder.h"

namespace sv {
namespace {

// The longest span a render covers: virtual time is kept in whole microseconds and frame
// numbers in 64 bits, and no song lasts anywhere near this long (about eleven days).
constexpr double kLongestSeconds = 1'000'000.0;

bool ParseSize(const std::string& text, int* width, int* height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // "640x480" yields three conversions; "640x480p" also fills extra and gives 4, and "640" gives
    // 1, so both are refused.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) {
        return false;
    }
    // Coordinates of the drawing layer and the generators are 16-bit.
    if (w < 1 || h < 1 || w > 8192 || h > 8192) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

}  // namespace

std::optional<double> ParseOptionNumber(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "30fps" stops at 'f' and is refused, as are empty text,
    // infinity and NaN.
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

FrameFormat RenderFormat(const RenderOptions& options) {
    return options.format.value_or(FormatForOutput(options.output));
}

RenderOptions WithFormatDefaults(RenderOptions options) {
    const bool video = IsVideoFile(RenderFormat(options));
    // Both sides are replaced when either is missing, so a size is never half default.
    if (!options.width || !options.height) {
        options.width = video ? 1920 : 640;
        options.height = video ? 1080 : 480;
    }
    if (!options.fps) {
        options.fps = video ? 60.0 : 30.0;
    }
    return options;
}

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments,
                                                std::string* error) {
    RenderOptions options;
    auto fail = [&](const std::string& text) {
        *error = text;
        return std::nullopt;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // rfind at position 0 tests only for the "--" prefix.
        if (name.rfind("--", 0) != 0) {
            if (!options.output.empty()) {
                return fail("more than one output");
            }
            options.output = name;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            return fail(name + " needs a value");
        }
        const std::string& value = arguments[++i];
        // Parsed for every option; a numeric option whose value is missing or out of range matches
        // no branch, so "--fps 0" ends as "bad option --fps 0".
        std::optional<double> number = ParseOptionNumber(value);
        if (name == "--song") {
            options.song = value;
        } else if (name == "--generator") {
            options.generator = value;
        } else if (name == "--scale") {
            if (!ParsePixelScale(value)) {
                return fail("--scale takes a whole number 1.." +
                            std::to_string(kLargestPixelScale) + " or auto");
            }
            options.scale = value;
        } else if (name == "--keys") {
            // "none" stores the empty text.
            options.keys = value == "none" ? "" : value;
        } else if (name == "--format") {
            options.format = ParseFrameFormat(value);
            if (!options.format) {
                return fail("--format takes png, y4m, mp4, mkv or webm");
            }
        } else if (name == "--audio") {
            options.audio = value;
        } else if (name == "--size") {
            int width = 0, height = 0;
            if (!ParseSize(value, &width, &height)) {
                return fail("--size takes WIDTHxHEIGHT");
            }
            options.width = width;
            options.height = height;
        } else if (name == "--fps" && number && *number > 0 && *number <= 1000) {
            options.fps = *number;
        } else if (name == "--crf" && number && *number >= 0 && *number <= 51 &&
                   *number == std::floor(*number)) {
            options.crf = static_cast<int>(*number);
        } else if (name == "--preset") {
            const std::vector<std::string>& presets = H264Presets();
            if (std::find(presets.begin(), presets.end(), value) == presets.end()) {
                std::string known;
                for (const std::string& preset : presets) {
                    known += (known.empty() ? "" : ", ") + preset;
                }
                return fail("--preset takes one of " + known);
            }
            options.preset = value;
        } else if ((name == "--start" || name == "--seconds") && number && *number >= 0 &&
                   *number > kLongestSeconds) {
            return fail(name + " " + value + " is too long: at most " +
                        std::to_string(static_cast<int64_t>(kLongestSeconds)) + " seconds");
        } else if (name == "--start" && number && *number >= 0) {
            options.start = *number;
        } else if (name == "--seconds" && number && *number >= 0) {
            options.seconds = *number;
        } else if (name == "--seed" && number && *number >= 0 && *number <= 4294967295.0 &&
                   *number == std::floor(*number)) {
            options.seed = static_cast<uint32_t>(*number);
        } else if (name == "--idlerate" && number && *number >= 0 && *number <= 100000 &&
                   *number == std::floor(*number)) {
            options.idleRate = static_cast<int>(*number);
        } else {
            return fail("bad option " + name + " " + value);
        }
    }
    if (options.output.empty()) {
        return fail(
            "--render needs an output: a folder, a .mp4, .mkv, .webm or .y4m file, or - "
            "(standard output)");
    }
    // Checked after the loop, since --format may come after the output.
    if (options.output == "-" && IsVideoFile(RenderFormat(options))) {
        return fail(
            "a video file cannot go to standard output (it is written out of order); "
            "name a file");
    }
    // --song is required whatever the output.
    if (options.song.empty()) {
        return fail("--render needs --song FILE");
    }
    return options;
}

}  // namespace sv
