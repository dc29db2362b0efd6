// The main window: its window procedure and the drawing and cursor helpers other parts use.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace sv {

// Window procedure of the class "SONOVIS". User-interface thread only.
intptr_t MainWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Selects the stock black brush and draws a rectangle over the whole window with the
// context's current pen.
void FillBlack(DcHandle dc);
// The generator forgets its notes (AllNotesOff) and the window is filled black.
void ClearScreen();
// Moves the mouse cursor to the window's bottom-right corner, out of the picture.
void ParkCursor();

}  // namespace sv
