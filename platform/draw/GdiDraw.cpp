// The drawing calls of a device context: record, resolve the selected objects, rasterise,
// and note the bounding box of what was drawn as the framebuffer's damage.
#include <algorithm>
#include <vector>

#include "platform/draw/GdiDeviceContext.h"
#include "platform/draw/GdiObjectTable.h"
#include "platform/draw/Raster.h"

namespace sv {
namespace {

using gdi::DeviceContext;
using gdi::GdiObject;

// A pen or brush as the rasteriser needs it; `visible` is false for null pens and brushes.
struct ResolvedPaint {
    raster::Paint paint;
    int width = 1;
    bool visible = false;

    const raster::Paint* OrNull() const { return visible ? &paint : nullptr; }
};

ResolvedPaint Resolve(const DeviceContext& dc, const GdiObject* object) {
    ResolvedPaint resolved;
    if (object != nullptr) {
        resolved.paint = {object->colour, dc.rop == R2_XORPEN};
        resolved.width = object->width;
        resolved.visible = !object->hollow;
    }
    return resolved;
}

// Selections always name live objects (deleting one puts the stock default back), so these
// lookups only fail for a handle that is not of the kind at all.
ResolvedPaint SelectedPen(const DeviceContext& dc) {
    return Resolve(dc, gdi::FindObject(dc.pen, ObjectInfo::Kind::Pen));
}

ResolvedPaint SelectedBrush(const DeviceContext& dc) {
    return Resolve(dc, gdi::FindObject(dc.brush, ObjectInfo::Kind::Brush));
}

raster::Surface SurfaceFor(const DeviceContext& dc) {
    return {dc.surface->Pixels(), dc.surface->Width(), dc.surface->Height()};
}

// Reports the call to the context's recorder, if any; the context afterwards, or nullptr when
// the recorder deleted it.
DeviceContext* Record(DcHandle handle, DrawCall::Kind kind, std::vector<Point> points,
                      GdiHandle brushArgument = 0) {
    DeviceContext* dc = gdi::FindDc(handle);
    if (dc == nullptr || dc->recorder == nullptr) {
        return dc;
    }
    const bool usesSelection =
        kind != DrawCall::Kind::FillRect && kind != DrawCall::Kind::FrameRect;
    DrawCall call;
    call.kind = kind;
    call.points = std::move(points);
    call.rop = dc->rop;
    call.pen = usesSelection ? dc->pen : GdiHandle{0};
    call.brush = usesSelection ? dc->brush : brushArgument;
    return gdi::ReportToRecorder(handle, call);
}

raster::Box BoxOf(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}

// Any colour with a tag in its top byte may leave palette-index pixels behind.
bool MayLeavePalettePixels(const ResolvedPaint& paint) {
    return paint.visible && (paint.paint.colour >> 24) != 0;
}

// Damages the normalised box [left, right) x [top, bottom) on the context's framebuffer.
void NoteBox(const DeviceContext& dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
             bool palettePixels) {
    dc.surface->AddDamage(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1),
                          palettePixels);
}

// The pixels of lines through `points` drawn with a pen of `width`: round ends and wide pens
// reach up to half the width (plus a pixel of rounding) beyond the path.
void NoteLines(const DeviceContext& dc, const Point* points, int count, int width,
               bool palettePixels) {
    const int64_t reach = width <= 1 ? 0 : int64_t{width} / 2 + 1;
    for (int i = 1; i < count; ++i) {
        dc.surface->AddLineDamage(points[i - 1], points[i], reach, palettePixels);
    }
}

template <class Draw>
bool DrawOutlinedShape(DcHandle handle, DrawCall::Kind kind, int left, int top, int right,
                       int bottom, Draw&& draw) {
    DeviceContext* dc = Record(handle, kind, {{left, top}, {right, bottom}});
    if (dc == nullptr) {
        return false;
    }
    const ResolvedPaint pen = SelectedPen(*dc);
    const ResolvedPaint brush = SelectedBrush(*dc);
    draw(SurfaceFor(*dc), pen.OrNull(), pen.width, brush.OrNull(), BoxOf(left, top, right, bottom));
    if (pen.visible || brush.visible) {
        NoteBox(*dc, left, top, right, bottom,
                MayLeavePalettePixels(pen) || MayLeavePalettePixels(brush));
    }
    return true;
}

// FillRect and FrameRect take the rectangle as it is: an empty or inverted one draws nothing.
template <class Draw>
int DrawWithBrush(DcHandle handle, DrawCall::Kind kind, const Rect& rect, GdiHandle brushHandle,
                  Draw&& draw) {
    if (gdi::FindDc(handle) == nullptr) {
        return 0;
    }
    DeviceContext* dc =
        Record(handle, kind, {{rect.left, rect.top}, {rect.right, rect.bottom}}, brushHandle);
    const GdiObject* brushObject = gdi::FindObject(brushHandle, ObjectInfo::Kind::Brush);
    if (dc == nullptr || brushObject == nullptr) {
        return 0;
    }
    const ResolvedPaint brush = Resolve(*dc, brushObject);
    if (brush.visible && rect.right > rect.left && rect.bottom > rect.top) {
        draw(SurfaceFor(*dc), brush.paint, BoxOf(rect.left, rect.top, rect.right, rect.bottom));
        NoteBox(*dc, rect.left, rect.top, rect.right, rect.bottom, MayLeavePalettePixels(brush));
    }
    return 1;
}

}  // namespace

