/*
 * Turns raw track-name bytes into UTF-8 and fits them into a fixed-width channel label.
 * TrackNameText keeps bytes that already scan as UTF-8 and otherwise maps each byte as Latin-1.
 * ChannelLabel puts the two-digit channel number in front and passes the name through
 * FitToCharacters, which counts whole UTF-8 sequences rather than bytes.
 */
#include "app/ChannelLabel.h"
#include "app/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace sv {
namespace {

constexpr size_t kNameCharacters = 14;

bool IsUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8SequenceLength(s + i, bytes.size() - i);
        // A length of 0 marks a byte that starts no valid sequence, so one such byte sends the
        // whole name to Latin1ToUtf8. An empty name counts as UTF-8.
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            out += byte;
        } else {
            // Each high byte becomes two bytes. For example, 0xE9 gives 0xC0|3 = 0xC3, then
            // 0x80|0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string TrackNameText(const std::string& rawName) {
    return IsUtf8(rawName) ? rawName : Latin1ToUtf8(rawName);
}

std::string ChannelLabel(int channel, const std::string& rawName) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d - ", channel);
    return number + FitToCharacters(TrackNameText(rawName), kNameCharacters);
}

std::string FitToCharacters(const std::string& utf8, size_t characters) {
    std::string fitted;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t taken = 0;
    for (size_t i = 0; i < utf8.size() && taken < characters; ++taken) {
        // A stray byte counts as one character, so the loop always moves on.
        const size_t n = std::max<size_t>(Utf8SequenceLength(s + i, utf8.size() - i), 1);
        fitted.append(utf8, i, n);
        i += n;
    }
    // The blanks pad the count of characters, not bytes. For example, "Bass" fitted to 14 takes 4
    // characters and gets 10 blanks.
    fitted.append(characters - taken, ' ');
    return fitted;
}

}  // namespace sv
