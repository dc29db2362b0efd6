#include "app/ColourDialog.h"

namespace sv {

// Not built yet: the dialog comes with the configuration work.
intptr_t RunColourDialog(WindowHandle, uint16_t, const std::array<std::string, 16>&) {
    return 0;
}

}  // namespace sv
