/*
 * Turns rendered frames into PNG files or a YUV4MPEG2 stream on a pool of worker threads. The
 * render thread calls Open, then Write or WritePicture for each frame, then Finish. Queue numbers
 * each frame and blocks while too many are outstanding, Run hands frames to Encode, and stream
 * frames pass through WriteInOrder so they reach the stream in number order however the workers
 * finish. The queue, spare buffers, counters and failure are all guarded by mutex_, and changed_
 * wakes both idle workers and waiting callers.
 */
#include "app/FrameWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace sv {
namespace {

// Frames queued or being encoded per encoder: enough to keep every encoder busy while the
// show renders, few enough that a 1920 x 1080 render holds a bounded amount of memory.
constexpr size_t kPendingPerEncoder = 2;

// Each char goes through unsigned char because std::tolower is only defined for values
// representable as unsigned char (or EOF).
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

unsigned EncoderCount(unsigned asked) {
    if (asked != 0) {
        return asked;
    }
    // std::thread::hardware_concurrency may report 0 when it cannot tell, hence at least one
    // encoder.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Names and extensions of the formats, in the order of FrameFormat.
constexpr struct {
    FrameFormat format;
    const char* name;
} kFormatNames[] = {{FrameFormat::Png, "png"},
                    {FrameFormat::Y4m, "y4m"},
                    {FrameFormat::Mp4, "mp4"},
                    {FrameFormat::Mkv, "mkv"},
                    {FrameFormat::Webm, "webm"}};

// The lower-case extension of the name's last component, without the dot; "" when the
// component has none or is nothing but one (".y4m" is a hidden folder's name).
std::string Extension(const std::string& output) {
    // Only the last component counts: "out.y4m/frames" gives "", and "Clip.Y4M" gives "y4m".
    const std::string name = std::filesystem::path(output).filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return Lower(name.substr(dot + 1));
}

}  // namespace

FrameFormat FormatForOutput(const std::string& output) {
    if (output == "-") {
        return FrameFormat::Y4m;
    }
    const std::string extension = Extension(output);
    for (const auto& entry : kFormatNames) {
        // The Png entry is skipped because PNG is only the fallback, so a name ending in ".png"
        // still means a folder of frames.
        if (entry.format != FrameFormat::Png && extension == entry.name) {
            return entry.format;
        }
    }
    return FrameFormat::Png;
}

std::optional<FrameFormat> ParseFrameFormat(const std::string& name) {
    for (const auto& entry : kFormatNames) {
        if (Lower(name) == entry.name) {
            return entry.format;
        }
    }
    return std::nullopt;
}

bool IsVideoFile(FrameFormat format) {
    return format != FrameFormat::Png && format != FrameFormat::Y4m;
}

std::string UnwritableMediaExtension(const std::string& output) {
    static const char* const kMedia[] = {"avi", "mov",  "m4v", "mpg", "mpeg", "ogv", "ogg",
                                         "flv", "wmv",  "ts",  "3gp", "gif",  "png", "jpg",
                                         "wav", "flac", "mp3", "m4a", "opus", "aac"};
    const std::string extension = Extension(output);
    for (const char* media : kMedia) {
        // The extension comes back lower-cased: "Movie.AVI" gives ".avi".
        if (extension == media) {
            return "." + extension;
        }
    }
    return "";
}

std::string FrameWriter::PngPath(const std::string& folder, int64_t index) {
    char name[32];
    // Six zero-padded digits, so index 7 is frame_000007.png; from index 1000000 the name simply
    // grows longer.
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return folder + "/" + name;
}

// With 8 encoders, maxPending_ is 16; the workers start at once and sleep in Run until a frame is
// queued or the writer stops.
FrameWriter::FrameWriter(FrameOutput output, unsigned threads)
    : output_(std::move(output)), maxPending_(kPendingPerEncoder * EncoderCount(threads)) {
    const unsigned count = EncoderCount(threads);
    for (unsigned i = 0; i < count; ++i) {
        workers_.emplace_back([this] { Run(); });
    }
}

// Run returns only once the queue is empty, so these joins wait for every queued frame; standard
// output is only flushed, never closed.
FrameWriter::~FrameWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    if (stream_ != nullptr) {
        if (ownsStream_) {
            std::fclose(stream_);
        } else {
            std::fflush(stream_);
        }
    }
}

