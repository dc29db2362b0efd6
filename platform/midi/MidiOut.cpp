// The midiOut* operations over the devices of the active backends (MidiBackends.cpp): device
// numbers, open handles, and the lock that keeps each message whole.
//
// The open, close and done notifications (MM_MOM_*) are not posted to the window given to
// midiOutOpen: nothing in the program acts on them, and long messages complete before
// midiOutLongMsg returns, with MHDR_DONE already set.
#include <functional>
#include <map>
#include <mutex>

#include "platform/midi/MidiDevice.h"

namespace sv {

struct MidiOutPort {
    std::mutex mutex;  // one message at a time, each whole
    std::unique_ptr<MidiDevice> device;
};

namespace {

// Open handles. A handle is looked up here before use, so a closed or foreign handle is
// answered with MMSYSERR_INVALHANDLE instead of touching freed memory.
struct OpenPorts {
    std::mutex mutex;
    std::map<MidiOutPort*, std::shared_ptr<MidiOutPort>> ports;
};

// Never destroyed, like the synthesizer: a timer callback may still send during exit.
OpenPorts& OpenHandles() {
    static OpenPorts& open = *new OpenPorts;
    return open;
}

bool IsMapper(int64_t deviceId) {
    return deviceId == -1 || deviceId == MIDI_MAPPER;
}

MidiOutCaps MapperCaps() {
    MidiOutCaps caps;
    caps.productName = "SONOVIS MIDI Mapper";
    caps.technology = MOD_MAPPER;
    return caps;
}

std::shared_ptr<MidiOutPort> FindPort(MidiOutHandle handle) {
    OpenPorts& open = OpenHandles();
    std::lock_guard lock(open.mutex);
    auto found = open.ports.find(handle);
    return found == open.ports.end() ? nullptr : found->second;
}

// Runs `action` on the handle's device under the handle's lock.
uint16_t WithDevice(MidiOutHandle handle, const std::function<uint16_t(MidiDevice&)>& action) {
    std::shared_ptr<MidiOutPort> port = FindPort(handle);
    if (port == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    std::lock_guard lock(port->mutex);
    if (port->device == nullptr) {
        return MMSYSERR_INVALHANDLE;  // closed while we waited for the lock
    }
    return action(*port->device);
}

}  // namespace

int ShortMessageLength(uint8_t status) {
    if (status < 0x80) {
        return 0;
    }
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        default:
            return 1;
    }
}

uint16_t midiOutGetNumDevs() {
    return static_cast<uint16_t>(ActiveMidiOutDevices().size());
}

uint16_t midiOutGetDevCaps(int32_t deviceId, MidiOutCaps* caps) {
    if (caps == nullptr) {
        return MMSYSERR_ERROR;
    }
    if (IsMapper(deviceId)) {
        *caps = MapperCaps();
        return MMSYSERR_NOERROR;
    }
    const std::vector<MidiOutDeviceEntry> devices = ActiveMidiOutDevices();
    if (deviceId < 0 || static_cast<size_t>(deviceId) >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    *caps = devices[static_cast<size_t>(deviceId)].caps;
    return MMSYSERR_NOERROR;
}

std::vector<MidiOutDeviceInfo> ListMidiOutDevices() {
    std::vector<MidiOutDeviceInfo> result;
    std::vector<MidiOutDeviceEntry> devices = ActiveMidiOutDevices();
    result.push_back({-1, MapperCaps(), devices.empty() ? "" : devices[0].location});
    for (size_t i = 0; i < devices.size(); ++i) {
        result.push_back({static_cast<int32_t>(i), devices[i].caps, devices[i].location});
    }
    return result;
}

uint16_t midiOutOpen(MidiOutHandle* handle, uint32_t deviceId, WindowHandle notifyWindow) {
    if (handle == nullptr) {
        return MMSYSERR_ERROR;
    }
    *handle = nullptr;
    const std::vector<MidiOutDeviceEntry> devices = ActiveMidiOutDevices();
    // The mapper chooses the built-in synthesizer, always the first device.
    const bool mapper = deviceId == MIDI_MAPPER || deviceId == UINT32_MAX;
    const size_t index = mapper ? 0 : static_cast<size_t>(deviceId);
    if (index >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    auto port = std::make_shared<MidiOutPort>();
    port->device = devices[index].create();
    if (port->device == nullptr) {
        return MMSYSERR_ERROR;
    }
    const uint16_t result = port->device->Open();
    if (result != MMSYSERR_NOERROR) {
        return result;
    }
    OpenPorts& open = OpenHandles();
    std::lock_guard lock(open.mutex);
    open.ports[port.get()] = port;
    *handle = port.get();
    return MMSYSERR_NOERROR;
}

uint16_t midiOutShortMsg(MidiOutHandle handle, uint32_t message) {
    return WithDevice(handle, [message](MidiDevice& device) { return device.Short(message); });
}

uint16_t midiOutPrepareHeader(MidiOutHandle handle, MidiHeader* header) {
    if (header == nullptr || header->data == nullptr || header->length == 0) {
        return MMSYSERR_ERROR;
    }
    if (FindPort(handle) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    header->flags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint16_t midiOutLongMsg(MidiOutHandle handle, MidiHeader* header) {
    if (header == nullptr || header->data == nullptr || header->length == 0) {
        return MMSYSERR_ERROR;
    }
    if ((header->flags & MHDR_PREPARED) == 0) {
        return MIDIERR_UNPREPARED;
    }
    header->flags &= ~MHDR_DONE;
    const uint16_t result = WithDevice(
        handle, [header](MidiDevice& device) { return device.Long(header->data, header->length); });
    if (result == MMSYSERR_NOERROR) {
        header->flags |= MHDR_DONE;
    }
    return result;
}

uint16_t midiOutUnprepareHeader(MidiOutHandle handle, MidiHeader* header) {
    if (header == nullptr) {
        return MMSYSERR_ERROR;
    }
    if (FindPort(handle) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    header->flags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint16_t midiOutReset(MidiOutHandle handle) {
    return WithDevice(handle, [](MidiDevice& device) { return device.Reset(); });
}

uint16_t midiOutClose(MidiOutHandle handle) {
    std::shared_ptr<MidiOutPort> port;
    {
        OpenPorts& open = OpenHandles();
        std::lock_guard lock(open.mutex);
        auto found = open.ports.find(handle);
        if (found == open.ports.end()) {
            return MMSYSERR_INVALHANDLE;
        }
        port = found->second;
        open.ports.erase(found);
    }
    // A message another thread is sending finishes first.
    std::lock_guard lock(port->mutex);
    const uint16_t result = port->device->Close();
    port->device.reset();
    return result;
}

}  // namespace sv
