// Inside the video export: what its picture and sound encoders share. Includes FFmpeg's
// headers; only the export's own modules (VideoEncoder.cpp, SoundEncoder.*) include this.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace sv {

// FFmpeg's sentence for an error code.
std::string AvError(int code);

// A codec context for `codec` and a new stream of `format` for it (in `stream`); null when
// out of memory. The context asks for global headers when the container wants them.
AVCodecContext* NewCodecContext(AVFormatContext* format, const AVCodec* codec, AVStream** stream);

// Opens the context with `options` (freed) and copies its parameters to `stream`. False with
// a sentence naming the `what` encoder in `error`.
bool OpenCodec(AVCodecContext* context, AVStream* stream, AVDictionary** options,
               const std::string& what, std::string* error);

// Sends `frame` (null: the end of the stream) to the encoder and writes the packets that
// come out to `format`, interleaved by time. Returns FFmpeg's result (negative: failed).
int EncodeAndWrite(AVFormatContext* format, AVCodecContext* context, AVStream* stream,
                   const AVFrame* frame);

}  // namespace sv
