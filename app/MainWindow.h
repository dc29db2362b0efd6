// The main window: its window procedure and the drawing and cursor helpers other parts use.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace sv {

// Window procedure of the class "SONOVIS". User-interface thread only. WM_CLOSE that arrives
// while a modal dialog runs does not close at once: it quits the modal runs and the main loop
// (exit code 0), and FinishClosing then runs the close.
intptr_t MainWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// After the main loop returned: closes the window the way WM_CLOSE does (player closed,
// generator released, plug-ins unloaded) unless that has happened already.
void FinishClosing(WindowHandle window);

// Selects the stock black brush and draws a rectangle over the whole window with the
// context's current pen.
void FillBlack(DcHandle dc);
// The generator forgets its notes (AllNotesOff) and the window is filled black.
void ClearScreen();
// Moves the mouse cursor to the window's bottom-right corner, out of the picture.
void ParkCursor();

}  // namespace sv
