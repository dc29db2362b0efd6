// The object and device-context tables: stock objects, handles, deletion while selected,
// leaks, device-context state and the draw recorder.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/draw/Gdi.h"
#include "tests/platform/gdi_test_canvas.h"

namespace sv {
namespace {

using test::Canvas;

// Each stock index must give a non-zero handle that is the same on every call, refuse deletion,
// and describe itself as a stock object of the expected kind, colour and hollowness; the live
// count is checked at the end so that fetching stock objects, and the refused deletions, add or
// free nothing.
TEST(GdiObjects, StockObjectsAreDescribedAndNeverDeleted) {
    struct Expected {
        int which;
        ObjectInfo::Kind kind;
        Colour colour;
        bool hollow;
    };
    // The null pen and null brush are the only hollow entries, and they, like the palette, carry
    // colour 0.
    const Expected stock[] = {
        {WHITE_BRUSH, ObjectInfo::Kind::Brush, Rgb(255, 255, 255), false},
        {LTGRAY_BRUSH, ObjectInfo::Kind::Brush, Rgb(192, 192, 192), false},
        {GRAY_BRUSH, ObjectInfo::Kind::Brush, Rgb(128, 128, 128), false},
        {DKGRAY_BRUSH, ObjectInfo::Kind::Brush, Rgb(64, 64, 64), false},
        {BLACK_BRUSH, ObjectInfo::Kind::Brush, Rgb(0, 0, 0), false},
        {NULL_BRUSH, ObjectInfo::Kind::Brush, 0, true},
        {WHITE_PEN, ObjectInfo::Kind::Pen, Rgb(255, 255, 255), false},
        {BLACK_PEN, ObjectInfo::Kind::Pen, Rgb(0, 0, 0), false},
        {NULL_PEN, ObjectInfo::Kind::Pen, 0, true},
        {DEFAULT_PALETTE, ObjectInfo::Kind::Palette, 0, false},
    };
    const int live = LiveObjectCount();
    for (const Expected& e : stock) {
        SCOPED_TRACE(e.which);
        const GdiHandle handle = GetStockObject(e.which);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(GetStockObject(e.which), handle);
        // Refusing deletion matters because the describe that follows, and every later test, still
        // uses the same stock handle.
        EXPECT_FALSE(DeleteObject(handle));
        const ObjectInfo info = DescribeObject(handle);
        EXPECT_EQ(info.kind, e.kind);
        EXPECT_TRUE(info.stock);
        EXPECT_EQ(info.colour, e.colour);
        EXPECT_EQ(info.hollow, e.hollow);
    }
    // HOLLOW_BRUSH is another index for the very same object, not a second brush.
    EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
    // Indexes outside the accepted set give 0, the no-object handle, rather than some neighbouring
    // stock object.
    EXPECT_EQ(GetStockObject(-1), 0);
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(LiveObjectCount(), live);
}

// A null handle, a just-freed handle and two high values never seen must all be refused by every
// call with 0, false or Kind::None, and must leave the context's selection alone.
TEST(GdiObjects, UnknownHandlesAreIgnored) {
    Canvas canvas(4, 4);
    const GdiHandle pen = CreatePen(PS_SOLID, 3, Rgb(1, 2, 3));
    // Deleting the pen first turns its handle into a stale one for the loop below.
    ASSERT_TRUE(DeleteObject(pen));
    for (GdiHandle unknown : {GdiHandle{0}, pen, GdiHandle{32767}, GdiHandle{65535}}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(DeleteObject(unknown));
        EXPECT_EQ(SelectObject(canvas.Dc(), unknown), 0);
        EXPECT_EQ(SelectPalette(canvas.Dc(), unknown, false), 0);
        EXPECT_EQ(DescribeObject(unknown).kind, ObjectInfo::Kind::None);
    }
    // Objects of the wrong kind for the call.
    EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(DEFAULT_PALETTE)), 0);
    EXPECT_EQ(SelectPalette(canvas.Dc(), GetStockObject(BLACK_PEN), false), 0);
    // A pen handed to FillRect is refused with 0, and all 16 pixels of the 4 by 4 canvas still
    // count as 0, so nothing was painted.
    EXPECT_EQ(FillRect(canvas.Dc(), Rect{0, 0, 4, 4}, GetStockObject(WHITE_PEN)), 0);
    EXPECT_EQ(canvas.Count(0), 16);
    // Selection is unchanged by all of it: the default black pen and white brush.
    EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
}

