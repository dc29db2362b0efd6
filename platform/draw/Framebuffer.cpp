// The framebuffer device contexts draw on, and the record of what changed on it since it was
// last presented.
#include <algorithm>
#include <utility>

#include "platform/draw/GdiObjectTable.h"

namespace sv {
namespace {

// More separate areas than this are merged pairwise (the pair that wastes least first): a
// presenter handles a few rectangles faster than many tiny ones.
constexpr size_t kMaxDamageRects = 16;
// Two areas closer than this are shown as one: converting a few untouched pixels costs less
// than another rectangle.
constexpr int64_t kMergeSlackPixels = 32 * 32;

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

void Framebuffer::AddDamageRect(Rect rect) {
    // Absorb every area the new one overlaps or nearly touches; the grown rectangle may reach
    // others, so look again until none is left.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < damage_.size(); ++i) {
            if (Intersect(damage_[i], rect) || MergeWaste(damage_[i], rect) <= kMergeSlackPixels) {
                rect = Union(rect, damage_[i]);
                damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
    }
    damage_.push_back(rect);
    if (damage_.size() <= kMaxDamageRects) {
        return;
    }
    size_t bestA = 0;
    size_t bestB = 1;
    int64_t bestWaste = MergeWaste(damage_[0], damage_[1]);
    for (size_t a = 0; a < damage_.size(); ++a) {
        for (size_t b = a + 1; b < damage_.size(); ++b) {
            const int64_t waste = MergeWaste(damage_[a], damage_[b]);
            if (waste < bestWaste) {
                bestWaste = waste;
                bestA = a;
                bestB = b;
            }
        }
    }
    const Rect joined = Union(damage_[bestA], damage_[bestB]);
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(bestB));
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(bestA));
    AddDamageRect(joined);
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
    return !damage_.empty();
}

std::vector<Rect> Framebuffer::TakeDamage() {
    NotePaletteChange();
    return std::exchange(damage_, {});
}

}  // namespace sv
