// Builds small Standard MIDI Files for tests: format 0, one track, events at absolute ticks.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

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
        AppendLength(track_, tick - lastTick_);
        lastTick_ = tick;
        track_.insert(track_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> file{'M',
                                  'T',
                                  'h',
                                  'd',
                                  0,
                                  0,
                                  0,
                                  6,
                                  0,
                                  0,
                                  0,
                                  1,
                                  static_cast<uint8_t>(division_ >> 8),
                                  static_cast<uint8_t>(division_)};
        std::vector<uint8_t> track = track_;
        for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) {
            track.push_back(b);
        }
        for (uint8_t b : {'M', 'T', 'r', 'k'}) {
            file.push_back(b);
        }
        for (int shift = 24; shift >= 0; shift -= 8) {
            file.push_back(static_cast<uint8_t>(track.size() >> shift));
        }
        file.insert(file.end(), track.begin(), track.end());
        return file;
    }
    void Save(const std::string& path) const {
        std::vector<uint8_t> bytes = Bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

  private:
    static void AppendLength(std::vector<uint8_t>& out, uint32_t value) {
        uint8_t groups[5];
        int count = 0;
        do {
            groups[count++] = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        while (count > 1) {
            out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
        }
        out.push_back(groups[0]);
    }

    uint16_t division_;
    uint32_t lastTick_ = 0;
    std::vector<uint8_t> track_;
};

}  // namespace svtest
