// Builds small Standard MIDI Files for tests: format 0, one track, events at absolute ticks.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/smf/SmfBytes.h"

namespace svtest {

class MidiBytes {
  public:
    explicit MidiBytes(uint16_t division = 480) : division_(division) {}

    MidiBytes& Tempo(uint32_t tick, uint32_t microsPerQuarter) {
        return Event(tick, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsPerQuarter >> 16),
                            static_cast<uint8_t>(microsPerQuarter >> 8),
                            static_cast<uint8_t>(microsPerQuarter)});
    }
    MidiBytes& NoteOn(uint32_t tick, uint8_t channel, uint8_t note, uint8_t velocity) {
        return Event(tick, {static_cast<uint8_t>(0x90 | channel), note, velocity});
    }
    MidiBytes& NoteOff(uint32_t tick, uint8_t channel, uint8_t note) {
        return Event(tick, {static_cast<uint8_t>(0x80 | channel), note, 0});
    }
    MidiBytes& TrackName(uint32_t tick, const std::string& name) {
        std::vector<uint8_t> bytes{0xFF, 0x03, static_cast<uint8_t>(name.size())};
        bytes.insert(bytes.end(), name.begin(), name.end());
        return Event(tick, bytes);
    }

    // Events must be added in tick order.
    MidiBytes& Event(uint32_t tick, std::vector<uint8_t> bytes) {
        sv::test::Append(track_, sv::test::Vlq(tick - lastTick_));
        lastTick_ = tick;
        track_.insert(track_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    std::vector<uint8_t> Bytes() const {
        sv::test::Bytes track = track_;
        sv::test::Append(track, {0x00, 0xFF, 0x2F, 0x00});
        return sv::test::Concat({sv::test::Header(0, 1, division_), sv::test::Track(track)});
    }
    void Save(const std::string& path) const {
        std::vector<uint8_t> bytes = Bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

  private:
    uint16_t division_;
    uint32_t lastTick_ = 0;
    std::vector<uint8_t> track_;
};

}  // namespace svtest
