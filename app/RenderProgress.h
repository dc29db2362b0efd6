// The progress of a render on the terminal: frames done out of the total, the speed as a
// multiple of real time and the time left. On a terminal one line is rewritten in place
// (carriage return) a few times a second; otherwise (a log file, a pipe) a plain line is
// written every few seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace sv {

class RenderProgress {
  public:
    // `totalFrames`: the frames the render will write, or an estimate when `estimated`
    // (the song's length is known to the second, the release tail not at all); 0: unknown.
    RenderProgress(std::ostream& out, bool terminal, double fps, int64_t totalFrames,
                   bool estimated);
    // Ends a line left open on the terminal (a render that failed), so that what follows
    // starts on a line of its own.
    ~RenderProgress();
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;

    // Notes that `frames` frames are written; prints when it is time to.
    void Update(int64_t frames);
    // Prints the final state and ends the line.
    void Done(int64_t frames);

    // The line for `frames` done after `elapsedSeconds` of work (no line ending).
    std::string Line(int64_t frames, double elapsedSeconds) const;

  private:
    using Clock = std::chrono::steady_clock;
    void Print(int64_t frames);

    std::ostream& out_;
    bool terminal_;
    double fps_;
    int64_t total_;
    bool estimated_;
    Clock::time_point began_ = Clock::now();
    Clock::time_point lastPrinted_ = began_;
    size_t lastLength_ = 0;  // of the line on the terminal, to blank what a shorter one leaves
    bool lineOpen_ = false;  // a line on the terminal waits for its end
};

}  // namespace sv
