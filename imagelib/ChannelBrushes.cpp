#include "imagelib/ChannelBrushes.h"

#include "platform/draw/Gdi.h"

namespace sv {

void ChannelBrushes::Create() {
    Delete();
    for (int i = 0; i < kChannels; ++i) {
        brushes_[i] = CreateSolidBrush(ChannelColors()[i]);
    }
}

void ChannelBrushes::Delete() {
    for (GdiHandle& brush : brushes_) {
        DeleteObject(brush);
        brush = 0;
    }
}

}  // namespace sv
