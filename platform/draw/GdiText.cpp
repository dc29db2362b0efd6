// Text: fonts, text colours and modes, and TextOut through the installed glyph source.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/draw/GdiDeviceContext.h"
#include "platform/draw/GdiObjectTable.h"
#include "platform/draw/GlyphSource.h"
#include "platform/draw/Raster.h"

namespace sv {
namespace {

using gdi::DeviceContext;

GlyphSource* installedSource = nullptr;

// Text without glyphs is a set-up fault (the Qt layer was not started), not a drawing one:
// say so once rather than on every frame.
void ReportMissingGlyphSource() {
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr,
                     "sonovis: text is not drawn: no glyph source is installed (StartGui "
                     "installs the Qt one; start the GUI before drawing text)\n");
    }
}

// The selected font's description; selections always name a live font (deleting one puts
// the system font back).
FontDescription SelectedFont(const DeviceContext& dc) {
    const gdi::GdiObject* font = gdi::FindObject(dc.font, ObjectInfo::Kind::Font);
    return font != nullptr ? font->font : gdi::SystemFontDescription();
}

DeviceContext* RecordText(DcHandle handle, int x, int y, std::string_view text) {
    DeviceContext* dc = gdi::FindDc(handle);
    if (dc == nullptr || dc->recorder == nullptr) {
        return dc;
    }
    DrawCall call;
    call.kind = DrawCall::Kind::TextOut;
    call.points = {Point{x, y}};
    call.rop = dc->rop;
    call.pen = 0;
    call.brush = 0;
    call.text = std::string(text);
    call.font = dc->font;
    call.textColour = dc->textColour;
    return gdi::ReportToRecorder(handle, call);
}

void DrawRun(const DeviceContext& dc, int x, int y, const GlyphRun& run, int cellHeight) {
    const bool exclusiveOr = dc.rop == R2_XORPEN;
    const raster::Paint text{dc.textColour, exclusiveOr};
    const raster::Paint background{dc.backgroundColour, exclusiveOr};
    const raster::Surface surface{dc.surface->Pixels(), dc.surface->Width(), dc.surface->Height()};
    const raster::Box cell{x, y, int64_t{x} + run.advance, int64_t{y} + cellHeight};
    // A run whose mask does not match its size is drawn without glyphs rather than read
    // past its end.
    const bool maskComplete =
        run.width > 0 && run.height > 0 &&
        run.mask.size() >= static_cast<size_t>(run.width) * static_cast<size_t>(run.height);
    const raster::GlyphMask mask{int64_t{x} + run.left, int64_t{y} + run.top, run.width, run.height,
                                 maskComplete ? run.mask.data() : nullptr};
    raster::DrawGlyphs(surface, text, dc.backgroundMode == OPAQUE ? &background : nullptr, cell,
                       mask);
    // The cell, and glyph pixels that overhang it.
    const bool opaque = dc.backgroundMode == OPAQUE;
    const bool palettePixels =
        (dc.textColour >> 24) != 0 || (opaque && (dc.backgroundColour >> 24) != 0);
    int64_t left = std::min(cell.left, cell.right);
    int64_t top = std::min(cell.top, cell.bottom);
    int64_t right = std::max(cell.left, cell.right);
    int64_t bottom = std::max(cell.top, cell.bottom);
    if (!opaque) {
        left = right = top = bottom = 0;  // only the glyphs are drawn
    }
    if (mask.bits != nullptr) {
        const bool noCell = right <= left || bottom <= top;
        left = noCell ? mask.left : std::min(left, mask.left);
        top = noCell ? mask.top : std::min(top, mask.top);
        right = noCell ? mask.left + mask.width : std::max(right, mask.left + mask.width);
        bottom = noCell ? mask.top + mask.height : std::max(bottom, mask.top + mask.height);
    }
    dc.surface->AddDamage(left, top, right, bottom, palettePixels);
}

}  // namespace

void InstallGlyphSource(GlyphSource* source) {
    installedSource = source;
}

GlyphSource* InstalledGlyphSource() {
    return installedSource;
}

GdiHandle CreateFont(const FontDescription& font) {
    gdi::GdiObject object;
    object.kind = ObjectInfo::Kind::Font;
    object.font = font;
    return gdi::AddObject(std::move(object));
}

Colour SetTextColor(DcHandle dc, Colour colour) {
    DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr) {
        return CLR_INVALID;
    }
    return std::exchange(context->textColour, colour);
}

Colour SetBkColor(DcHandle dc, Colour colour) {
    DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr) {
        return CLR_INVALID;
    }
    return std::exchange(context->backgroundColour, colour);
}

int SetBkMode(DcHandle dc, int mode) {
    DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) {
        return 0;
    }
    return std::exchange(context->backgroundMode, mode);
}

bool TextOut(DcHandle handle, int x, int y, std::string_view text) {
    const DeviceContext* dc = RecordText(handle, x, y, text);
    if (dc == nullptr) {
        return false;
    }
    if (installedSource == nullptr) {
        ReportMissingGlyphSource();
        return false;
    }
    const FontDescription font = SelectedFont(*dc);
    const int cellHeight = installedSource->Metrics(font).height;
    const GlyphRun run = installedSource->Rasterise(font, text);
    // A context pointer lasts only until a context is created or deleted, which the glyph
    // source is not bound to avoid: look it up again.
    dc = gdi::FindDc(handle);
    if (dc == nullptr) {
        return false;
    }
    DrawRun(*dc, x, y, run, cellHeight);
    return true;
}

TextSize GetTextExtent(DcHandle handle, std::string_view text) {
    const DeviceContext* dc = gdi::FindDc(handle);
    if (dc == nullptr || installedSource == nullptr) {
        return {};
    }
    const FontDescription font = SelectedFont(*dc);
    const int width = text.empty() ? 0 : installedSource->Advance(font, text);
    return {width, installedSource->Metrics(font).height};
}

}  // namespace sv
