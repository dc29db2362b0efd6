// The list of MIDI output devices as the configuration dialog shows it: the mapper entry
// first when its capabilities can be queried, then every device by number.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sv {

struct DeviceListEntry {
    std::string name;      // the list text
    int32_t deviceNumber;  // -1 for the mapper
    uint16_t technology;   // 0 when the capabilities could not be read
};

std::vector<DeviceListEntry> MidiDeviceList();
// `sonovis --list-devices`: one line per list position.
void PrintDeviceList(std::ostream& out);

}  // namespace sv
