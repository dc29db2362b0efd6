// The help window's hooks for the rest of the GUI (internal).
#pragma once

class QWidget;

namespace sv::detail {

// Closes the help window if it is open (the GUI stops).
void CloseHelpWindow();
// A dialog that the help window was opened over is going away: the help window stays open
// on its own.
void DetachHelpWindowFrom(QWidget* dialog);
// The widget new help windows attach to (the innermost running dialog), set by the dialogs.
void SetHelpWindowAnchor(QWidget* dialog);

}  // namespace sv::detail
