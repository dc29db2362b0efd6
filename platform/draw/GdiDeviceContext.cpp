// Device contexts: creation, capabilities, raster operation and object selection.
#include "platform/draw/GdiDeviceContext.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/draw/GdiHandlePool.h"
#include "platform/draw/GdiObjectTable.h"

namespace sv {
namespace gdi {
namespace {

// Highest device-context handle. The pool hands out 1..32767 and 0 means failure, so at most 32767
// contexts can be live at once.
inline constexpr DcHandle kLastDcHandle = 32767;

// Only what a palette display of the classic kind reports (256 entries).
inline constexpr int kPaletteDeviceSize = 256;

// Owns every device context by handle value. Add and Remove keep the optional slot, the live list
// and the handle pool in step: a handle is in live_ exactly when its slot holds a context and the
// pool has not been given it back.
class DcTable {
  public:
    DcTable() : pool_(1, kLastDcHandle) {}

    // Handle 0, handles past the end of the vector and emptied slots all give nullptr. The result
    // points into contexts_, so Add's resize or Remove's reset invalidates it.
    DeviceContext* Find(DcHandle handle) {
        if (handle == 0 || handle >= contexts_.size() || !contexts_[handle].has_value()) {
            return nullptr;
        }
        return &*contexts_[handle];
    }

    // Copies dc into the slot of a newly acquired handle, or returns 0 when the pool is exhausted.
    // The vector grows only to handle + 1: acquiring handle 5 with 3 slots resizes it to 6.
    DcHandle Add(const DeviceContext& dc) {
        const DcHandle handle = pool_.Acquire();
        if (handle == 0) {
            return 0;
        }
        if (handle >= contexts_.size()) {
            contexts_.resize(handle + 1);
        }
        contexts_[handle] = dc;
        live_.push_back(handle);
        return handle;
    }

    // An unknown or already removed handle returns false before anything changes. This keeps a
    // second DeleteDC of the same handle from giving it back to the pool twice.
    bool Remove(DcHandle handle) {
        if (Find(handle) == nullptr) {
            return false;
        }
        contexts_[handle].reset();
        // Find succeeded, so the handle is in live_ and std::find does not return end.
        live_.erase(std::find(live_.begin(), live_.end(), handle));
        pool_.Release(handle);
        return true;
    }

    // Visits live contexts in the order they were added. visit must not create or delete contexts,
    // since either would change live_ or contexts_ while the loop runs over them.
    template <class Visit>
    void ForEachLive(Visit&& visit) {
        for (DcHandle handle : live_) {
            visit(*contexts_[handle]);
        }
    }

  private:
    // Indexed by handle; with first-in-first-out reuse it grows towards the highest handle
    // ever used, so visits go through the short list of live ones (every DeleteObject makes
    // one, and generators delete a pen per line).
    std::vector<std::optional<DeviceContext>> contexts_;
    // Handles in Add order. Remove erases linearly, so its cost grows with the number of live
    // contexts.
    std::vector<DcHandle> live_;
    GdiHandlePool pool_;
};

// One table for the process, built on first use. Every function in this file reaches contexts only
// through it.
DcTable& Table() {
    static DcTable table;
    return table;
}

}  // namespace

DeviceContext* FindDc(DcHandle dc) {
    return Table().Find(dc);
}

// Scans every live context and resets only the slot of the given kind that holds object. A palette
// selection goes back to DEFAULT_PALETTE here, but the surface's realised palette is left as it
// is.
void ReplaceDeletedSelection(GdiHandle object, ObjectInfo::Kind kind) {
    Table().ForEachLive([&](DeviceContext& dc) {
        if (kind == ObjectInfo::Kind::Pen && dc.pen == object) {
            dc.pen = StockHandle(BLACK_PEN);
        } else if (kind == ObjectInfo::Kind::Brush && dc.brush == object) {
            dc.brush = StockHandle(WHITE_BRUSH);
        } else if (kind == ObjectInfo::Kind::Font && dc.font == object) {
            dc.font = StockHandle(SYSTEM_FONT);
        } else if (kind == ObjectInfo::Kind::Palette && dc.palette == object) {
            dc.palette = StockHandle(DEFAULT_PALETTE);
        }
    });
}

// With no context or no recorder, the context is returned as found. Otherwise it is looked up
// again after OnDraw, because the recorder may delete dc or add contexts that move the vector's
// storage.
DeviceContext* ReportToRecorder(DcHandle dc, const DrawCall& call) {
    DeviceContext* context = FindDc(dc);
    if (context == nullptr || context->recorder == nullptr) {
        return context;
    }
    context->recorder->OnDraw(dc, call);
    return FindDc(dc);
}

}  // namespace gdi

// Returns 0 for a null surface or a full table. A new context starts with the stock black pen,
// white brush, system font and default palette, the same defaults ReplaceDeletedSelection puts
// back.
DcHandle CreateSurfaceDC(Framebuffer* surface, bool paletteDevice) {
    if (surface == nullptr) {
        return 0;
    }
    gdi::DeviceContext dc;
    dc.surface = surface;
    dc.paletteDevice = paletteDevice;
    dc.pen = gdi::StockHandle(BLACK_PEN);
    dc.brush = gdi::StockHandle(WHITE_BRUSH);
    dc.font = gdi::StockHandle(SYSTEM_FONT);
    dc.palette = gdi::StockHandle(DEFAULT_PALETTE);
    return gdi::Table().Add(dc);
}

bool DeleteDC(DcHandle dc) {
    return gdi::Table().Remove(dc);
}

Framebuffer* SurfaceOf(DcHandle dc) {
    const gdi::DeviceContext* context = gdi::FindDc(dc);
    return context != nullptr ? context->surface : nullptr;
}

// An unknown dc or an unlisted index gives 0. The resolutions read the surface's current size at
// each call. A palette device reports RC_PALETTE and 256 entries, any other device 0 for both.
int GetDeviceCaps(DcHandle dc, int index) {
    const gdi::DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr) {
        return 0;
    }
    switch (index) {
        case HORZRES:
            return context->surface->Width();
        case VERTRES:
            return context->surface->Height();
        case RASTERCAPS:
            return context->paletteDevice ? RC_PALETTE : 0;
        case SIZEPALETTE:
            return context->paletteDevice ? gdi::kPaletteDeviceSize : 0;
        default:
            return 0;
    }
}

