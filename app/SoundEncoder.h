// Inside the video export: the sound stream of a video file. Takes 16-bit interleaved stereo
// at any rate, converts it to what the codec takes (sample format, and rate: Opus runs at
// 48 kHz), and encodes it in the codec's frames. Only VideoEncoder.cpp uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FfmpegSupport.h"

struct AVAudioFifo;
struct SwrContext;

namespace sv {

class SoundEncoder {
  public:
    SoundEncoder() = default;
    ~SoundEncoder();
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    // Adds the stream to `format` and opens `codec` (`bitRate` 0: the codec's choice) for
    // stereo from `inputRate`. False with a sentence naming the `what` encoder in `error`.
    bool Open(AVFormatContext* format, const AVCodec* codec, int64_t bitRate, int inputRate,
              const std::string& what, std::string* error);
    // Encodes the samples (whole codec frames; the rest waits for more). Returns FFmpeg's
    // result (negative: failed).
    int Encode(const std::vector<int16_t>& samples);
    // Encodes what waits, as a last, shorter frame, and ends the stream.
    int Finish();

  private:
    int Convert(const uint8_t** input, int count);
    int SendFrames(bool all);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* context_ = nullptr;
    AVStream* stream_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    int frameSamples_ = 1024;
    int64_t samplesSent_ = 0;
};

}  // namespace sv