// Deleting a pen, brush and palette while they are selected must succeed, and the context must
// then use the stock defaults rather than the freed entries.
TEST(GdiObjects, DeletingASelectedObjectFallsBackToTheStockDefault) {
    Canvas canvas(8, 8);
    const GdiHandle pen = CreatePen(PS_SOLID, 1, Rgb(255, 0, 0));
    const GdiHandle brush = CreateSolidBrush(Rgb(0, 255, 0));
    const PaletteEntry entry{1, 2, 3, PC_RESERVED};
    const GdiHandle palette = CreatePalette(0x300, &entry, 1);
    SelectObject(canvas.Dc(), pen);
    SelectObject(canvas.Dc(), brush);
    SelectPalette(canvas.Dc(), palette, false);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(palette));

    // Draws with the black pen and white brush, not with freed or reused objects.
    SetROP2(canvas.Dc(), R2_XORPEN);
    Rectangle(canvas.Dc(), 0, 0, 8, 8);
    EXPECT_EQ(canvas.At(0, 0), 0u);
    EXPECT_EQ(canvas.At(4, 4), Rgb(255, 255, 255));
    EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(NULL_BRUSH)), GetStockObject(WHITE_BRUSH));
    // The palette selection has fallen back to the stock default palette as well.
    EXPECT_EQ(SelectPalette(canvas.Dc(), GetStockObject(DEFAULT_PALETTE), false),
              GetStockObject(DEFAULT_PALETTE));
}

// The fallback has to reach every live context that holds the deleted brush, not just the first
// one.
TEST(GdiObjects, EveryContextSelectingADeletedObjectFallsBack) {
    Framebuffer framebuffer(4, 4);
    std::vector<DcHandle> dcs;
    for (int i = 0; i < 5; ++i) {
        dcs.push_back(CreateSurfaceDC(&framebuffer));
    }
    // Deleting the second and fourth contexts leaves gaps, so the three survivors are not
    // neighbours in the context table.
    DeleteDC(dcs[1]);
    DeleteDC(dcs[3]);
    const GdiHandle brush = CreateSolidBrush(Rgb(1, 2, 3));
    for (DcHandle dc : {dcs[0], dcs[2], dcs[4]}) {
        SelectObject(dc, brush);
    }
    DeleteObject(brush);
    for (DcHandle dc : {dcs[0], dcs[2], dcs[4]}) {
        EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), GetStockObject(WHITE_BRUSH));
        DeleteDC(dc);
    }
}

// Handles fit the generators' signed 16-bit words; a freed handle comes back only after all
// the others, so a stale one does not silently name the next object; a full table says so
// with 0 and recovers.
TEST(GdiObjects, HandlesStayBelow32768AndAreReusedLast) {
    const int live = LiveObjectCount();
    // This brush is freed at once, so its handle should be the very last one handed out while the
    // table is filled.
    const GdiHandle first = CreateSolidBrush(1);
    ASSERT_TRUE(DeleteObject(first));
    std::vector<GdiHandle> held;
    std::set<GdiHandle> distinct;
    // Pens are created until the table is full and CreatePen answers 0.
    for (;;) {
        const GdiHandle handle = CreatePen(PS_SOLID, 1, 0);
        if (handle == 0) {
            break;
        }
        // Every handle must lie between 1 and 32767.
        ASSERT_GE(handle, 1);
        ASSERT_LE(handle, 32767);
        held.push_back(handle);
        distinct.insert(handle);
        // Stops the test if the table never reports being full.
        ASSERT_LT(held.size(), 40000u);
    }
    EXPECT_EQ(distinct.size(), held.size());
    EXPECT_GT(held.size(), 32000u);
    // The freed handle came back only after every never-used one was taken.
    EXPECT_EQ(held.back(), first) << "the freed handle was the last one handed out";
    // A full table refuses brushes and palettes too, not only pens.
    EXPECT_EQ(CreateSolidBrush(5), 0);
    EXPECT_EQ(CreatePalette(0x300, nullptr, 0), 0);

    // Freeing held[10] and then held[3] makes them come back in that same order, first freed first
    // reused.
    ASSERT_TRUE(DeleteObject(held[10]));
    ASSERT_TRUE(DeleteObject(held[3]));
    EXPECT_EQ(CreateSolidBrush(7), held[10]);
    EXPECT_EQ(CreateSolidBrush(7), held[3]);
    // held[10] and held[3] now name the two brushes, so this loop frees them too and the table is
    // empty again.
    for (GdiHandle handle : held) {
        EXPECT_TRUE(DeleteObject(handle));
    }
    EXPECT_EQ(LiveObjectCount(), live);
}

