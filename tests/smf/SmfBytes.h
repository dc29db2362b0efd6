// Builders for Standard MIDI File byte fixtures and a byte source for the reader's Mf_getc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace sv::test {

using Bytes = std::vector<uint8_t>;

// `from` must not be `to`.
inline void Append(Bytes& to, const Bytes& from) {
    // Grown first and copied into: GCC 12 at -O3 misreads the bounds of a range insert
    // into a vector whose size it has tracked through push_backs (a false -Warray-bounds).
    const size_t start = to.size();
    to.resize(start + from.size());
    std::copy(from.begin(), from.end(), to.begin() + static_cast<std::ptrdiff_t>(start));
}

inline Bytes BigEndian32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

inline Bytes Chunk(const std::string& tag, const Bytes& body) {
    Bytes out(tag.begin(), tag.end());
    Append(out, BigEndian32(static_cast<uint32_t>(body.size())));
    Append(out, body);
    return out;
}

inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
    return Chunk("MThd", {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                          static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                          static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
}

inline Bytes Track(const Bytes& events) {
    return Chunk("MTrk", events);
}

// A variable-length quantity, most significant group first.
inline Bytes Vlq(uint32_t value) {
    Bytes groups{static_cast<uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) {
        groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    }
    return groups;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        Append(out, part);
    }
    return out;
}

// A meta event at delta 0 (or `delta`) with the given type and data.
inline Bytes Meta(uint8_t type, const Bytes& data, uint32_t delta = 0) {
    Bytes out = Vlq(delta);
    out.push_back(0xFF);
    out.push_back(type);
    Append(out, Vlq(static_cast<uint32_t>(data.size())));
    Append(out, data);
    return out;
}

inline Bytes EndOfTrack() {
    return Meta(0x2F, {});
}

// The byte source behind Mf_getc. Asking again and again after the end means the reader is
// looping on -1: the source throws after a few such calls so a test fails instead of hanging.
class ByteSource {
  public:
    static constexpr int kCallsAfterEndAllowed = 8;

    static void Set(const Bytes& bytes) {
        Instance().bytes_ = bytes;
        Instance().position_ = 0;
        Instance().callsAfterEnd_ = 0;
    }
    static int Getc() {
        ByteSource& self = Instance();
        if (self.position_ < self.bytes_.size()) {
            return self.bytes_[self.position_++];
        }
        if (++self.callsAfterEnd_ > kCallsAfterEndAllowed) {
            throw std::runtime_error("the reader keeps fetching after the end of input");
        }
        return -1;
    }
    static int CallsAfterEnd() { return Instance().callsAfterEnd_; }
    static size_t Position() { return Instance().position_; }

  private:
    static ByteSource& Instance() {
        static ByteSource source;
        return source;
    }
    Bytes bytes_;
    size_t position_ = 0;
    int callsAfterEnd_ = 0;
};

}  // namespace sv::test
