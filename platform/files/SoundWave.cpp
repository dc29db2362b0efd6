// The RIFF/WAVE reader behind sndPlaySound.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/files/Sound.h"

namespace sv {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Little-endian, as every RIFF field is: the bytes 0x10 0x00 read as 16.
uint16_t ReadU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t ReadU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Compares four bytes only; the caller must make sure four bytes exist at `at`.
bool IsTag(const uint8_t* at, const char* tag) {
    return std::memcmp(at, tag, 4) == 0;
}

// The "fmt " chunk: PCM (also inside the extensible header, whose sub-format starts with the
// PCM code) with a layout we can play.
bool ReadFormat(const uint8_t* chunk, uint32_t size, WaveSound* sound) {
    if (size < 16) {
        return false;
    }
    uint16_t format = ReadU16(chunk);
    if (format == kFormatExtensible && size >= 26) {
        // The sub-format starts at byte 24 and its first two bytes hold the real code; an
        // extensible chunk shorter than 26 bytes keeps 0xFFFE and is refused.
        format = ReadU16(chunk + 24);
    }
    sound->channels = ReadU16(chunk + 2);
    sound->sampleRate = ReadU32(chunk + 4);
    sound->bitsPerSample = ReadU16(chunk + 14);
    return format == kFormatPcm && (sound->channels == 1 || sound->channels == 2) &&
           sound->sampleRate != 0 && (sound->bitsPerSample == 8 || sound->bitsPerSample == 16);
}

}  // namespace

bool ParseWave(const std::vector<uint8_t>& bytes, WaveSound* sound) {
    const size_t size = bytes.size();
    if (sound == nullptr || size < 12 || !IsTag(bytes.data(), "RIFF") ||
        !IsTag(bytes.data() + 8, "WAVE")) {
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    // A whole chunk header (tag and length) must remain; `at` never passes `size`, because a chunk
    // reaching past the end ends the loop below.
    while (size - at >= 8) {
        const uint8_t* header = bytes.data() + at;
        const uint32_t declared = ReadU32(header + 4);
        const size_t body = at + 8;
        // A length larger than what is left is cut: 1000 declared with 600 bytes left gives 600.
        const size_t available = std::min<size_t>(declared, size - body);
        if (IsTag(header, "fmt ")) {
            if (!ReadFormat(bytes.data() + body, static_cast<uint32_t>(available), sound)) {
                return false;
            }
            haveFormat = true;
        } else if (IsTag(header, "data")) {
            // The data can only be cut into frames once the format is known, so a data chunk
            // before "fmt " fails the file.
            if (!haveFormat) {
                return false;
            }
            const size_t frameBytes = size_t{sound->channels} * (sound->bitsPerSample / 8);
            // Drops a trailing partial frame: 16-bit stereo has 4-byte frames, so 1001 bytes keep
            // 1000.
            const size_t wholeFrames = available - available % frameBytes;
            sound->samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(body + wholeFrames));
            return !sound->samples.empty();
        }
        // Chunks are padded to an even length.
        const size_t next = body + size_t{declared} + (declared & 1);
        if (next > size) {
            break;
        }
        at = next;
    }
    return false;
}

}  // namespace sv