// 50000 rounds exceed the table's handle range, so any object left behind each round would fill
// the table and make CreatePen return 0.
TEST(GdiObjects, CreateSelectDeleteLoopsLeaveNothingBehind) {
    Canvas canvas(64, 64);
    const int live = LiveObjectCount();
    SetROP2(canvas.Dc(), R2_XORPEN);
    for (int i = 0; i < 50000; ++i) {
        // Widths run from -2 to 6, covering zero and negative widths alongside normal ones.
        const GdiHandle pen = CreatePen(PS_SOLID, i % 9 - 2, Rgb(i, i >> 8, 7));
        ASSERT_NE(pen, 0);
        const GdiHandle old = SelectObject(canvas.Dc(), pen);
        // Each line runs from (i % 64, 0) to (63 - i % 64, 63), always inside the 64 by 64 canvas.
        MoveTo(canvas.Dc(), i % 64, 0);
        LineTo(canvas.Dc(), 63 - i % 64, 63);
        // The previous pen is put back before the new one is deleted, the usual select, draw,
        // restore order.
        SelectObject(canvas.Dc(), old);
        ASSERT_TRUE(DeleteObject(pen));
    }
    EXPECT_EQ(LiveObjectCount(), live);
    // After the loop the table still creates objects, and the new brush raises the live count by
    // exactly one.
    EXPECT_EQ(DescribeObject(CreateSolidBrush(3)).kind, ObjectInfo::Kind::Brush);
    EXPECT_EQ(LiveObjectCount(), live + 1);
}

TEST(GdiObjects, CreatedObjectsDescribeThemselves) {
    const GdiHandle pen = CreatePen(PS_SOLID, -7, Rgb(1, 2, 3));
    // A PS_NULL pen reports itself hollow with style PS_NULL even though it was given a width of
    // 4.
    const GdiHandle nullPen = CreatePen(PS_NULL, 4, Rgb(1, 2, 3));
    const GdiHandle brush = CreateSolidBrush(PALETTEINDEX(9));
    ObjectInfo info = DescribeObject(pen);
    EXPECT_EQ(info.kind, ObjectInfo::Kind::Pen);
    EXPECT_FALSE(info.stock);
    EXPECT_EQ(info.width, -7);  // kept as given; drawn one pixel wide
    EXPECT_EQ(info.colour, Rgb(1, 2, 3));
    EXPECT_TRUE(DescribeObject(nullPen).hollow);
    EXPECT_EQ(DescribeObject(nullPen).style, PS_NULL);
    info = DescribeObject(brush);
    EXPECT_EQ(info.kind, ObjectInfo::Kind::Brush);
    // A palette-index colour is stored as given, not resolved to RGB.
    EXPECT_EQ(info.colour, PALETTEINDEX(9));
    for (GdiHandle handle : {pen, nullPen, brush}) {
        DeleteObject(handle);
    }
}

// --- device contexts -------------------------------------------------------------------

TEST(GdiDeviceContext, StateDefaultsAndUnknownContexts) {
    Framebuffer framebuffer(10, 10);
    // A context cannot be created without a surface.
    EXPECT_EQ(CreateSurfaceDC(nullptr), 0);
    const DcHandle dc = CreateSurfaceDC(&framebuffer);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(SurfaceOf(dc), &framebuffer);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    // SetROP2 returns the previous mode, and a new context starts with copy.
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(SetROP2(dc, 3), 0);  // only copy and exclusive-or are supported
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    // MoveTo returns the previous current position, which starts at (0, 0).
    EXPECT_EQ(MoveTo(dc, 3, 4), (Point{0, 0}));
    EXPECT_EQ(MoveTo(dc, 5, 6), (Point{3, 4}));
    LineTo(dc, 7, 8);
    const Point path[] = {{0, 0}, {1, 1}};
    Polyline(dc, path, 2);
    EXPECT_EQ(MoveTo(dc, 0, 0), (Point{7, 8}));  // LineTo moves, Polyline does not

    EXPECT_TRUE(DeleteDC(dc));
    // A second DeleteDC of the same handle fails.
    EXPECT_FALSE(DeleteDC(dc));
    // Once deleted, the handle is refused by every call: each reports 0, false or nullptr.
    EXPECT_EQ(SurfaceOf(dc), nullptr);
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), 0);
    EXPECT_FALSE(LineTo(dc, 1, 1));
    EXPECT_FALSE(Rectangle(dc, 0, 0, 5, 5));
    EXPECT_FALSE(Ellipse(dc, 0, 0, 5, 5));
    EXPECT_FALSE(Polyline(dc, path, 2));
    EXPECT_EQ(FillRect(dc, Rect{0, 0, 5, 5}, GetStockObject(WHITE_BRUSH)), 0);
    EXPECT_EQ(FrameRect(dc, Rect{0, 0, 5, 5}, GetStockObject(WHITE_BRUSH)), 0);
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), 0);
    EXPECT_EQ(RealizePalette(dc), 0u);
    // The surface kept its first pixel at 0, so none of the refused calls drew.
    EXPECT_EQ(framebuffer.Pixels()[0], 0u);
}

