/*
 * Writes a video file from rendered frames and sound through FFmpeg, with the encoding done on a
 * worker thread. Open silences FFmpeg's log and calls Start, which opens the container, both
 * codecs and the file, writes the header and only then starts the worker. The caller's thread
 * queues frames and sound with WriteFrame and WriteAudio under one mutex. The worker takes jobs in
 * order, encodes them outside the lock and returns each frame's buffer to a spare list that
 * TakeBuffer hands back for reuse. Finish stops the worker once the queue is empty, then flushes
 * and closes; a file left unfinished is deleted.
 */
#include "app/VideoEncoder.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/FfmpegSupport.h"
#include "app/SoundEncoder.h"

namespace sv {
namespace {

// Frames queued for the encoding thread: enough to keep it busy while the show renders the
// next one, few enough to bound the memory of a 1920 x 1080 render.
constexpr size_t kMaxQueuedFrames = 3;

// The muxer and encoder names are looked up in FFmpeg; the two name fields for display only appear
// in messages.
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
    // Mp4 lands here, as does any value the switch does not name.
    return {"mp4", "libx264", "H.264", "aac", "AAC"};
}

// Only the vector that isFrame selects holds data.
struct Job {
    std::vector<uint32_t> pixels;  // a frame, or
    std::vector<int16_t> samples;  // sound
    bool isFrame = false;
};

class FfmpegEncoder final : public VideoEncoder {
  public:
    explicit FfmpegEncoder(VideoSettings settings) : settings_(std::move(settings)) {}
    // The worker is joined before Close frees the contexts it encodes with; a file that was
    // created but never finished is removed.
    ~FfmpegEncoder() override {
        StopWorker();
        Close();
        if (fileOpened_ && !finished_) {
            std::error_code ignored;
            std::filesystem::remove(settings_.path, ignored);
        }
    }

    // On failure, Close frees whatever OpenAll made, and the file is removed only when avio_open
    // had created it.
    bool Start(std::string* error) {
        if (!OpenAll(error)) {
            Close();
            std::error_code ignored;
            if (fileOpened_) {
                std::filesystem::remove(settings_.path, ignored);
            }
            return false;
        }
        // The worker starts only after the header was written, so it never sees a half-open
        // format.
        worker_ = std::thread([this] { Run(); });
        return true;
    }

    // Returns a buffer that a finished frame used, or an empty vector when none waits.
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
        // Blocks the caller while kMaxQueuedFrames frames wait or are being encoded; the worker's
        // decrement wakes it.
        changed_.wait(lock, [this] { return queuedFrames_ < kMaxQueuedFrames; });
        ++queuedFrames_;
        queue_.push_back({std::move(pixels), {}, true});
        changed_.notify_all();
    }

    // Sound is not counted against the limit, so WriteAudio never waits.
    void WriteAudio(std::vector<int16_t> samples) override {
        std::lock_guard lock(mutex_);
        queue_.push_back({{}, std::move(samples), false});
        changed_.notify_all();
    }

    bool Finish(std::string* error) override {
        // Run returns only with an empty queue, so every job queued before this point is encoded
        // or, after a failure, dropped.
        StopWorker();
        if (failure_.empty()) {
            Flush();
        }
        Close();
        if (!failure_.empty()) {
            *error = "cannot write " + settings_.path + ": " + failure_;
            return false;
        }
        // Marks success so the destructor keeps the file.
        finished_ = true;
        return true;
    }

  private:
    bool OpenAll(std::string* error) {
        const ContainerCodecs codecs = CodecsFor(settings_.container);
        const AVCodec* video = avcodec_find_encoder_by_name(codecs.videoEncoder);
        const AVCodec* audio = avcodec_find_encoder_by_name(codecs.audioEncoder);
        // Checks both encoders so the message names the first one that is missing.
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
        // 4:2:0 pictures hold colour for 2 x 2 pixel blocks, so a size such as 1921x1080 is
        // refused.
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
        // Both streams are set up before avio_open, so a codec failure creates no file.
        if (!OpenVideo(video, error) || !OpenAudio(audio, error)) {
            return false;
        }
        const int opened = avio_open(&format_->pb, settings_.path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            *error = "cannot write " + settings_.path + ": " + AvError(opened) +
                     "; choose a writable folder";
            return false;
        }
        // Set as soon as the file exists, so any later failure removes it.
        fileOpened_ = true;
        const int header = avformat_write_header(format_, nullptr);
        if (header < 0) {
            *error = "cannot write " + settings_.path + ": " + AvError(header);
            return false;
        }
        return true;
    }

