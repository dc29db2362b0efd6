/*
 * Writes interleaved 16-bit PCM sound to a WAV file as it arrives. Open writes a 44-byte header
 * with zero sizes, Write appends samples and counts their bytes, and Finish seeks back to rewrite
 * the header with that count before closing. A failed write only sets a flag, which Finish turns
 * into an error. If Finish does not succeed, the file is removed, either by Finish itself or by
 * the destructor through Remove.
 */
#include "app/WavWriter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace sv {
namespace {

// A RIFF chunk's size field is 32-bit: the data chunk may hold at most this much (over six
// hours of 44.1 kHz stereo).
constexpr uint64_t kLargestData = 0xFFFFFFFFull - 36;

constexpr size_t kHeaderSize = 44;
using HeaderBytes = std::array<uint8_t, kHeaderSize>;

// Stores the low `size` bytes of `value`, least significant first; for example 44100 (0xAC44) with
// size 4 becomes 44 AC 00 00.
void PutLe(HeaderBytes& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutTag(HeaderBytes& bytes, size_t at, const char* tag) {
    std::memcpy(bytes.data() + at, tag, 4);
}

HeaderBytes Header(int sampleRate, int channels, uint32_t dataBytes) {
    const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
    HeaderBytes bytes{};
    PutTag(bytes, 0, "RIFF");
    // The RIFF size counts everything after its own 8 bytes of tag and size: the 36 remaining
    // header bytes plus the data.
    PutLe(bytes, 4, 36 + dataBytes, 4);
    PutTag(bytes, 8, "WAVE");
    PutTag(bytes, 12, "fmt ");
    PutLe(bytes, 16, 16, 4);
    PutLe(bytes, 20, 1, 2);  // PCM
    PutLe(bytes, 22, static_cast<uint32_t>(channels), 2);
    PutLe(bytes, 24, static_cast<uint32_t>(sampleRate), 4);
    // The byte rate is sampleRate times blockAlign; for stereo at 44100 Hz that is 44100 × 4 =
    // 176400.
    PutLe(bytes, 28, static_cast<uint32_t>(sampleRate) * blockAlign, 4);
    PutLe(bytes, 32, blockAlign, 2);
    PutLe(bytes, 34, 16, 2);  // bits per sample
    PutTag(bytes, 36, "data");
    PutLe(bytes, 40, dataBytes, 4);
    return bytes;
}

}  // namespace

WavWriter::WavWriter(std::string path, int sampleRate, int channels)
    : path_(std::move(path)), sampleRate_(sampleRate), channels_(channels) {}

WavWriter::~WavWriter() {
    if (file_ != nullptr) {
        Remove();
    }
}

bool WavWriter::Open(std::string* error) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno) +
                 "; choose a writable folder for --audio";
        return false;
    }
    const HeaderBytes header = Header(sampleRate_, channels_, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno);
        Remove();
        return false;
    }
    return true;
}

void WavWriter::Write(const std::vector<int16_t>& samples) {
    if (file_ == nullptr || failed_ || samples.empty()) {
        return;
    }
    // WAV samples are little-endian, as this machine's are.
    const size_t bytes = samples.size() * sizeof(int16_t);
    // Checking the limit before writing keeps the header's 32-bit size exact. Once `failed_` is
    // set, every later Write returns at once, and Finish reports the failure.
    if (dataBytes_ + bytes > kLargestData ||
        std::fwrite(samples.data(), 1, bytes, file_) != bytes) {
        failed_ = true;
        return;
    }
    dataBytes_ += bytes;
}

bool WavWriter::Finish(std::string* error) {
    if (file_ == nullptr) {
        return false;
    }
    // The narrowing cast cannot lose bits, because Write never lets `dataBytes_` grow past
    // kLargestData.
    const HeaderBytes header = Header(sampleRate_, channels_, static_cast<uint32_t>(dataBytes_));
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    // fclose is called first so the handle is released even when an earlier step failed; its
    // result is then combined with `ok`.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) {
        *error = "cannot write " + path_ +
                 (dataBytes_ >= kLargestData ? ": too long for a WAV file" : ": disk full?");
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        return false;
    }
    return true;
}

void WavWriter::Remove() {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace sv
