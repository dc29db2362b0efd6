#include "app/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace sv {
namespace {

// Frames queued for the encoding thread: enough to keep it busy while the show renders the
// next one, few enough to bound the memory of a 1920 x 1080 render.
constexpr size_t kMaxQueuedFrames = 3;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct ContainerCodecs {
    const char* muxer;
    const char* videoEncoder;
    const char* videoName;
    const char* audioEncoder;
    const char* audioName;
};

ContainerCodecs CodecsFor(VideoContainer container) {
    switch (container) {
        case VideoContainer::Mkv:
            return {"matroska", "libx264", "H.264", "flac", "FLAC"};
        case VideoContainer::Webm:
            return {"webm", "libvpx-vp9", "VP9", "libopus", "Opus"};
        case VideoContainer::Mp4:
            break;
    }
    return {"mp4", "libx264", "H.264", "aac", "AAC"};
}

// The codec's own rate when it takes `wanted`, else its highest (Opus runs at 48 kHz).
int ChooseSampleRate(const AVCodec* codec, int wanted) {
    if (codec->supported_samplerates == nullptr) {
        return wanted;
    }
    int best = 0;
    for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate) {
        if (*rate == wanted) {
            return wanted;
        }
        best = std::max(best, *rate);
    }
    return best;
}

struct Job {
    std::vector<uint32_t> pixels;  // a frame, or
    std::vector<int16_t> samples;  // sound
    bool isFrame = false;
};

class FfmpegEncoder final : public VideoEncoder {
  public:
    explicit FfmpegEncoder(VideoSettings settings) : settings_(std::move(settings)) {}
    ~FfmpegEncoder() override {
        StopWorker();
        Close();
        if (fileOpened_ && !finished_) {
            std::error_code ignored;
            std::filesystem::remove(settings_.path, ignored);
        }
    }

    bool Start(std::string* error) {
        if (!OpenAll(error)) {
            Close();
            std::error_code ignored;
            if (fileOpened_) {
                std::filesystem::remove(settings_.path, ignored);
            }
            return false;
        }
        worker_ = std::thread([this] { Run(); });
        return true;
    }

