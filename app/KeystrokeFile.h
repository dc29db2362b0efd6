// The keystroke file's bytes: the characters "1.00", then records of 10 bytes, little-endian
// (delay 4, message 2, code 2, modifiers 2). Pure functions, so that they can be fuzzed alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/AppState.h"

namespace sv {

// A keystroke file: these four characters, then 10-byte records (delay 32 bits, message,
// code and modifiers 16 bits each, all little-endian).
inline constexpr std::string_view kKeystrokeHeader = "1.00";
inline constexpr size_t kKeystrokeRecordSize = 10;

// True when the bytes start with the header.
bool HasKeystrokeHeader(const std::string& bytes);
// The records of a keystroke file's bytes, into `records`; returns their count: 0 for bytes
// that do not start with the header, a last partial record left out, at most kMaxKeystrokes.
int16_t DecodeKeystrokes(const std::string& bytes,
                         std::array<KeystrokeRecord, kMaxKeystrokes>& records);
// The bytes of a keystroke file holding `count` records.
std::string EncodeKeystrokes(const KeystrokeRecord* records, int count);

}  // namespace sv
