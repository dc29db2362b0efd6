// The show's MIDI inputs: the ALSA sequencer input (connected to the "midiin" setting's port)
// and a raw MIDI byte stream (--midi-in PATH), each reading on its own thread into its own
// queue, merged here on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sv {

// Opens the inputs: the sequencer input always (none, quietly, without a sequencer), and the
// byte stream at `rawPath` when it is not empty. Each input calls `wake` from its thread when
// it has queued messages. What cannot be opened or connected is said on standard error; the
// show goes on without it. Closes inputs opened before. Main thread.
void OpenLiveInputs(const std::string& rawPath, std::function<void()> wake);
// Stops every input; nothing is woken afterwards. Main thread.
void CloseLiveInputs();

// The oldest waiting message of the inputs (taking from each in turn), 0 when none waits.
// Main thread.
uint32_t TakeLiveInput();

// Where the open inputs read from, for the configuration dialog: e.g. "ALSA sequencer port
// 129:0" or the stream's path.
std::vector<std::string> LiveInputDescriptions();

}  // namespace sv