    std::vector<uint32_t> TakeBuffer() override {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) {
            return {};
        }
        std::vector<uint32_t> buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }

    void WriteFrame(std::vector<uint32_t> pixels) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queuedFrames_ < kMaxQueuedFrames; });
        ++queuedFrames_;
        queue_.push_back({std::move(pixels), {}, true});
        changed_.notify_all();
    }

    void WriteAudio(std::vector<int16_t> samples) override {
        std::lock_guard lock(mutex_);
        queue_.push_back({{}, std::move(samples), false});
        changed_.notify_all();
    }

    bool Finish(std::string* error) override {
        StopWorker();
        if (failure_.empty()) {
            Flush();
        }
        Close();
        if (!failure_.empty()) {
            *error = "cannot write " + settings_.path + ": " + failure_;
            return false;
        }
        finished_ = true;
        return true;
    }

  private:
    bool OpenAll(std::string* error) {
        const ContainerCodecs codecs = CodecsFor(settings_.container);
        const AVCodec* video = avcodec_find_encoder_by_name(codecs.videoEncoder);
        const AVCodec* audio = avcodec_find_encoder_by_name(codecs.audioEncoder);
        for (auto [codec, name, encoder] :
             {std::tuple{video, codecs.videoName, codecs.videoEncoder},
              std::tuple{audio, codecs.audioName, codecs.audioEncoder}}) {
            if (codec == nullptr) {
                *error = std::string("the installed FFmpeg libraries have no ") + name +
                         " encoder (" + encoder +
                         "); install Debian's libavcodec with it, or choose another container";
                return false;
            }
        }
        if (settings_.width % 2 != 0 || settings_.height % 2 != 0) {
            *error = "a video needs an even width and height (" + std::to_string(settings_.width) +
                     "x" + std::to_string(settings_.height) + " is not); choose another --size";
            return false;
        }
        if (avformat_alloc_output_context2(&format_, nullptr, codecs.muxer,
                                           settings_.path.c_str()) < 0) {
            *error = std::string("the installed FFmpeg libraries cannot write ") + codecs.muxer +
                     " files; choose another container";
            return false;
        }
        if (!OpenVideo(video, error) || !OpenAudio(audio, error)) {
            return false;
        }
        const int opened = avio_open(&format_->pb, settings_.path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            *error = "cannot write " + settings_.path + ": " + AvError(opened) +
                     "; choose a writable folder";
            return false;
        }
        fileOpened_ = true;
        const int header = avformat_write_header(format_, nullptr);
        if (header < 0) {
            *error = "cannot write " + settings_.path + ": " + AvError(header);
            return false;
        }
        return true;
    }

    AVCodecContext* NewContext(const AVCodec* codec, AVStream** stream) {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        *stream = avformat_new_stream(format_, nullptr);
        if (context != nullptr && (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        return context;
    }

    bool FinishOpen(AVCodecContext* context, AVStream* stream, AVDictionary** options,
                    const char* what, std::string* error) {
        const int result = avcodec_open2(context, context->codec, options);
        av_dict_free(options);
        if (result < 0) {
            *error = std::string("the ") + what + " encoder does not start: " + AvError(result);
            return false;
        }
        avcodec_parameters_from_context(stream->codecpar, context);
        stream->time_base = context->time_base;
        return true;
    }

    bool OpenVideo(const AVCodec* codec, std::string* error) {
        videoContext_ = NewContext(codec, &videoStream_);
        if (videoContext_ == nullptr || videoStream_ == nullptr) {
            *error = "out of memory";
            return false;
        }
        AVCodecContext* c = videoContext_;
        const AVRational rate = av_d2q(settings_.fps, 100000);
        c->width = settings_.width;
        c->height = settings_.height;
        c->time_base = av_inv_q(rate);
        c->framerate = rate;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->color_range = AVCOL_RANGE_MPEG;
        c->thread_count = 0;  // one per core
        AVDictionary* options = nullptr;
        if (settings_.container == VideoContainer::Webm) {
            // Constant quality at the encoder's quickest setting: an export is not a master.
            av_dict_set(&options, "crf", "32", 0);
            av_dict_set(&options, "b", "0", 0);
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
        } else {
            av_dict_set(&options, "preset", settings_.preset.c_str(), 0);
            av_dict_set(&options, "crf", std::to_string(settings_.crf).c_str(), 0);
        }
        videoStream_->avg_frame_rate = rate;
        if (!FinishOpen(c, videoStream_, &options, CodecsFor(settings_.container).videoName,
                        error)) {
            return false;
        }
        scaler_ = sws_getContext(c->width, c->height, AV_PIX_FMT_BGRA, c->width, c->height,
                                 AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        picture_ = av_frame_alloc();
        if (scaler_ == nullptr || picture_ == nullptr) {
            *error = "the picture converter does not start";
            return false;
        }
        // Full-range RGB in, BT.709 limited-range YUV out, as the stream is tagged.
        sws_setColorspaceDetails(scaler_, sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        picture_->format = c->pix_fmt;
        picture_->width = c->width;
        picture_->height = c->height;
        return av_frame_get_buffer(picture_, 0) >= 0;
    }

    bool OpenAudio(const AVCodec* codec, std::string* error) {
        audioContext_ = NewContext(codec, &audioStream_);
        if (audioContext_ == nullptr || audioStream_ == nullptr) {
            *error = "out of memory";
            return false;
        }
        AVCodecContext* c = audioContext_;
        c->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        c->sample_rate = ChooseSampleRate(codec, settings_.sampleRate);
        c->time_base = AVRational{1, c->sample_rate};
        av_channel_layout_default(&c->ch_layout, 2);
        if (settings_.container == VideoContainer::Mp4) {
            c->bit_rate = 192000;
        } else if (settings_.container == VideoContainer::Webm) {
            c->bit_rate = 160000;
        }
        AVDictionary* options = nullptr;
        if (!FinishOpen(c, audioStream_, &options, CodecsFor(settings_.container).audioName,
                        error)) {
            return false;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&resampler_, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo,
                                AV_SAMPLE_FMT_S16, settings_.sampleRate, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0) {
            *error = "the sound converter does not start";
            return false;
        }
        const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
        frameSamples_ = c->frame_size > 0 && !variable ? c->frame_size : 1024;
        fifo_ = av_audio_fifo_alloc(c->sample_fmt, 2, frameSamples_ * 4);
        sound_ = av_frame_alloc();
        return fifo_ != nullptr && sound_ != nullptr;
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            Job job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            if (failure_.empty()) {
                job.isFrame ? EncodeFrame(job.pixels) : EncodeSound(job.samples);
            }
            lock.lock();
            if (job.isFrame) {
                --queuedFrames_;
                spare_.push_back(std::move(job.pixels));
                changed_.notify_all();
            }
        }
    }

    void StopWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) {
            worker_.join();
        }
    }

    void EncodeFrame(const std::vector<uint32_t>& pixels) {
        int made = av_frame_make_writable(picture_);
        const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(pixels.data())};
        const int stride[] = {settings_.width * 4};
        if (made >= 0) {
            sws_scale(scaler_, source, stride, 0, settings_.height, picture_->data,
                      picture_->linesize);
            picture_->pts = framesSent_++;
            made = Send(videoContext_, videoStream_, picture_);
        }
        NoteFailure(made);
    }

    void EncodeSound(const std::vector<int16_t>& samples) {
        const int count = static_cast<int>(samples.size() / 2);
        const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(samples.data())};
        const int room = swr_get_out_samples(resampler_, count);
        if (room <= 0) {
            return;
        }
        uint8_t** converted = nullptr;
        int result = av_samples_alloc_array_and_samples(&converted, nullptr, 2, room,
                                                        audioContext_->sample_fmt, 0);
        if (result >= 0) {
            result = swr_convert(resampler_, converted, room, source, count);
            if (result > 0) {
                result = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), result);
            }
            av_freep(&converted[0]);
            av_freep(&converted);
        }
        NoteFailure(result);
        SendSound(false);
    }

    // Sends whole frames of sound from the FIFO; with `all` the rest as a last, shorter one.
    void SendSound(bool all) {
        while (failure_.empty() && (av_audio_fifo_size(fifo_) >= frameSamples_ ||
                                    (all && av_audio_fifo_size(fifo_) > 0))) {
            const int count = std::min(frameSamples_, av_audio_fifo_size(fifo_));
            av_frame_unref(sound_);
            sound_->format = audioContext_->sample_fmt;
            sound_->sample_rate = audioContext_->sample_rate;
            sound_->nb_samples = frameSamples_;
            av_channel_layout_copy(&sound_->ch_layout, &audioContext_->ch_layout);
            int result = av_frame_get_buffer(sound_, 0);
            if (result >= 0) {
                // A codec that takes no short last frame gets one padded with silence.
                av_samples_set_silence(sound_->data, 0, frameSamples_, 2,
                                       audioContext_->sample_fmt);
                av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), count);
                if ((audioContext_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0) {
                    sound_->nb_samples = count;
                }
                sound_->pts = samplesSent_;
                samplesSent_ += sound_->nb_samples;
                result = Send(audioContext_, audioStream_, sound_);
            }
            NoteFailure(result);
        }
    }

    // Sends a frame (null: the end of the stream) and writes the packets that come out.
    int Send(AVCodecContext* context, AVStream* stream, const AVFrame* frame) {
        int result = avcodec_send_frame(context, frame);
        AVPacket* packet = av_packet_alloc();
        while (result >= 0) {
            result = avcodec_receive_packet(context, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                result = 0;
                break;
            }
            if (result < 0) {
                break;
            }
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format_, packet);
        }
        av_packet_free(&packet);
        return result;
    }

    void Flush() {
        if (audioContext_ != nullptr) {
            // What the resampler still holds, then the rest of the FIFO.
            EncodeSound({});
            uint8_t** converted = nullptr;
            const int room = swr_get_out_samples(resampler_, 0);
            if (room > 0 && av_samples_alloc_array_and_samples(&converted, nullptr, 2, room,
                                                               audioContext_->sample_fmt, 0) >= 0) {
                const int got = swr_convert(resampler_, converted, room, nullptr, 0);
                if (got > 0) {
                    av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), got);
                }
                av_freep(&converted[0]);
                av_freep(&converted);
            }
            SendSound(true);
            NoteFailure(Send(audioContext_, audioStream_, nullptr));
        }
        NoteFailure(Send(videoContext_, videoStream_, nullptr));
        if (failure_.empty()) {
            NoteFailure(av_write_trailer(format_));
        }
    }

    void NoteFailure(int result) {
        if (result < 0 && failure_.empty()) {
            failure_ = AvError(result);
        }
    }

    void Close() {
        if (format_ != nullptr && format_->pb != nullptr) {
            if (avio_closep(&format_->pb) < 0 && failure_.empty()) {
                failure_ = "the file cannot be closed";
            }
        }
        avformat_free_context(format_);
        format_ = nullptr;
        avcodec_free_context(&videoContext_);
        avcodec_free_context(&audioContext_);
        sws_freeContext(scaler_);
        scaler_ = nullptr;
        swr_free(&resampler_);
        if (fifo_ != nullptr) {
            av_audio_fifo_free(fifo_);
            fifo_ = nullptr;
        }
        av_frame_free(&picture_);
        av_frame_free(&sound_);
    }

    VideoSettings settings_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* videoContext_ = nullptr;
    AVCodecContext* audioContext_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* sound_ = nullptr;
    int frameSamples_ = 1024;
    int64_t framesSent_ = 0;
    int64_t samplesSent_ = 0;
    bool fileOpened_ = false;
    bool finished_ = false;
    std::string failure_;  // the encoding thread's first failure; read after it stopped

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<std::vector<uint32_t>> spare_;
    size_t queuedFrames_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace

const std::vector<std::string>& H264Presets() {
    static const std::vector<std::string> presets = {"ultrafast", "superfast", "veryfast", "faster",
                                                     "fast",      "medium",    "slow",     "slower",
                                                     "veryslow",  "placebo"};
    return presets;
}

std::unique_ptr<VideoEncoder> VideoEncoder::Open(const VideoSettings& settings,
                                                 std::string* error) {
    // What goes wrong is told by our own messages; the libraries' chatter (the encoder's
    // statistics, warnings) would bury the progress line.
    av_log_set_level(AV_LOG_QUIET);
    auto encoder = std::make_unique<FfmpegEncoder>(settings);
    if (!encoder->Start(error)) {
        return nullptr;
    }
    return encoder;
}

}  // namespace sv
