/*
 * Builds the MIDI output device list and its text listing. The capability queries go either to
 * functions a test set or to the platform's MIDI output. Queries holds one shared set, which
 * SetMidiDeviceQueries replaces whole. DeviceCount and QueryMidiDeviceCaps each fall back to the
 * platform call when their function is empty. MidiDeviceList queries the mapper first, then each
 * device number, and PrintDeviceList numbers that list by position before adding the input ports.
 */
#include "app/DeviceList.h"

#include "platform/midi/MidiIn.h"

#include <utility>

namespace sv {
namespace {

// Made once per process with both functions empty, so the platform answers until a test sets them.
MidiDeviceQueries& Queries() {
    static MidiDeviceQueries queries;
    return queries;
}

uint16_t DeviceCount() {
    const MidiDeviceQueries& queries = Queries();
    return queries.deviceCount ? queries.deviceCount() : midiOutGetNumDevs();
}

const char* TechnologyName(uint16_t technology) {
    switch (technology) {
        case MOD_MIDIPORT:
            return "MIDI port";
        case MOD_SYNTH:
            return "synthesizer";
        case MOD_SQSYNTH:
            return "square-wave synthesizer";
        case MOD_FMSYNTH:
            return "FM synthesizer";
        case MOD_MAPPER:
            return "MIDI mapper";
        case MOD_WAVETABLE:
            return "wavetable synthesizer";
        case MOD_SWSYNTH:
            return "software synthesizer";
        default:
            return "unknown";
    }
}

}  // namespace

// The id -1 goes through unchanged, so the mapper uses the same test function as the numbered
// devices.
uint16_t QueryMidiDeviceCaps(int32_t deviceId, MidiOutCaps* caps) {
    const MidiDeviceQueries& queries = Queries();
    return queries.deviceCaps ? queries.deviceCaps(deviceId, caps)
                              : midiOutGetDevCaps(deviceId, caps);
}

void SetMidiDeviceQueries(MidiDeviceQueries queries) {
    Queries() = std::move(queries);
}

std::vector<DeviceListEntry> MidiDeviceList() {
    std::vector<DeviceListEntry> list;
    MidiOutCaps caps;
    // The mapper is listed only when its query succeeds; a failure leaves it out instead of
    // marking it unavailable.
    if (QueryMidiDeviceCaps(-1, &caps) == MMSYSERR_NOERROR) {
        list.push_back({"Microsoft MIDI Mapper", -1, caps.technology});
    }
    // With no devices the list holds at most the mapper entry.
    const uint16_t count = DeviceCount();
    for (uint16_t device = 0; device < count; ++device) {
        MidiOutCaps deviceCaps;
        if (QueryMidiDeviceCaps(device, &deviceCaps) == MMSYSERR_NOERROR) {
            list.push_back({deviceCaps.productName, device, deviceCaps.technology});
        } else {
            list.push_back({"(unavailable)", device, 0});
        }
    }
    return list;
}

void PrintDeviceList(std::ostream& out) {
    const std::vector<DeviceListEntry> list = MidiDeviceList();
    // Positions shift with the mapper: with two devices and a mapper, position 0 is the mapper and
    // position 2 is device 1; without the mapper, position 0 is device 0.
    for (size_t position = 0; position < list.size(); ++position) {
        const DeviceListEntry& entry = list[position];
        out << position << "  " << entry.name << "  (";
        if (entry.deviceNumber < 0) {
            out << "mapper";
        } else {
            out << "device " << entry.deviceNumber;
        }
        out << ", " << TechnologyName(entry.technology) << ")\n";
    }
    // The sequencer ports that can play into the show, as the "midiin" setting names them.
    for (const MidiInPortInfo& port : ListMidiInPorts()) {
        out << "input " << port.address << "  " << port.name << "\n";
    }
}

}  // namespace sv
