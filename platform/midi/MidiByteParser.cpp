// The MIDI byte stream parser of the raw and sequencer inputs.
#include "platform/midi/MidiIn.h"

namespace sv {
namespace {

constexpr uint8_t kFirstRealTime = 0xF8;
constexpr uint8_t kFirstSystem = 0xF0;

// Data bytes a channel message carries after its status.
int DataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

uint32_t MidiByteParser::Feed(uint8_t byte) {
    if (byte >= kFirstRealTime) {
        return 0;  // clock, start, stop, active sensing...: they never interrupt a message
    }
    if (byte >= kFirstSystem) {
        // System-exclusive and system common messages end running status; their data bytes
        // (up to the next status byte, which also ends a system-exclusive message) are
        // skipped.
        status_ = 0;
        dataWanted_ = 0;
        skipping_ = byte != 0xF7;
        return 0;
    }
    if (byte >= 0x80) {
        status_ = byte;
        skipping_ = false;
        dataSeen_ = 0;
        dataWanted_ = DataBytesOf(byte);
        return 0;
    }
    if (skipping_ || status_ == 0) {
        return 0;
    }
    if (dataWanted_ == 0) {
        // Running status: a data byte after a complete message starts the next one.
        dataSeen_ = 0;
        dataWanted_ = DataBytesOf(status_);
    }
    if (dataSeen_ == 0) {
        firstData_ = byte;
    }
    ++dataSeen_;
    if (dataSeen_ < DataBytesOf(status_)) {
        return 0;
    }
    dataWanted_ = 0;
    const uint8_t secondData = DataBytesOf(status_) == 2 ? byte : 0;
    return uint32_t{status_} | uint32_t{firstData_} << 8 | uint32_t{secondData} << 16;
}

}  // namespace sv