bool FrameWriter::Open(std::string* error) {
    if (output_.format == FrameFormat::Png) {
        std::error_code ignored;
        // The error is ignored because is_directory decides: a folder that already existed passes
        // as well as one just created.
        std::filesystem::create_directories(output_.path, ignored);
        if (!std::filesystem::is_directory(output_.path)) {
            *error = "cannot create the folder " + output_.path;
            return false;
        }
        return true;
    }
    if (output_.path == "-") {
        // Standard output is borrowed, so ownsStream_ stays false and the destructor flushes it
        // rather than closing it.
        stream_ = stdout;
    } else {
        stream_ = std::fopen(output_.path.c_str(), "wb");
        ownsStream_ = true;
    }
    const std::string header = Y4mHeader(output_.width, output_.height, output_.fps);
    if (stream_ == nullptr ||
        std::fwrite(header.data(), 1, header.size(), stream_) != header.size()) {
        *error = "cannot write " + output_.path;
        return false;
    }
    return true;
}

std::vector<uint32_t> FrameWriter::TakeBuffer() {
    std::lock_guard lock(mutex_);
    if (sparePixels_.empty()) {
        return {};
    }
    std::vector<uint32_t> buffer = std::move(sparePixels_.back());
    sparePixels_.pop_back();
    return buffer;
}

void FrameWriter::Write(std::vector<uint32_t> pixels) {
    // Clearing pictureFrame_ and pngBands_ makes the next WritePicture encode the whole picture,
    // since its changed areas only describe differences from the previous WritePicture frame.
    pictureFrame_.clear();
    pngBands_.reset();
    Queue({0, std::move(pixels), {}});
}

void FrameWriter::WritePicture(const uint32_t* pixels, const std::vector<Rect>& changed) {
    const size_t count = static_cast<size_t>(output_.width) * output_.height;
    if (output_.format == FrameFormat::Png) {
        if (!pngBands_) {
            pngBands_.emplace(output_.width, output_.height);
        }
        std::vector<uint8_t> file = TakeBytes();
        // When Take fills `file`, the PNG is queued already compressed; otherwise the byte buffer
        // goes back to the spares and a copy of the pixels is queued for a worker to compress.
        if (pngBands_->Take(pixels, changed, &file)) {
            Queue({0, {}, std::move(file)});
            return;
        }
        {
            std::lock_guard lock(mutex_);
            spareBytes_.push_back(std::move(file));
        }
        std::vector<uint32_t> copy = TakeBuffer();
        copy.assign(pixels, pixels + count);
        Queue({0, std::move(copy), {}});
        return;
    }
    // pictureFrame_ is updated in place and a copy is queued, because a worker may still be
    // writing an earlier copy while the next picture changes it.
    if (pictureFrame_.empty()) {
        EncodeY4mFrame(output_.width, output_.height, pixels, &pictureFrame_);
    } else {
        uint8_t* planes = pictureFrame_.data() + kY4mFrameMarker.size();
        for (const Rect& area : changed) {
            UpdateY4mPlanes(output_.width, output_.height, pixels, area, planes);
        }
    }
    std::vector<uint8_t> bytes = TakeBytes();
    bytes.assign(pictureFrame_.begin(), pictureFrame_.end());
    Queue({0, {}, std::move(bytes)});
}

