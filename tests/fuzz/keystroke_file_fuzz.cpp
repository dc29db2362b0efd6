// Fuzzes the keystroke file's decoding: any bytes give at most 500 whole records, and the
// records written back give exactly the bytes they came from (the header and the whole
// records), so nothing read is lost or invented.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/KeystrokeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static std::array<sv::KeystrokeRecord, sv::kMaxKeystrokes> records;
    const int16_t count = sv::DecodeKeystrokes(bytes, records);
    if (count < 0 || count > sv::kMaxKeystrokes) {
        __builtin_trap();
    }
    if (count == 0) {
        return 0;
    }
    const size_t used = sv::kKeystrokeHeader.size() + sv::kKeystrokeRecordSize * count;
    if (used > size || sv::EncodeKeystrokes(records.data(), count) != bytes.substr(0, used)) {
        __builtin_trap();
    }
    return 0;
}