// Records each draw call and the context it came from; with deleteOnDraw set it deletes that
// context from inside the callback.
class Recorder : public DrawRecorder {
  public:
    void OnDraw(DcHandle dc, const DrawCall& call) override {
        dcs.push_back(dc);
        calls.push_back(call);
        if (deleteOnDraw) {
            // Deleting here tests that the drawing call notices its context vanished while the
            // recorder ran.
            DeleteDC(dc);
        }
    }
    std::vector<DcHandle> dcs;
    std::vector<DrawCall> calls;
    bool deleteOnDraw = false;
};

TEST(GdiDeviceContext, TheRecorderSeesEveryCallWithItsGeometryAndObjects) {
    Canvas canvas(16, 16);
    Recorder recorder;
    SetDrawRecorder(canvas.Dc(), &recorder);
    const GdiHandle pen = CreatePen(PS_SOLID, 4, Rgb(9, 9, 9));
    const GdiHandle brush = CreateSolidBrush(Rgb(8, 8, 8));
    SelectObject(canvas.Dc(), pen);
    SelectObject(canvas.Dc(), brush);
    SetROP2(canvas.Dc(), R2_XORPEN);
    // MoveTo is not a draw call; it only sets the start (1, 2) that the LineTo records.
    MoveTo(canvas.Dc(), 1, 2);
    LineTo(canvas.Dc(), 3, 4);
    const Point path[] = {{0, 0}, {5, 5}, {9, 1}};
    Polyline(canvas.Dc(), path, 3);
    Rectangle(canvas.Dc(), 9, 8, 1, 2);
    Ellipse(canvas.Dc(), 1, 1, 5, 6);
    FillRect(canvas.Dc(), Rect{1, 2, 3, 4}, GetStockObject(GRAY_BRUSH));
    FrameRect(canvas.Dc(), Rect{2, 3, 4, 5}, GetStockObject(BLACK_BRUSH));

    using Kind = DrawCall::Kind;
    // Only the six drawing calls are recorded; MoveTo, SelectObject and SetROP2 are not.
    ASSERT_EQ(recorder.calls.size(), 6u);
    const std::vector<Kind> kinds = {Kind::LineTo,  Kind::Polyline, Kind::Rectangle,
                                     Kind::Ellipse, Kind::FillRect, Kind::FrameRect};
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(recorder.calls[i].kind, kinds[i]);
        // Each call carries the raster mode in force when it was made.
        EXPECT_EQ(recorder.calls[i].rop, R2_XORPEN);
        EXPECT_EQ(recorder.dcs[i], canvas.Dc());
    }
    EXPECT_EQ(recorder.calls[0].points, (std::vector<Point>{{1, 2}, {3, 4}}));
    EXPECT_EQ(recorder.calls[0].pen, pen);
    EXPECT_EQ(recorder.calls[1].points, std::vector<Point>(path, path + 3));
    EXPECT_EQ(recorder.calls[2].points, (std::vector<Point>{{9, 8}, {1, 2}}));  // as given
    EXPECT_EQ(recorder.calls[3].brush, brush);
    // FillRect and FrameRect record the brush they were given, not the one selected in the
    // context.
    EXPECT_EQ(recorder.calls[4].brush, GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(recorder.calls[5].points, (std::vector<Point>{{2, 3}, {4, 5}}));
    EXPECT_EQ(recorder.calls[5].brush, GetStockObject(BLACK_BRUSH));

    // Detaching the recorder stops recording; the LineTo after it adds nothing.
    SetDrawRecorder(canvas.Dc(), nullptr);
    LineTo(canvas.Dc(), 0, 0);
    EXPECT_EQ(recorder.calls.size(), 6u);
    // The stock pen and brush are selected again before the created ones are deleted.
    SelectObject(canvas.Dc(), GetStockObject(BLACK_PEN));
    SelectObject(canvas.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiDeviceContext, ARecorderThatDeletesTheContextStopsTheDrawing) {
    Framebuffer framebuffer(8, 8);
    const DcHandle dc = CreateSurfaceDC(&framebuffer);
    Recorder recorder;
    recorder.deleteOnDraw = true;
    SetDrawRecorder(dc, &recorder);
    // The recorder is told about the rectangle, deletes the context, and the call then reports
    // failure.
    EXPECT_FALSE(Rectangle(dc, 0, 0, 8, 8));
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(SurfaceOf(dc), nullptr);
    // The surface's first pixel still reads 0 after the aborted rectangle.
    EXPECT_EQ(framebuffer.Pixels()[0], 0u);
}

}  // namespace
}  // namespace sv
