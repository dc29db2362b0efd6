// The process-wide table of device contexts behind the DcHandle values of Gdi.h.
// Internal to libsv_platform.so; user-interface thread only.
#pragma once

#include "platform/draw/Gdi.h"

namespace sv::gdi {

struct DeviceContext {
    Framebuffer* surface = nullptr;
    bool paletteDevice = true;
    GdiHandle pen = 0;
    GdiHandle brush = 0;
    GdiHandle font = 0;
    GdiHandle palette = 0;
    int rop = R2_COPYPEN;
    Point position;
    Colour textColour = Rgb(0, 0, 0);
    Colour backgroundColour = Rgb(255, 255, 255);
    int backgroundMode = OPAQUE;
    DrawRecorder* recorder = nullptr;
};

// The live device context `dc` names, or nullptr. The pointer is valid until the next device
// context is created or deleted.
DeviceContext* FindDc(DcHandle dc);

// Shows `call` to the recorder of `dc`, if it has one. The recorder may call back into the
// drawing layer, so the context is looked up again afterwards: returns it, or nullptr when it
// is gone.
DeviceContext* ReportToRecorder(DcHandle dc, const DrawCall& call);

// After `object` (a pen, brush, font or palette) has been deleted: every device context that still
// selects it gets the stock default of that kind instead, so nothing draws with a freed
// object or with whatever object reuses the handle later.
void ReplaceDeletedSelection(GdiHandle object, ObjectInfo::Kind kind);

}  // namespace sv::gdi
