/*
 * Wraps the libav encoder steps used for writing output files. Call NewCodecContext first for a
 * context and a fresh stream, then fill in the context, then call OpenCodec, which starts the
 * encoder and copies its settings to the stream. EncodeAndWrite then sends each frame, or a null
 * frame to flush, and writes every packet the encoder returns.
 */
#include "app/FfmpegSupport.h"

namespace sv {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

AVCodecContext* NewCodecContext(AVFormatContext* format, const AVCodec* codec, AVStream** stream) {
    AVCodecContext* context = avcodec_alloc_context3(codec);
    *stream = avformat_new_stream(format, nullptr);
    // Either failure returns null. avcodec_free_context accepts a null context, so one that was
    // allocated is still freed.
    if (context == nullptr || *stream == nullptr) {
        avcodec_free_context(&context);
        return nullptr;
    }
    // For containers that keep codec headers in the file header, the encoder must put them in
    // extradata instead of in the stream.
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    return context;
}

bool OpenCodec(AVCodecContext* context, AVStream* stream, AVDictionary** options,
               const std::string& what, std::string* error) {
    const int result = avcodec_open2(context, context->codec, options);
    // The options are freed whether or not the open succeeded, so the caller's dictionary is
    // always used up.
    av_dict_free(options);
    if (result < 0) {
        *error = "the " + what + " encoder does not start: " + AvError(result);
        return false;
    }
    // The parameters are copied only after the open, once the encoder has filled them in.
    avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    return true;
}

int EncodeAndWrite(AVFormatContext* format, AVCodecContext* context, AVStream* stream,
                   const AVFrame* frame) {
    int result = avcodec_send_frame(context, frame);
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) {
        return AVERROR(ENOMEM);
    }
    while (result >= 0) {
        result = avcodec_receive_packet(context, packet);
        // EAGAIN means the encoder needs more input, and EOF means a flush has finished. Both end
        // the loop with success.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            result = 0;
            break;
        }
        if (result < 0) {
            break;
        }
        // Converts the packet's times from the codec's time base to the stream's, which the muxer
        // may have changed.
        av_packet_rescale_ts(packet, context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        result = av_interleaved_write_frame(format, packet);
    }
    av_packet_free(&packet);
    return result;
}

}  // namespace sv
