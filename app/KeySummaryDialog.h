// The key command summary (template "KEYHELP"), read from the install directory's "keys.ref".
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace sv {

// Runs the dialog modally over `owner` (the main window or the configuration dialog). Returns
// 1 when closed with OK, 0 otherwise; callers ignore it. User-interface thread.
intptr_t RunKeySummaryDialog(WindowHandle owner);

}  // namespace sv