void FrameWriter::Queue(Frame frame) {
    std::unique_lock lock(mutex_);
    // With maxPending_ 4, frames 0 to 3 queued and none finished, frame 4 waits here until a
    // worker finishes one.
    changed_.wait(lock,
                  [this] { return nextIndex_ - finished_ < static_cast<int64_t>(maxPending_); });
    frame.index = nextIndex_++;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
}

std::vector<uint8_t> FrameWriter::TakeBytes() {
    std::lock_guard lock(mutex_);
    if (spareBytes_.empty()) {
        return {};
    }
    std::vector<uint8_t> bytes = std::move(spareBytes_.back());
    spareBytes_.pop_back();
    return bytes;
}

bool FrameWriter::Finish(std::string* failure) {
    std::unique_lock lock(mutex_);
    // Stream frames count as finished only once written, so this waits for the last one to reach
    // the stream, not merely to be encoded.
    changed_.wait(lock, [this] { return finished_ == nextIndex_; });
    if (stream_ != nullptr && std::fflush(stream_) != 0 && failure_.empty()) {
        failure_ = output_.path;
    }
    if (failure != nullptr) {
        *failure = failure_;
    }
    return failure_.empty();
}

void FrameWriter::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // stopping, and everything taken
        }
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // Encoding runs unlocked, so several workers encode at once and the render thread can keep
        // queueing.
        Encode(std::move(frame));
        lock.lock();
    }
}

void FrameWriter::Encode(Frame frame) {
    if (output_.format == FrameFormat::Png) {
        const std::string path = PngPath(output_.path, frame.index);
        const bool ok = frame.encoded.empty()
                            ? WritePng(path, output_.width, output_.height, frame.pixels.data())
                            : WritePngFile(path, {{frame.encoded.data(), frame.encoded.size()}});
        std::unique_lock lock(mutex_);
        // Only the buffer that was actually used goes back to the spares.
        if (frame.encoded.empty()) {
            sparePixels_.push_back(std::move(frame.pixels));
        } else {
            spareBytes_.push_back(std::move(frame.encoded));
        }
        if (!ok) {
            NoteFailure(path);
        }
        ++finished_;
        changed_.notify_all();
        return;
    }
    std::vector<uint8_t> bytes = std::move(frame.encoded);
    // Empty bytes mean a frame queued by Write, whose pixels are encoded here into a reused
    // buffer.
    if (bytes.empty()) {
        bytes = TakeBytes();
        EncodeY4mFrame(output_.width, output_.height, frame.pixels.data(), &bytes);
    }
    std::unique_lock lock(mutex_);
    // Frames from WritePicture carry no pixel buffer; only a real one is kept for reuse.
    if (frame.pixels.capacity() != 0) {
        sparePixels_.push_back(std::move(frame.pixels));
    }
    encoded_.emplace(frame.index, std::move(bytes));
    // If another worker is writing, this frame just waits in encoded_, and that worker's loop
    // finds it after its current write.
    if (!writing_) {
        WriteInOrder(lock);
    }
}

void FrameWriter::WriteInOrder(std::unique_lock<std::mutex>& lock) {
    writing_ = true;
    // Frames 1 and 2 encoded before frame 0 wait in encoded_; when frame 0 arrives, this loop
    // writes 0, 1 and 2, then stops at the missing 3.
    auto next = encoded_.find(nextToWrite_);
    while (next != encoded_.end()) {
        std::vector<uint8_t> bytes = std::move(next->second);
        encoded_.erase(next);
        // Other encoders go on while this one writes; only one writes at a time.
        lock.unlock();
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
        lock.lock();
        spareBytes_.push_back(std::move(bytes));
        if (!ok) {
            NoteFailure(output_.path);
        }
        // A failed write still advances, so later frames and Finish never wait on it.
        ++nextToWrite_;
        ++finished_;
        changed_.notify_all();
        next = encoded_.find(nextToWrite_);
    }
    writing_ = false;
}

void FrameWriter::NoteFailure(const std::string& what) {
    if (failure_.empty()) {
        failure_ = what;
    }
}

}  // namespace sv