// Only R2_COPYPEN and R2_XORPEN are accepted. Any other mode, or an unknown dc, returns 0 and
// leaves the current mode unchanged.
int SetROP2(DcHandle dc, int rop) {
    gdi::DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr || (rop != R2_COPYPEN && rop != R2_XORPEN)) {
        return 0;
    }
    const int previous = context->rop;
    context->rop = rop;
    return previous;
}

int GetROP2(DcHandle dc) {
    const gdi::DeviceContext* context = gdi::FindDc(dc);
    return context != nullptr ? context->rop : 0;
}

// Returns the previously selected handle of the same kind. Returns 0, leaving the context
// unchanged, for an unknown dc or object, and for any kind other than pen, brush or font.
GdiHandle SelectObject(DcHandle dc, GdiHandle object) {
    gdi::DeviceContext* context = gdi::FindDc(dc);
    const gdi::GdiObject* selected = gdi::FindObject(object);
    if (context == nullptr || selected == nullptr) {
        return 0;
    }
    GdiHandle* slot = nullptr;
    if (selected->kind == ObjectInfo::Kind::Pen) {
        slot = &context->pen;
    } else if (selected->kind == ObjectInfo::Kind::Brush) {
        slot = &context->brush;
    } else if (selected->kind == ObjectInfo::Kind::Font) {
        slot = &context->font;
    } else {
        return 0;  // palettes go through SelectPalette
    }
    const GdiHandle previous = *slot;
    *slot = object;
    return previous;
}

// Only checks that palette names a live palette object, then swaps the selection and returns the
// old one. The surface's displayed colours change only when RealizePalette is called.
GdiHandle SelectPalette(DcHandle dc, GdiHandle palette, bool forceBackground) {
    gdi::DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr || gdi::FindObject(palette, ObjectInfo::Kind::Palette) == nullptr) {
        return 0;
    }
    const GdiHandle previous = context->palette;
    context->palette = palette;
    return previous;
}

// Hands the selected palette's handle to the surface and returns its entry count, e.g. 16 for the
// default palette. Returns 0 for an unknown dc or a selection that no longer names a palette.
uint32_t RealizePalette(DcHandle dc) {
    gdi::DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr) {
        return 0;
    }
    const gdi::GdiObject* palette = gdi::FindObject(context->palette, ObjectInfo::Kind::Palette);
    if (palette == nullptr) {
        return 0;
    }
    context->surface->SetRealisedPalette(context->palette);
    return static_cast<uint32_t>(palette->entries.size());
}

// A null recorder stops recording. The context keeps only the raw pointer, so the recorder must
// outlive the context or be cleared first.
void SetDrawRecorder(DcHandle dc, DrawRecorder* recorder) {
    gdi::DeviceContext* context = gdi::FindDc(dc);
    if (context != nullptr) {
        context->recorder = recorder;
    }
}

}  // namespace sv
