/*
 * Keeps the open MIDI inputs in a file-level list and hands their messages to the main thread one
 * at a time, rotating which input is asked first. OpenLiveInputs rebuilds the list, TakeLiveInput
 * polls it, and CloseLiveInputs empties it.
 */
#include "app/LiveInput.h"

#include <iostream>
#include <memory>

#include "app/SettingsTable.h"
#include "platform/midi/MidiIn.h"

namespace sv {
namespace {

std::vector<std::unique_ptr<MidiInput>> inputs;
size_t nextInput = 0;  // the input asked first by the next take, so no input starves another

void OpenInput(const std::string& backend, const std::string& address,
               const std::function<void()>& wake) {
    std::string problem;
    // Any problem is printed even when an input still came back; only a returned input is kept.
    std::unique_ptr<MidiInput> input = MidiInput::Open(backend, address, wake, &problem);
    if (!problem.empty()) {
        std::cerr << "sonovis: " << problem << "\n";
    }
    if (input != nullptr) {
        inputs.push_back(std::move(input));
    }
}

}  // namespace

void OpenLiveInputs(const std::string& rawPath, std::function<void()> wake) {
    // Closing first makes a second call replace the inputs instead of adding to them.
    CloseLiveInputs();
    OpenInput("alsa", ReadTextSetting(Setting::MidiIn), wake);
    if (!rawPath.empty()) {
        OpenInput("raw", rawPath, wake);
    }
}

void CloseLiveInputs() {
    inputs.clear();
    nextInput = 0;
}

uint32_t TakeLiveInput() {
    // E.g. with two inputs and nextInput 0, input 0 empty and input 1 yielding, nextInput becomes
    // (0 + 1 + 1) % 2 = 0. With no inputs the loop never runs, so the modulo never divides by
    // zero.
    for (size_t k = 0; k < inputs.size(); ++k) {
        MidiInput& input = *inputs[(nextInput + k) % inputs.size()];
        if (const uint32_t message = input.Take()) {
            nextInput = (nextInput + k + 1) % inputs.size();
            return message;
        }
    }
    return 0;
}

std::vector<std::string> LiveInputDescriptions() {
    std::vector<std::string> descriptions;
    for (const std::unique_ptr<MidiInput>& input : inputs) {
        descriptions.push_back(input->Description());
    }
    return descriptions;
}

}  // namespace sv
