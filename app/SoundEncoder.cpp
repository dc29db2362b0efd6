/*
 * Encodes interleaved 16-bit stereo into one audio stream of an FFmpeg output. Open adds the
 * stream, opens the codec at its chosen format and rate, and sets up a resampler, a FIFO and a
 * reusable frame; it must succeed before Encode or Finish. Encode resamples into the FIFO and
 * sends every whole codec frame. Finish drains the resampler, sends what is left as a last frame
 * and then ends the stream, so it is called once, after the last Encode.
 */
#include "app/SoundEncoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace sv {
namespace {

// The codec's own rate when it takes `wanted`, else its highest (Opus runs at 48 kHz).
int ChooseSampleRate(const AVCodec* codec, int wanted) {
    if (codec->supported_samplerates == nullptr) {
        return wanted;
    }
    int best = 0;
    // The list ends with 0; asking for 44100 from a codec that lists only 48000 gives 48000.
    for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate) {
        if (*rate == wanted) {
            return wanted;
        }
        best = std::max(best, *rate);
    }
    return best;
}

}  // namespace

SoundEncoder::~SoundEncoder() {
    avcodec_free_context(&context_);
    swr_free(&resampler_);
    if (fifo_ != nullptr) {
        av_audio_fifo_free(fifo_);
    }
    av_frame_free(&frame_);
}

bool SoundEncoder::Open(AVFormatContext* format, const AVCodec* codec, int64_t bitRate,
                        int inputRate, const std::string& what, std::string* error) {
    format_ = format;
    context_ = NewCodecContext(format, codec, &stream_);
    if (context_ == nullptr) {
        *error = "out of memory";
        return false;
    }
    context_->sample_fmt =
        codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    context_->sample_rate = ChooseSampleRate(codec, inputRate);
    // A time base of one sample makes each frame's pts a sample count.
    context_->time_base = AVRational{1, context_->sample_rate};
    context_->bit_rate = bitRate;
    av_channel_layout_default(&context_->ch_layout, 2);
    AVDictionary* options = nullptr;
    if (!OpenCodec(context_, stream_, &options, what, error)) {
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler_, &context_->ch_layout, context_->sample_fmt,
                            context_->sample_rate, &stereo, AV_SAMPLE_FMT_S16, inputRate, 0,
                            nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        *error = "the sound converter does not start";
        return false;
    }
    const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    // A fixed codec frame size is used as is; a codec with none, or one that takes any size, gets
    // 1024-sample frames.
    frameSamples_ = context_->frame_size > 0 && !variable ? context_->frame_size : 1024;
    // Starts with room for four frames; av_audio_fifo_write grows it when more arrive.
    fifo_ = av_audio_fifo_alloc(context_->sample_fmt, 2, frameSamples_ * 4);
    frame_ = av_frame_alloc();
    if (fifo_ == nullptr || frame_ == nullptr) {
        *error = "out of memory";
        return false;
    }
    return true;
}

int SoundEncoder::Encode(const std::vector<int16_t>& samples) {
    const uint8_t* input[] = {reinterpret_cast<const uint8_t*>(samples.data())};
    // Two values make one sample pair; an odd last value is not converted.
    const int result = Convert(input, static_cast<int>(samples.size() / 2));
    return result < 0 ? result : SendFrames(false);
}

// Convert(nullptr, 0) asks the resampler for the samples it still buffers; each later step runs
// only if the one before it succeeded.
int SoundEncoder::Finish() {
    // What the resampler still holds, then the rest of the FIFO.
    int result = Convert(nullptr, 0);
    if (result >= 0) {
        result = SendFrames(true);
    }
    if (result >= 0) {
        result = EncodeAndWrite(format_, context_, stream_, nullptr);
    }
    return result;
}

// Converts `count` input samples (none: the resampler's rest) into the FIFO.
int SoundEncoder::Convert(const uint8_t** input, int count) {
    // An upper bound on the output for `count` inputs; it is 0 when nothing is buffered or given.
    const int room = swr_get_out_samples(resampler_, count);
    if (room <= 0) {
        return 0;
    }
    uint8_t** converted = nullptr;
    int result =
        av_samples_alloc_array_and_samples(&converted, nullptr, 2, room, context_->sample_fmt, 0);
    if (result < 0) {
        return result;
    }
    result = swr_convert(resampler_, converted, room, input, count);
    if (result > 0) {
        result = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), result);
    }
    av_freep(&converted[0]);
    av_freep(&converted);
    return result;
}

// Sends whole frames from the FIFO; with `all` the rest as a last, shorter one.
int SoundEncoder::SendFrames(bool all) {
    int result = 0;
    while (result >= 0 &&
           (av_audio_fifo_size(fifo_) >= frameSamples_ || (all && av_audio_fifo_size(fifo_) > 0))) {
        const int count = std::min(frameSamples_, av_audio_fifo_size(fifo_));
        // Dropping the last buffer lets av_frame_get_buffer allocate a fresh one for this frame.
        av_frame_unref(frame_);
        frame_->format = context_->sample_fmt;
        frame_->sample_rate = context_->sample_rate;
        frame_->nb_samples = frameSamples_;
        av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout);
        result = av_frame_get_buffer(frame_, 0);
        if (result < 0) {
            break;
        }
        // A codec that takes no short last frame gets one padded with silence.
        av_samples_set_silence(frame_->data, 0, frameSamples_, 2, context_->sample_fmt);
        av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), count);
        // With frameSamples_ 1024 and 300 samples left, a codec that allows a small last frame
        // gets 300 samples; any other codec gets 1024, of which 724 are silence.
        if ((context_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0) {
            frame_->nb_samples = count;
        }
        // Pts counts the samples sent, padding included, in the 1/rate time base.
        frame_->pts = samplesSent_;
        samplesSent_ += frame_->nb_samples;
        result = EncodeAndWrite(format_, context_, stream_, frame_);
    }
    return result;
}

}  // namespace sv
