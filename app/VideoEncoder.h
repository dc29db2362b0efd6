// Writing a show to a video file with its sound, in-process with FFmpeg's libraries. Nothing
// outside VideoEncoder.cpp includes an FFmpeg header.
//
// Containers and codecs: MP4 = H.264 + AAC, Matroska = H.264 + FLAC, WebM = VP9 + Opus.
// Pictures are 4:2:0, BT.709, limited range, tagged as such. Frame k is shown at k / fps;
// the sound starts with the first frame. Encoding runs on a thread of its own (the H.264
// and VP9 encoders add threads of their own), so the show renders the next frame meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sv {

enum class VideoContainer { Mp4, Mkv, Webm };

struct VideoSettings {
    std::string path;
    VideoContainer container = VideoContainer::Mp4;
    int width = 1920;  // even: 4:2:0 pictures have no half chroma samples
    int height = 1080;
    double fps = 60.0;
    int crf = 18;                     // H.264 quality (0..51, lower is better)
    std::string preset = "veryfast";  // H.264 speed preset
    int sampleRate = 44100;           // of the samples given; stereo, 16-bit, interleaved
};

// The H.264 speed presets --preset accepts, fastest first.
const std::vector<std::string>& H264Presets();

class VideoEncoder {
  public:
    // Finds the codecs, opens them and the file, and writes the file's header. Null with a
    // sentence for the user in `error` (what failed and what to do) when the codecs are not
    // in the installed libraries, the size is odd or the file cannot be written; nothing is
    // left on disk then.
    static std::unique_ptr<VideoEncoder> Open(const VideoSettings& settings, std::string* error);
    // Without Finish the file is removed.
    virtual ~VideoEncoder() = default;

    // A buffer for the next frame's pixels, reused from an earlier frame when one is free.
    virtual std::vector<uint32_t> TakeBuffer() = 0;
    // Queues the next frame: 0xFFRRGGBB pixels of the settings' size, taken over. Waits while
    // a few frames are queued.
    virtual void WriteFrame(std::vector<uint32_t> pixels) = 0;
    // Queues the next samples (interleaved stereo at the settings' rate).
    virtual void WriteAudio(std::vector<int16_t> samples) = 0;
    // Encodes everything queued, ends the streams and closes the file so that it plays.
    // False with the reason in `error`; the file is removed then.
    virtual bool Finish(std::string* error) = 0;
};

}  // namespace sv
