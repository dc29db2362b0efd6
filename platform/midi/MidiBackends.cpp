// The backend table and which of its rows are active. The device numbers callers see come
// from the active rows alone, so selecting rows is all it takes to put tests on the capturing
// device or the offline renderer on the null one.
#include <algorithm>
#include <iterator>
#include <mutex>

#include "platform/midi/MidiDevice.h"

namespace sv {
namespace {

constexpr MidiOutBackend kBackends[] = {
    {"synth", EnumerateSynthesizerDevices}, {"alsa", EnumerateAlsaDevices},
    {"capture", EnumerateCapturingDevices}, {"null", EnumerateNullDevices},
    {"offline", EnumerateOfflineDevices},
};

const MidiOutBackend* FindBackend(std::string_view name) {
    for (const MidiOutBackend& backend : kBackends) {
        if (backend.name == name) {
            return &backend;
        }
    }
    return nullptr;
}

// The program's own devices: the built-in synthesizer first, so that device 0 and the mapper
// are always something that plays.
std::vector<const MidiOutBackend*> SystemBackends() {
    return {FindBackend("synth"), FindBackend("alsa")};
}

struct Selection {
    std::mutex mutex;
    std::vector<const MidiOutBackend*> active = SystemBackends();
};

// Never destroyed: a timer callback may still open or enumerate during exit.
Selection& ActiveSelection() {
    static Selection& selection = *new Selection;
    return selection;
}

void Select(std::vector<const MidiOutBackend*> backends) {
    Selection& selection = ActiveSelection();
    std::lock_guard lock(selection.mutex);
    selection.active = std::move(backends);
}

}  // namespace

std::vector<MidiOutDeviceEntry> ActiveMidiOutDevices() {
    std::vector<const MidiOutBackend*> active;
    {
        Selection& selection = ActiveSelection();
        std::lock_guard lock(selection.mutex);
        active = selection.active;
    }
    // Enumerated outside the lock: asking the sequencer takes a while.
    std::vector<MidiOutDeviceEntry> devices;
    for (const MidiOutBackend* backend : active) {
        std::vector<MidiOutDeviceEntry> offered = backend->enumerate();
        std::move(offered.begin(), offered.end(), std::back_inserter(devices));
    }
    return devices;
}

std::vector<std::string> MidiBackendNames() {
    std::vector<std::string> names;
    for (const MidiOutBackend& backend : kBackends) {
        names.emplace_back(backend.name);
    }
    return names;
}

std::vector<std::string> ActiveMidiBackends() {
    Selection& selection = ActiveSelection();
    std::lock_guard lock(selection.mutex);
    std::vector<std::string> names;
    for (const MidiOutBackend* backend : selection.active) {
        names.emplace_back(backend->name);
    }
    return names;
}

bool UseMidiBackends(const std::vector<std::string>& names) {
    std::vector<const MidiOutBackend*> chosen;
    for (const std::string& name : names) {
        const MidiOutBackend* backend = FindBackend(name);
        if (backend == nullptr ||
            std::find(chosen.begin(), chosen.end(), backend) != chosen.end()) {
            return false;
        }
        chosen.push_back(backend);
    }
    if (chosen.empty()) {
        return false;
    }
    Select(std::move(chosen));
    return true;
}

void InstallNullMidiDevice() {
    Select({FindBackend("null")});
}

void InstallOfflineMidiDevice() {
    Select({FindBackend("offline")});
}

void UseSystemMidiDevices() {
    Select(SystemBackends());
}

}  // namespace sv
