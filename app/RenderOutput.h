// Where a render's pictures and sound go: PNG frames or a YUV4MPEG2 stream (FrameWriter), or
// a video file with its sound (VideoEncoder), and the sound alone as a WAV file (--audio).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameWriter.h"
#include "app/OfflineRender.h"
#include "app/RenderPicture.h"
#include "app/VideoEncoder.h"
#include "app/WavWriter.h"

namespace sv {

class RenderOutput {
  public:
    // Opens what `options` (with the format's defaults filled in) ask for. Null with a
    // sentence for the user in `error` when the output's name has an extension no format
    // has, or something cannot be opened; no video or WAV file is left then.
    static std::unique_ptr<RenderOutput> Open(const RenderOptions& options, std::string* error);
    // Without Finish, the video and WAV files are removed (frames written stay).
    ~RenderOutput();

    // True when the sound is written somewhere (a video file or --audio).
    bool WantsSound() const { return video_ != nullptr || wav_ != nullptr; }
    // A buffer for the next frame's pixels (its content is stale).
    std::vector<uint32_t> TakeBuffer();
    // The next frame, 0xFFRRGGBB pixels of the render's size, taken over.
    void WriteFrame(std::vector<uint32_t> pixels);
    // The next frame: the picture as it is now (its changed areas tell a stream what to
    // encode again).
    void WritePicture(const RenderPicture& picture);
    // The next sound: interleaved stereo at kOfflineSampleRate.
    void WriteSound(std::vector<int16_t> samples);
    // Finishes everything; false with what failed in `error`.
    bool Finish(std::string* error);

  private:
    RenderOutput() = default;

    std::unique_ptr<FrameWriter> frames_;
    std::unique_ptr<VideoEncoder> video_;
    std::unique_ptr<WavWriter> wav_;
};

}  // namespace sv
