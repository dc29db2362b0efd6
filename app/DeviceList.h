// The list of MIDI output devices as the configuration dialog shows it: the mapper entry
// first when its capabilities can be queried, then every device by number.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/midi/MidiOut.h"

namespace sv {

struct DeviceListEntry {
    std::string name;      // the list text
    int32_t deviceNumber;  // -1 for the mapper
    uint16_t technology;   // 0 when the capabilities could not be read
};

// The list as the dialog shows it: a failed capability query of a device keeps its position
// with the name "(unavailable)".
std::vector<DeviceListEntry> MidiDeviceList();
// The capabilities of a device (-1: the mapper) from the same source as the list.
uint16_t QueryMidiDeviceCaps(int32_t deviceId, MidiOutCaps* caps);

// Where the list and the queries get their answers: the platform's MIDI output, unless a test
// sets other functions (a machine without a mapper, a device that vanished). An empty
// function stands for the platform's own.
struct MidiDeviceQueries {
    std::function<uint16_t()> deviceCount;
    std::function<uint16_t(int32_t deviceId, MidiOutCaps* caps)> deviceCaps;
};
void SetMidiDeviceQueries(MidiDeviceQueries queries);

// `sonovis --list-devices`: one line per list position.
void PrintDeviceList(std::ostream& out);

}  // namespace sv
