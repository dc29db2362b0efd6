/*
 * Builds a render's outputs from its options and sends each frame and each block of sound to them.
 * Open picks one picture output by the format: a VideoEncoder for video-file formats, otherwise a
 * FrameWriter. It adds a WavWriter when --audio names a file. After a successful Open exactly one
 * of video_ and frames_ is set, so the write methods test video_ alone. Finish closes each output
 * that was opened.
 */
#include "app/RenderOutput.h"

#include "platform/midi/MidiOut.h"

namespace sv {
namespace {

// Called only for formats IsVideoFile accepts; any format other than Mkv and Webm gets the Mp4
// container.
VideoContainer ContainerOf(FrameFormat format) {
    switch (format) {
        case FrameFormat::Mkv:
            return VideoContainer::Mkv;
        case FrameFormat::Webm:
            return VideoContainer::Webm;
        default:
            return VideoContainer::Mp4;
    }
}

}  // namespace

std::unique_ptr<RenderOutput> RenderOutput::Open(const RenderOptions& options, std::string* error) {
    const FrameFormat format = RenderFormat(options);
    // The output name's extension is checked only without --format; a format given explicitly is
    // written whatever the name ends in.
    if (!options.format) {
        if (const std::string extension = UnwritableMediaExtension(options.output);
            !extension.empty()) {
            *error = "cannot write " + extension + " files (" + options.output +
                     "); name a .mp4, .mkv, .webm or .y4m file or a folder for PNG frames, or "
                     "choose one with --format";
            return nullptr;
        }
    }
    std::unique_ptr<RenderOutput> output(new RenderOutput);
    if (IsVideoFile(format)) {
        VideoSettings settings;
        settings.path = options.output;
        settings.container = ContainerOf(format);
        // Open expects WithFormatDefaults to have run, so the 0 from value_or reaches the writer
        // only when a size or rate is still missing.
        settings.width = options.width.value_or(0);
        settings.height = options.height.value_or(0);
        settings.fps = options.fps.value_or(0);
        settings.crf = options.crf;
        settings.preset = options.preset;
        // The video's sound and the WAV file share kOfflineSampleRate, so WriteSound can hand both
        // the same samples.
        settings.sampleRate = kOfflineSampleRate;
        output->video_ = VideoEncoder::Open(settings, error);
        if (output->video_ == nullptr) {
            return nullptr;
        }
    } else {
        FrameOutput frames;
        frames.format = format;
        frames.path = options.output;
        frames.width = options.width.value_or(0);
        frames.height = options.height.value_or(0);
        frames.fps = options.fps.value_or(0);
        output->frames_ = std::make_unique<FrameWriter>(frames);
        if (!output->frames_->Open(error)) {
            return nullptr;
        }
    }
    if (!options.audio.empty()) {
        output->wav_ = std::make_unique<WavWriter>(options.audio, kOfflineSampleRate, 2);
        // Returning null here destroys `output`, and with it the video or frames opened above.
        if (!output->wav_->Open(error)) {
            return nullptr;
        }
    }
    return output;
}

RenderOutput::~RenderOutput() = default;

std::vector<uint32_t> RenderOutput::TakeBuffer() {
    return video_ != nullptr ? video_->TakeBuffer() : frames_->TakeBuffer();
}

void RenderOutput::WriteFrame(std::vector<uint32_t> pixels) {
    if (video_ != nullptr) {
        video_->WriteFrame(std::move(pixels));
    } else {
        frames_->Write(std::move(pixels));
    }
}

void RenderOutput::WritePicture(const RenderPicture& picture) {
    if (video_ != nullptr) {
        // The picture is copied into a buffer the encoder hands out, so its buffers are reused;
        // the encoder does not use the changed areas.
        std::vector<uint32_t> pixels = video_->TakeBuffer();
        pixels.assign(picture.Pixels().begin(), picture.Pixels().end());
        video_->WriteFrame(std::move(pixels));
    } else {
        // A FrameWriter gets the pixels in place, along with the areas the last Update changed.
        frames_->WritePicture(picture.Pixels().data(), picture.Changed());
    }
}

void RenderOutput::WriteSound(std::vector<int16_t> samples) {
    // Empty blocks reach neither the WAV file nor the video.
    if (samples.empty()) {
        return;
    }
    if (wav_ != nullptr) {
        // The WAV writer must take the samples before they are moved into the video; in the other
        // order it would get an emptied vector.
        wav_->Write(samples);
    }
    if (video_ != nullptr) {
        video_->WriteAudio(std::move(samples));
    }
}

bool RenderOutput::Finish(std::string* error) {
    // Each output is finished even after another one failed, and all of them report into the same
    // `error`.
    bool ok = true;
    if (frames_ != nullptr) {
        std::string failedPath;
        // FrameWriter reports only the failing path; the sentence for the user is built here.
        if (!frames_->Finish(&failedPath)) {
            *error = "cannot write " + failedPath;
            ok = false;
        }
    }
    if (video_ != nullptr && !video_->Finish(error)) {
        ok = false;
    }
    if (wav_ != nullptr && !wav_->Finish(error)) {
        ok = false;
    }
    return ok;
}

}  // namespace sv
