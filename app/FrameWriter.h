// Writes rendered frames as PNG files on a thread of its own, so encoding overlaps the
// rendering of the next frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sv {

// Writes one image of 0xFFRRGGBB pixels (rows of `width`) as an 8-bit RGB PNG. Frames are
// mostly flat areas: no row filters and the fastest compression keep the files small and the
// encoding quick. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);

class FrameWriter {
  public:
    FrameWriter();
    // Waits for every queued frame to be written.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues a frame (the pixels are taken over); waits while a few frames are still queued.
    void Write(std::string path, int width, int height, std::vector<uint32_t> pixels);
    // Waits until everything queued is written; false if any frame failed (the first failed
    // path in `failedPath`).
    bool Finish(std::string* failedPath);

  private:
    struct Frame {
        std::string path;
        int width;
        int height;
        std::vector<uint32_t> pixels;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::string failedPath_;
    std::thread worker_;
};

}  // namespace sv
