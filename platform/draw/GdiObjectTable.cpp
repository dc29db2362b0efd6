// The object table: stock objects, pens, brushes and the bookkeeping shared with fonts and
// palettes.
#include "platform/draw/GdiObjectTable.h"

#include <utility>

#include "platform/draw/GdiDeviceContext.h"
#include "platform/draw/GdiHandlePool.h"

namespace sv {
namespace gdi {
namespace {

using Kind = ObjectInfo::Kind;

// Sets only kind and colour; every other field keeps GdiObject's defaults, so the brush is solid
// (hollow false).
GdiObject StockBrush(Colour colour) {
    GdiObject brush;
    brush.kind = Kind::Brush;
    brush.colour = colour;
    return brush;
}

// A one-pixel pen whose style keeps the default PS_SOLID.
GdiObject StockPen(Colour colour) {
    GdiObject pen;
    pen.kind = Kind::Pen;
    pen.width = 1;
    pen.colour = colour;
    return pen;
}

// Handles 1..kLastStockHandle are fixed slots filled by the constructor. The pool starts just
// after them, so Add never returns a stock handle and stock handles never enter the pool.
class ObjectTable {
  public:
    ObjectTable() : pool_(kLastStockHandle + 1, kLastObjectHandle) {
        // Slots 0..kLastStockHandle exist from the start. Slot 0 and any stock slot not filled
        // below keep kind None, so Find treats them as absent.
        objects_.resize(kLastStockHandle + 1);
        PutStock(WHITE_BRUSH, StockBrush(Rgb(255, 255, 255)));
        PutStock(LTGRAY_BRUSH, StockBrush(Rgb(192, 192, 192)));
        PutStock(GRAY_BRUSH, StockBrush(Rgb(128, 128, 128)));
        PutStock(DKGRAY_BRUSH, StockBrush(Rgb(64, 64, 64)));
        PutStock(BLACK_BRUSH, StockBrush(Rgb(0, 0, 0)));
        // The null brush and null pen are marked hollow, which the drawing code treats as
        // invisible.
        GdiObject nullBrush = StockBrush(0);
        nullBrush.hollow = true;
        PutStock(NULL_BRUSH, nullBrush);
        PutStock(WHITE_PEN, StockPen(Rgb(255, 255, 255)));
        PutStock(BLACK_PEN, StockPen(Rgb(0, 0, 0)));
        GdiObject nullPen = StockPen(0);
        nullPen.style = PS_NULL;
        nullPen.hollow = true;
        PutStock(NULL_PEN, nullPen);
        GdiObject systemFont;
        systemFont.kind = Kind::Font;
        systemFont.font = SystemFontDescription();
        PutStock(SYSTEM_FONT, systemFont);
        GdiObject palette;
        palette.kind = Kind::Palette;
        palette.entries = DefaultPaletteEntries();
        PutStock(DEFAULT_PALETTE, palette);
    }

    // Handle 0, out-of-range handles and slots reset by Remove (kind None) give nullptr. The
    // pointer is into objects_ and moves when Add resizes it.
    GdiObject* Find(GdiHandle handle) {
        if (handle == 0 || handle >= objects_.size() || objects_[handle].kind == Kind::None) {
            return nullptr;
        }
        return &objects_[handle];
    }

    // Each new object gets the next serial, so a reused handle carries a new serial. A pen with
    // serial 20 that is deleted leaves its successor on that handle with 21 or later. stock is
    // forced false whatever the caller passed.
    GdiHandle Add(GdiObject object) {
        const GdiHandle handle = pool_.Acquire();
        if (handle == 0) {
            return 0;
        }
        if (handle >= objects_.size()) {
            objects_.resize(handle + 1);
        }
        object.stock = false;
        object.serial = nextSerial_++;
        objects_[handle] = std::move(object);
        ++liveCount_;
        return handle;
    }

    // Returns the kind the deleted object had, or None when nothing was deleted.
    Kind Remove(GdiHandle handle) {
        GdiObject* object = Find(handle);
        // Stock objects are never removed, and an unknown or already deleted handle returns None,
        // so deleting twice never releases a handle twice.
        if (object == nullptr || object->stock) {
            return Kind::None;
        }
        const Kind kind = object->kind;
        *object = GdiObject{};  // frees a palette's entries (a font's face) now, not at reuse
        pool_.Release(handle);
        --liveCount_;
        return kind;
    }

    int LiveCount() const { return liveCount_; }

  private:
    void PutStock(int which, GdiObject object) {
        object.stock = true;
        object.serial = nextSerial_++;
        objects_[StockHandle(which)] = std::move(object);
    }

    std::vector<GdiObject> objects_;  // indexed by handle; grows as handles are first used
    GdiHandlePool pool_;
    uint64_t nextSerial_ = 1;
    int liveCount_ = 0;
};

// Built on first use, so the stock objects exist before the first lookup or creation.
ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

}  // namespace

FontDescription SystemFontDescription() {
    FontDescription font;
    font.height = 16;
    font.weight = FW_BOLD;
    return font;
}

GdiObject* FindObject(GdiHandle handle) {
    return Table().Find(handle);
}

GdiObject* FindObject(GdiHandle handle, ObjectInfo::Kind kind) {
    GdiObject* object = Table().Find(handle);
    return object != nullptr && object->kind == kind ? object : nullptr;
}

GdiHandle AddObject(GdiObject object) {
    return Table().Add(std::move(object));
}

}  // namespace gdi

// Only the brush-to-pen range, SYSTEM_FONT and DEFAULT_PALETTE are recognised; any other value
// gives 0.
GdiHandle GetStockObject(int which) {
    const bool known = (which >= WHITE_BRUSH && which <= NULL_PEN) || which == SYSTEM_FONT ||
                       which == DEFAULT_PALETTE;
    return known ? gdi::StockHandle(which) : 0;
}

// A PS_NULL pen is hollow and draws nothing. width is stored as given, without clamping.
GdiHandle CreatePen(int style, int width, Colour colour) {
    gdi::GdiObject pen;
    pen.kind = ObjectInfo::Kind::Pen;
    pen.style = style;
    pen.width = width;
    pen.colour = colour;
    pen.hollow = style == PS_NULL;
    return gdi::AddObject(std::move(pen));
}

GdiHandle CreateSolidBrush(Colour colour) {
    gdi::GdiObject brush;
    brush.kind = ObjectInfo::Kind::Brush;
    brush.colour = colour;
    return gdi::AddObject(std::move(brush));
}

// Removes the object first, then resets selections, so no device context keeps a handle the pool
// may hand to the next new object. Stock and unknown handles return false and change no selection.
bool DeleteObject(GdiHandle object) {
    const ObjectInfo::Kind kind = gdi::Table().Remove(object);
    if (kind == ObjectInfo::Kind::None) {
        return false;
    }
    gdi::ReplaceDeletedSelection(object, kind);
    return true;
}

// An unknown handle gives a default-constructed ObjectInfo. Palette entries are not copied into
// the description.
ObjectInfo DescribeObject(GdiHandle handle) {
    ObjectInfo info;
    const gdi::GdiObject* object = gdi::FindObject(handle);
    if (object == nullptr) {
        return info;
    }
    info.kind = object->kind;
    info.stock = object->stock;
    info.style = object->style;
    info.width = object->width;
    info.colour = object->colour;
    info.hollow = object->hollow;
    info.font = object->font;
    return info;
}

// Counts objects added through AddObject and not yet deleted; stock objects are not included.
int LiveObjectCount() {
    return gdi::Table().LiveCount();
}

}  // namespace sv
