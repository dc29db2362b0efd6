// The framebuffer device contexts draw on, and the record of what changed on it since it was
// last presented.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/draw/GdiObjectTable.h"

namespace sv {
namespace {

// Up to this many separate areas are kept exactly; more switch the damage to tiles, whose
// cost does not grow with the number of shapes.
constexpr size_t kMaxDamageRects = 16;
// Two areas closer than this are shown as one: converting a few untouched pixels costs less
// than another rectangle.
constexpr int64_t kMergeSlackPixels = 32 * 32;
// Tiles of damage, and the pieces long lines are noted in. Small tiles keep a thin line's
// damage near the line (at 32 pixels a diagonal ray damaged 30 times its own pixels); the
// extra rectangles cost far less than converting and copying the pixels around it.
constexpr int kTileSize = 8;
constexpr int64_t kLinePieceLength = 8;

bool IsEmpty(const Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

int64_t Area(const Rect& r) {
    return IsEmpty(r) ? 0 : int64_t{r.right - r.left} * (r.bottom - r.top);
}

Rect Union(const Rect& a, const Rect& b) {
    if (IsEmpty(a)) {
        return b;
    }
    if (IsEmpty(b)) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool Intersect(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The pixels a merged rectangle covers that neither part did (overlap counted as waste).
int64_t MergeWaste(const Rect& a, const Rect& b) {
    return Area(Union(a, b)) - Area(a) - Area(b);
}

// Two areas are shown as one when that converts few untouched pixels: at most
// kMergeSlackPixels, and no more than the two cover themselves. Without the second bound
// small shapes scattered over the picture merged one by one into a box of nearly all of it,
// each merge within the slack.
bool WorthMerging(const Rect& a, const Rect& b) {
    return MergeWaste(a, b) <= std::min(kMergeSlackPixels, Area(a) + Area(b));
}

}  // namespace

Framebuffer::Framebuffer(int width, int height)
    : width_(0),
      height_(0),
      realisedPalette_(gdi::StockHandle(DEFAULT_PALETTE)),
      realisedSerial_(0) {
    Resize(width, height);
    SetRealisedPalette(gdi::StockHandle(DEFAULT_PALETTE));
}

void Framebuffer::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    damage_.clear();
    tileMode_ = false;
    tiles_.clear();
    paletteBox_ = {};
    AddDamage(0, 0, width_, height_, false);
}

void Framebuffer::Fill(uint32_t pixel) {
    std::fill(pixels_.begin(), pixels_.end(), pixel);
    paletteBox_ = {};
    AddDamage(0, 0, width_, height_, (pixel >> 24) != 0);
}

GdiHandle Framebuffer::RealisedPalette() const {
    const gdi::GdiObject* palette = gdi::FindObject(realisedPalette_, ObjectInfo::Kind::Palette);
    if (palette == nullptr || palette->serial != realisedSerial_) {
        return gdi::StockHandle(DEFAULT_PALETTE);
    }
    return realisedPalette_;
}

void Framebuffer::SetRealisedPalette(GdiHandle palette) {
    const gdi::GdiObject* object = gdi::FindObject(palette, ObjectInfo::Kind::Palette);
    if (object != nullptr) {
        realisedPalette_ = palette;
        realisedSerial_ = object->serial;
    }
}

void Framebuffer::AddDamage(int64_t left, int64_t top, int64_t right, int64_t bottom,
                            bool palettePixels) {
    const Rect clipped{static_cast<int32_t>(std::clamp<int64_t>(left, 0, width_)),
                       static_cast<int32_t>(std::clamp<int64_t>(top, 0, height_)),
                       static_cast<int32_t>(std::clamp<int64_t>(right, 0, width_)),
                       static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, height_))};
    if (IsEmpty(clipped)) {
        return;
    }
    if (palettePixels) {
        paletteBox_ = Union(paletteBox_, clipped);
    }
    AddDamageRect(clipped);
}

void Framebuffer::AddLineDamage(Point from, Point to, int64_t reach, bool palettePixels) {
    const int64_t dx = int64_t{to.x} - from.x;
    const int64_t dy = int64_t{to.y} - from.y;
    const int64_t length = std::max(std::abs(dx), std::abs(dy));
    // Short lines, and absurdly long ones (far off the framebuffer), by their bounding box.
    if (length <= 2 * kLinePieceLength || length > 4 * (int64_t{width_} + height_)) {
        AddDamage(std::min<int64_t>(from.x, to.x) - reach, std::min<int64_t>(from.y, to.y) - reach,
                  std::max<int64_t>(from.x, to.x) + 1 + reach,
                  std::max<int64_t>(from.y, to.y) + 1 + reach, palettePixels);
        return;
    }
    if (!tileMode_) {
        EnterTileMode();
    }
    // Piece k covers steps k * L .. (k + 1) * L of the major axis; its box holds the exact
    // line's points there (rounded outwards by a pixel) and the pen's reach around them.
    for (int64_t start = 0; start < length; start += kLinePieceLength) {
        const int64_t end = std::min(start + kLinePieceLength, length);
        const int64_t x0 = from.x + dx * start / length, x1 = from.x + dx * end / length;
        const int64_t y0 = from.y + dy * start / length, y1 = from.y + dy * end / length;
        AddDamage(std::min(x0, x1) - reach - 1, std::min(y0, y1) - reach - 1,
                  std::max(x0, x1) + reach + 2, std::max(y0, y1) + reach + 2, palettePixels);
    }
}

void Framebuffer::EnterTileMode() {
    const int tilesX = (width_ + kTileSize - 1) / kTileSize;
    const int tilesY = (height_ + kTileSize - 1) / kTileSize;
    tiles_.assign(static_cast<size_t>(tilesX) * tilesY, 0);
    tileMode_ = true;
    for (const Rect& rect : damage_) {
        MarkTiles(rect);
    }
    damage_.clear();
}

void Framebuffer::MarkTiles(const Rect& rect) {
    const int tilesX = (width_ + kTileSize - 1) / kTileSize;
    for (int ty = rect.top / kTileSize; ty <= (rect.bottom - 1) / kTileSize; ++ty) {
        uint8_t* row = tiles_.data() + static_cast<size_t>(ty) * tilesX;
        std::fill(row + rect.left / kTileSize, row + (rect.right - 1) / kTileSize + 1, uint8_t{1});
    }
}

std::vector<Rect> Framebuffer::TakeTileDamage() {
    const int tilesX = (width_ + kTileSize - 1) / kTileSize;
    const int tilesY = (height_ + kTileSize - 1) / kTileSize;
    std::vector<Rect> areas;
    std::vector<size_t> open;  // the areas that reach down to the current row
    std::vector<size_t> nowOpen;
    for (int ty = 0; ty < tilesY; ++ty) {
        const uint8_t* row = tiles_.data() + static_cast<size_t>(ty) * tilesX;
        const int32_t top = ty * kTileSize;
        const int32_t bottom = std::min(top + kTileSize, height_);
        nowOpen.clear();
        for (int tx = 0; tx < tilesX;) {
            if (row[tx] == 0) {
                ++tx;
                continue;
            }
            const int runStart = tx;
            while (tx < tilesX && row[tx] != 0) {
                ++tx;
            }
            const Rect run{runStart * kTileSize, top, std::min(tx * kTileSize, width_), bottom};
            // A run under an equal one of the row above continues it.
            auto above = std::find_if(open.begin(), open.end(), [&](size_t i) {
                return areas[i].left == run.left && areas[i].right == run.right;
            });
            if (above != open.end()) {
                areas[*above].bottom = bottom;
                nowOpen.push_back(*above);
            } else {
                nowOpen.push_back(areas.size());
                areas.push_back(run);
            }
        }
        std::swap(open, nowOpen);
    }
    tileMode_ = false;
    tiles_.clear();
    return areas;
}

void Framebuffer::AddDamageRect(Rect rect) {
    if (tileMode_) {
        MarkTiles(rect);
        return;
    }
    // Absorb every area the new one overlaps or nearly touches; the grown rectangle may reach
    // others, so look again until none is left.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < damage_.size(); ++i) {
            if (Intersect(damage_[i], rect) || WorthMerging(damage_[i], rect)) {
                rect = Union(rect, damage_[i]);
                damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
    }
    damage_.push_back(rect);
    if (damage_.size() > kMaxDamageRects) {
        EnterTileMode();
    }
}

void Framebuffer::NotePaletteChange() {
    const gdi::GdiObject* palette = gdi::FindObject(RealisedPalette(), ObjectInfo::Kind::Palette);
    const uint64_t serial = palette != nullptr ? palette->serial : 0;
    const uint64_t revision = palette != nullptr ? palette->revision : 0;
    if (serial == shownPaletteSerial_ && revision == shownPaletteRevision_) {
        return;
    }
    shownPaletteSerial_ = serial;
    shownPaletteRevision_ = revision;
    if (!IsEmpty(paletteBox_)) {
        AddDamageRect(paletteBox_);
    }
}

bool Framebuffer::HasDamage() {
    NotePaletteChange();
    return tileMode_ || !damage_.empty();
}

std::vector<Rect> Framebuffer::TakeDamage() {
    NotePaletteChange();
    return tileMode_ ? TakeTileDamage() : std::exchange(damage_, {});
}

}  // namespace sv
