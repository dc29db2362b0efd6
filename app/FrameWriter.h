// Writes rendered frames on a pool of threads, so that encoding uses every core while the
// show renders the next frames: PNG files in a folder, or a YUV4MPEG2 stream (to a file or to
// standard output) whose frames are written in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameEncoding.h"
#include "app/PngBands.h"

namespace sv {

// What a render writes: PNG frames, a YUV4MPEG2 stream (both by FrameWriter), or a video
// file with sound (VideoEncoder).
enum class FrameFormat { Png, Y4m, Mp4, Mkv, Webm };

// The kind of output a name asks for: "-" (standard output) and names ending in ".y4m" (any
// case) are YUV4MPEG2 streams, ".mp4", ".mkv" and ".webm" video files; anything else is a
// folder of PNG frames.
FrameFormat FormatForOutput(const std::string& output);
// "png", "y4m", "mp4", "mkv" or "webm" (any case); nullopt for anything else.
std::optional<FrameFormat> ParseFrameFormat(const std::string& name);
// True for the formats FrameWriter does not write: video files with sound.
bool IsVideoFile(FrameFormat format);
// The extension (".avi", any case) of a name that looks like a picture, sound or video file
// this program cannot write, so that it is not taken for a folder of frames; empty otherwise.
std::string UnwritableMediaExtension(const std::string& output);

struct FrameOutput {
    FrameFormat format = FrameFormat::Png;
    std::string path;  // the folder, the stream's file, or "-" for standard output
    int width = 0;
    int height = 0;
    double fps = 30.0;
};

class FrameWriter {
  public:
    // `threads` encoders; 0: one per core.
    explicit FrameWriter(FrameOutput output, unsigned threads = 0);
    // Waits for every queued frame to be written.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Creates the folder, or opens the stream and writes its header. False with the reason in
    // `error`; nothing may be written then.
    bool Open(std::string* error);
    // A buffer for the next frame's pixels: one that an earlier frame was written from when
    // there is one (its content is stale), so frames cost no allocation.
    std::vector<uint32_t> TakeBuffer();
    // Queues the next frame (0xFFRRGGBB pixels of the output's size, taken over); frames are
    // numbered from 0 in the order they come. Waits while a few frames per encoder are queued.
    void Write(std::vector<uint32_t> pixels);
    // Queues the next frame from a picture kept up to date between frames (0xFFRRGGBB pixels
    // of the output's size, read before this returns), of which only the `changed` areas
    // differ from the picture of the previous frame queued this way. A stream keeps its
    // planes and computes only the samples of the changed areas again (the first frame, and
    // one after frames queued by Write, whole); PNG files keep the compressed bands of rows
    // nothing changed in (PngBands), or, when most changed, the pool encodes a copy of the
    // picture. Waits as Write does.
    void WritePicture(const uint32_t* pixels, const std::vector<Rect>& changed);
    // Waits until everything queued is written; false if anything failed (what failed in
    // `failure`: the frame's file or the stream).
    bool Finish(std::string* failure);

    // The file frame `index` of a PNG folder is written to.
    static std::string PngPath(const std::string& folder, int64_t index);

  private:
    struct Frame {
        int64_t index;
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> encoded;  // a stream frame encoded already: written as it is
    };
    // Queues `frame` under the next number once fewer than maxPending_ frames wait.
    void Queue(Frame frame);
    // A stream frame's buffer from a written frame (its content stale), or an empty one.
    std::vector<uint8_t> TakeBytes();
    void Run();
    // Encodes one frame; PNG frames are written at once, stream frames handed to WriteInOrder.
    void Encode(Frame frame);
    // Writes the finished stream frames that are next in order; `lock` holds mutex_.
    void WriteInOrder(std::unique_lock<std::mutex>& lock);
    void NoteFailure(const std::string& what);

    FrameOutput output_;
    size_t maxPending_;
    std::FILE* stream_ = nullptr;
    bool ownsStream_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> queue_;
    std::map<int64_t, std::vector<uint8_t>> encoded_;  // stream frames waiting for their turn
    std::vector<std::vector<uint32_t>> sparePixels_;   // written frames' buffers, for reuse
    std::vector<std::vector<uint8_t>> spareBytes_;
    // WritePicture's stream frame (marker and planes) as of the last picture; empty: none, or
    // Write was called since.
    std::vector<uint8_t> pictureFrame_;
    // WritePicture's PNG file as of the last picture; none: none yet, or Write was called
    // since.
    std::optional<PngBands> pngBands_;
    int64_t nextIndex_ = 0;    // the number of the next frame queued
    int64_t nextToWrite_ = 0;  // the stream's next frame
    int64_t finished_ = 0;     // frames done (written or failed)
    bool writing_ = false;     // a worker is writing to the stream
    bool stopping_ = false;
    std::string failure_;
    std::vector<std::thread> workers_;
};

}  // namespace sv
