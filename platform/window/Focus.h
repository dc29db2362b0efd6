// Internals of the keyboard focus.
#pragma once

#include "platform/Export.h"
#include "platform/Types.h"

namespace sv::detail {

// Moves the focus to `window` (0 = none of ours): WM_KILLFOCUS to the old window and
// WM_SETFOCUS to the new one, only when it really changes.
SV_PLATFORM_API void ChangeFocus(WindowHandle window);
// The window being destroyed loses the focus without messages.
void ForgetFocus(WindowHandle window);

}  // namespace sv::detail
