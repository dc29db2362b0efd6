/*
 * Prints a render's progress to a stream. Update prints at most once per interval, and Done prints
 * at once and ends the line. Print rewrites one line with a carriage return on a terminal and
 * writes whole lines otherwise. Line builds the text from the frame count and the elapsed time
 * measured from construction.
 */
#include "app/RenderProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sv {
namespace {

// A terminal line is rewritten this often; a log gets a line this much less often.
constexpr std::chrono::milliseconds kTerminalInterval(250);
constexpr std::chrono::seconds kLogInterval(2);

// Rounds to whole seconds, with negatives becoming 0. Under an hour it gives m:ss, otherwise
// h:mm:ss; for example 75 gives "1:15" and 3725 gives "1:02:05".
std::string Duration(double seconds) {
    const int64_t whole = std::llround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                      static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
    }
    return text;
}

}  // namespace

RenderProgress::RenderProgress(std::ostream& out, bool terminal, double fps, int64_t totalFrames,
                               bool estimated)
    : out_(out), terminal_(terminal), fps_(fps), total_(totalFrames), estimated_(estimated) {}

std::string RenderProgress::Line(int64_t frames, double elapsedSeconds) const {
    std::string line = "frames " + std::to_string(frames);
    // An estimate the render has run past says nothing any more.
    const bool totalKnown = total_ > 0 && frames <= total_;
    if (totalKnown) {
        line += "/" + std::string(estimated_ ? "~" : "") + std::to_string(total_);
    }
    if (elapsedSeconds > 0 && frames > 0) {
        // Frames divided by fps is the seconds of video done; dividing by the elapsed time gives
        // the multiple. For example, 120 frames at 30 fps in 2 s gives 2.00x.
        const double speed = static_cast<double>(frames) / fps_ / elapsedSeconds;
        char text[64];
        std::snprintf(text, sizeof text, "  %.2fx real time", speed);
        line += text;
        if (totalKnown) {
            // The remaining frames divided by the frames made per second of work. For example,
            // with a total of 600 and 120 done in 2 s, that is 480 / 60 = 8 s, shown as "0:08
            // left".
            const double left = static_cast<double>(total_ - frames) /
                                (static_cast<double>(frames) / elapsedSeconds);
            line += "  " + std::string(estimated_ ? "about " : "") + Duration(left) + " left";
        }
    }
    return line;
}

RenderProgress::~RenderProgress() {
    // Only a terminal line can be left without its end; log lines end as they are written.
    if (lineOpen_) {
        out_ << "\n";
        out_.flush();
    }
}

void RenderProgress::Update(int64_t frames) {
    const Clock::time_point now = Clock::now();
    const auto interval =
        terminal_ ? Clock::duration(kTerminalInterval) : Clock::duration(kLogInterval);
    // lastPrinted_ starts at began_, so nothing is printed until one interval after construction.
    if (now - lastPrinted_ < interval) {
        return;
    }
    lastPrinted_ = now;
    Print(frames);
}

void RenderProgress::Done(int64_t frames) {
    Print(frames);
    // Log lines already end in a newline, so only the terminal line needs one here.
    if (terminal_) {
        out_ << "\n";
        lineOpen_ = false;
    }
    out_.flush();
}

void RenderProgress::Print(int64_t frames) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - began_).count();
    const std::string line = Line(frames, elapsed);
    if (terminal_) {
        // Blanks cover what a shorter line would leave behind; a 40-character line followed by a
        // 37-character one gets 3 blanks.
        const size_t blank = lastLength_ > line.size() ? lastLength_ - line.size() : 0;
        out_ << "\r" << line << std::string(blank, ' ');
        lastLength_ = line.size();
        lineOpen_ = true;
    } else {
        out_ << line << "\n";
    }
    out_.flush();
}

}  // namespace sv