Point MoveTo(DcHandle dc, int x, int y) {
    DeviceContext* context = gdi::FindDc(dc);
    if (context == nullptr) {
        return {};
    }
    const Point previous = context->position;
    context->position = {x, y};
    return previous;
}

bool LineTo(DcHandle handle, int x, int y) {
    const DeviceContext* before = gdi::FindDc(handle);
    if (before == nullptr) {
        return false;
    }
    const Point from = before->position;
    const Point to{x, y};
    DeviceContext* dc = Record(handle, DrawCall::Kind::LineTo, {from, to});
    if (dc == nullptr) {
        return false;
    }
    dc->position = to;
    const ResolvedPaint pen = SelectedPen(*dc);
    if (pen.visible) {
        raster::DrawLine(SurfaceFor(*dc), pen.paint, from, to, pen.width);
        const Point ends[] = {from, to};
        NoteLines(*dc, ends, 2, pen.width, MayLeavePalettePixels(pen));
    }
    return true;
}

bool Polyline(DcHandle handle, const Point* points, int count) {
    if (gdi::FindDc(handle) == nullptr || points == nullptr || count < 2) {
        return false;
    }
    DeviceContext* dc =
        Record(handle, DrawCall::Kind::Polyline, std::vector<Point>(points, points + count));
    if (dc == nullptr) {
        return false;
    }
    const ResolvedPaint pen = SelectedPen(*dc);
    if (pen.visible) {
        raster::DrawPolyline(SurfaceFor(*dc), pen.paint, points, count, pen.width);
        NoteLines(*dc, points, count, pen.width, MayLeavePalettePixels(pen));
    }
    return true;
}

bool Rectangle(DcHandle dc, int left, int top, int right, int bottom) {
    return DrawOutlinedShape(dc, DrawCall::Kind::Rectangle, left, top, right, bottom,
                             raster::DrawRectangle);
}

bool Ellipse(DcHandle dc, int left, int top, int right, int bottom) {
    return DrawOutlinedShape(dc, DrawCall::Kind::Ellipse, left, top, right, bottom,
                             raster::DrawEllipse);
}

int FillRect(DcHandle dc, const Rect& rect, GdiHandle brush) {
    return DrawWithBrush(
        dc, DrawCall::Kind::FillRect, rect, brush,
        [](const raster::Surface& surface, const raster::Paint& paint, raster::Box box) {
            raster::DrawRectangle(surface, nullptr, 1, &paint, box);
        });
}

int FrameRect(DcHandle dc, const Rect& rect, GdiHandle brush) {
    return DrawWithBrush(
        dc, DrawCall::Kind::FrameRect, rect, brush,
        [](const raster::Surface& surface, const raster::Paint& paint, raster::Box box) {
            raster::DrawRectangle(surface, &paint, 1, nullptr, box);
        });
}

}  // namespace sv
