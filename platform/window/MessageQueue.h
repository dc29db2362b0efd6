// Internals of the message queue shared by the main loop and the modal loops.
#pragma once

#include <functional>
#include <optional>

#include "platform/Types.h"

namespace sv::detail {

// Drops every posted message for `window` (it is being destroyed).
void PurgeMessages(WindowHandle window);
// Puts WM_QUIT back at the head of the queue (a modal loop that met it hands it on).
void RepostQuit(int exitCode);
// Number of posted messages waiting (tests, diagnostics).
size_t PostedMessageCount();

// Handles the toolkit's pending input events, then the waiting window messages, until the
// queue is empty, `stop` says so or 50 ms have passed. Returns the exit code when WM_QUIT came out
// (it is not dispatched). User-interface thread only.
std::optional<int> PumpWindowMessages(const std::function<bool()>& stop = {});

// PumpWindowMessages without the toolkit's events: the program's own window messages
// (posted, timers, paints) only, which costs next to nothing when none waits. The main loop
// uses it between the played messages of a burst. User-interface thread only.
std::optional<int> DeliverWindowMessages(const std::function<bool()>& stop = {});

}  // namespace sv::detail
