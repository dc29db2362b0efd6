#include "app/ControlBar.h"

namespace sv {

// The bar itself arrives with its own module; until then there is none, and these do nothing.
void CreateControlBar(WindowHandle) {}
void ShowControlBar() {}
void HideControlBar() {}
void RepaintControlBar() {}
void SetChannelLabels(const std::string&) {}
void SetHighlight(uint16_t) {}
bool CursorOverControlBar() {
    return false;
}
void CloseControlBar() {}

}  // namespace sv