    bool OpenVideo(const AVCodec* codec, std::string* error) {
        videoContext_ = NewCodecContext(format_, codec, &videoStream_);
        if (videoContext_ == nullptr) {
            *error = "out of memory";
            return false;
        }
        AVCodecContext* c = videoContext_;
        // 29.97 becomes 2997/100; the time base is its inverse, so each frame's pts is its index.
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
        c->thread_count = 0;  // the encoder's own choice for the cores there are
        AVDictionary* options = nullptr;
        if (settings_.container == VideoContainer::Webm) {
            // Constant quality at the encoder's quickest setting: an export is not a master.
            av_dict_set(&options, "crf", "32", 0);
            av_dict_set(&options, "b", "0", 0);
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
        } else {
            // x264 options: the speed preset and the constant-rate factor from the settings.
            av_dict_set(&options, "preset", settings_.preset.c_str(), 0);
            av_dict_set(&options, "crf", std::to_string(settings_.crf).c_str(), 0);
        }
        videoStream_->avg_frame_rate = rate;
        if (!OpenCodec(c, videoStream_, &options, CodecsFor(settings_.container).videoName,
                       error)) {
            return false;
        }
        // Same size in and out, with only BGRA turned into YUV 4:2:0, so point sampling is used.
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
        // The picture is allocated once; EncodeFrame makes it writable before each use.
        return av_frame_get_buffer(picture_, 0) >= 0;
    }

    bool OpenAudio(const AVCodec* codec, std::string* error) {
        // AAC in MP4 at 192 kb/s, Opus in WebM at 160 kb/s.
        int64_t bitRate = 0;  // FLAC: lossless
        if (settings_.container == VideoContainer::Mp4) {
            bitRate = 192000;
        } else if (settings_.container == VideoContainer::Webm) {
            bitRate = 160000;
        }
        sound_ = std::make_unique<SoundEncoder>();
        return sound_->Open(format_, codec, bitRate, settings_.sampleRate,
                            CodecsFor(settings_.container).audioName, error);
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            // Wakes for a job or for stopping; it leaves only when stopping finds the queue empty.
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            Job job = std::move(queue_.front());
            queue_.pop_front();
            // Encoding runs unlocked so the caller can queue the next frame meanwhile.
            lock.unlock();
            // After the first failure, jobs are dropped unencoded, but frames still free their
            // slot.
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

    // stopping_ is set under the lock so Run cannot miss it between its check and its wait; the
    // joinable check lets Finish and the destructor both call this.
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
        // Bytes per source row: four per BGRA pixel.
        const int stride[] = {settings_.width * 4};
        if (made >= 0) {
            sws_scale(scaler_, source, stride, 0, settings_.height, picture_->data,
                      picture_->linesize);
            // Pts counts the frames actually encoded, in the 1/fps time base.
            picture_->pts = framesSent_++;
            made = EncodeAndWrite(format_, videoContext_, videoStream_, picture_);
        }
        NoteFailure(made);
    }

    void EncodeSound(const std::vector<int16_t>& samples) { NoteFailure(sound_->Encode(samples)); }

    void Flush() {
        // Sound is finished first, then the video encoder's held frames are written, and the
        // trailer follows only when nothing failed.
        NoteFailure(sound_->Finish());
        NoteFailure(EncodeAndWrite(format_, videoContext_, videoStream_, nullptr));
        if (failure_.empty()) {
            NoteFailure(av_write_trailer(format_));
        }
    }

    void NoteFailure(int result) {
        // Only the first failure is kept.
        if (result < 0 && failure_.empty()) {
            failure_ = AvError(result);
        }
    }

    void Close() {
        // The file is closed before the format is freed, and a failing close becomes the failure
        // Finish reports.
        if (format_ != nullptr && format_->pb != nullptr) {
            if (avio_closep(&format_->pb) < 0 && failure_.empty()) {
                failure_ = "the file cannot be closed";
            }
        }
        avformat_free_context(format_);
        format_ = nullptr;
        avcodec_free_context(&videoContext_);
        sound_.reset();
        sws_freeContext(scaler_);
        scaler_ = nullptr;
        // Every pointer ends up null, so the destructor's later call finds nothing to free.
        av_frame_free(&picture_);
    }

    VideoSettings settings_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* videoContext_ = nullptr;
    AVStream* videoStream_ = nullptr;
    std::unique_ptr<SoundEncoder> sound_;
    SwsContext* scaler_ = nullptr;
    AVFrame* picture_ = nullptr;
    int64_t framesSent_ = 0;
    bool fileOpened_ = false;
    bool finished_ = false;
    std::string failure_;  // the encoding thread's first failure; read after it stopped

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<std::vector<uint32_t>> spare_;
    // Frames queued plus the one being encoded; the count drops only after encoding.
    size_t queuedFrames_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace

// x264's preset names, from fastest to slowest.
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
    // On failure, Start has filled `error` and the encoder is destroyed, so null is returned.
    if (!encoder->Start(error)) {
        return nullptr;
    }
    return encoder;
}

}  // namespace sv
