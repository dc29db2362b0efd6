/*
 * Converts keystroke records to and from the file's bytes: a header, then fixed 10-byte records of
 * little-endian fields. Decoding checks the header, then reads whole records until the bytes or
 * the array run out. Encoding writes the header and then the fields in the same order.
 */
#include "app/KeystrokeFile.h"

namespace sv {
namespace {

uint32_t ReadLittleEndian(const char* bytes, int size) {
    uint32_t value = 0;
    // Works from the last byte down, so the first byte ends up least significant: bytes 0x34 0x12
    // read as 0x1234.
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[i]);
    }
    return value;
}

void AppendLittleEndian(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        // Writes the lowest byte first, mirroring ReadLittleEndian.
        bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

KeystrokeRecord DecodeRecord(const char* bytes) {
    KeystrokeRecord record;
    record.delay = ReadLittleEndian(bytes, 4);
    record.message = static_cast<uint16_t>(ReadLittleEndian(bytes + 4, 2));
    record.code = static_cast<uint16_t>(ReadLittleEndian(bytes + 6, 2));
    record.modifiers = static_cast<uint16_t>(ReadLittleEndian(bytes + 8, 2));
    return record;
}

}  // namespace

bool HasKeystrokeHeader(const std::string& bytes) {
    return bytes.compare(0, kKeystrokeHeader.size(), kKeystrokeHeader) == 0;
}

int16_t DecodeKeystrokes(const std::string& bytes,
                         std::array<KeystrokeRecord, kMaxKeystrokes>& records) {
    if (!HasKeystrokeHeader(bytes)) {
        return 0;
    }
    int16_t count = 0;
    size_t at = kKeystrokeHeader.size();
    // A trailing part shorter than 10 bytes is left out: the header plus 25 bytes gives 2 records.
    while (count < kMaxKeystrokes && at + kKeystrokeRecordSize <= bytes.size()) {
        records[count++] = DecodeRecord(bytes.data() + at);
        at += kKeystrokeRecordSize;
    }
    return count;
}

std::string EncodeKeystrokes(const KeystrokeRecord* records, int count) {
    std::string bytes(kKeystrokeHeader);
    bytes.reserve(kKeystrokeHeader.size() + kKeystrokeRecordSize * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        AppendLittleEndian(bytes, records[i].delay, 4);
        AppendLittleEndian(bytes, records[i].message, 2);
        AppendLittleEndian(bytes, records[i].code, 2);
        AppendLittleEndian(bytes, records[i].modifiers, 2);
    }
    return bytes;
}

}  // namespace sv
