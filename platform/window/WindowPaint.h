// Internals of painting and presenting.
#pragma once

#include "platform/Types.h"

namespace sv::detail {

struct WindowRecord;

// A WM_PAINT for the first visible window that waits for one; false when none does. The
// message is handed out once per invalidation, so a caller that drains the queue without
// dispatching still comes to an end.
bool TakePendingPaint(Message* message);
// Deletes the device contexts still open on a window that is going away.
void ReleaseWindowDcs(WindowRecord& record);
// Tells the presenters of windows that hold device contexts across calls that their
// pixels may have changed (the loop calls it after each step and message).
void NoteDrawingOnOpenDcs();
// The window's pixels changed: show them again (at the presenter's pace).
void NoteFramebufferChanged(WindowRecord& record);

}  // namespace sv::detail
