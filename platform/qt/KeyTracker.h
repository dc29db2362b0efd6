// Keeps the held-key table in step with the toolkit's key events (internal).
//
// A key's release is matched to its press by the physical key (the native scan code) or,
// where the platform gives none, by the toolkit key of the press; only when neither is known
// is the release translated on its own. So "+" pressed as Plus and released as Equal after
// Shift went up releases the code that the press set down.
#pragma once

#include <QKeyEvent>

#include "platform/qt/KeyMap.h"

namespace sv::detail {

// A key press: its translation; the key is set down in the held-key table.
KeyTranslation TrackKeyPress(const QKeyEvent& event);
// A key release: the virtual-key code that its press set down (0 if none); the key is set up.
uint8_t TrackKeyRelease(const QKeyEvent& event);
// The modifier keys as an input event reports them (mouse clicks with Ctrl held).
void TrackModifiers(Qt::KeyboardModifiers modifiers);
// Every key up (the window lost the keyboard).
void ForgetHeldKeys();

}  // namespace sv::detail
