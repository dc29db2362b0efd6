/*
 * Keeps a render's picture in step with the show's framebuffer by converting only what changed.
 * AreasToConvert takes the framebuffer's damage, or falls back to the whole framebuffer. Update
 * converts those areas, enlarges them when the scale is above 1, and records the picture areas
 * they cover for the output.
 */
#include "app/RenderPicture.h"

#include <algorithm>
#include <atomic>

#include "platform/draw/Enlarge.h"

namespace sv {
namespace {

// Shared by every RenderPicture in the process.
std::atomic<bool> wholeFrames{false};

}  // namespace

void RenderPicture::SetWholeFramesForTesting(bool whole) {
    wholeFrames = whole;
}

// A negative size becomes 0 and a scale below 1 becomes 1; the pixels start all zero.
RenderPicture::RenderPicture(int width, int height, int scale)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      scale_(std::max(scale, 1)),
      pixels_(static_cast<size_t>(width_) * height_, 0) {}

std::vector<Rect> RenderPicture::AreasToConvert(Framebuffer& framebuffer) {
    // Taken even when everything is converted, so that it does not pile up.
    std::vector<Rect> damage = framebuffer.TakeDamage();
    // sourceWidth_ starts at -1, so the first Update always takes this branch.
    if (wholeFrames || framebuffer.Width() != sourceWidth_ ||
        framebuffer.Height() != sourceHeight_) {
        sourceWidth_ = framebuffer.Width();
        sourceHeight_ = framebuffer.Height();
        return {Rect{0, 0, sourceWidth_, sourceHeight_}};
    }
    return damage;
}

void RenderPicture::Update(Framebuffer& framebuffer) {
    const std::vector<Rect> areas = AreasToConvert(framebuffer);
    changed_.clear();
    // Same size at scale 1: conversion writes straight into the picture, and the damage is the
    // changed list.
    if (scale_ == 1 && framebuffer.Width() == width_ && framebuffer.Height() == height_) {
        // The areas lie inside the framebuffer, which is the picture.
        ConvertForDisplay(framebuffer, pixels_.data(), width_, areas);
        changed_ = areas;
        return;
    }
    converted_.resize(static_cast<size_t>(framebuffer.Width()) * framebuffer.Height());
    ConvertForDisplay(framebuffer, converted_.data(), framebuffer.Width(), areas);
    for (const Rect& area : areas) {
        EnlargePixels(converted_.data(), framebuffer.Width(), pixels_.data(), width_, width_,
                      height_, scale_, area);
        const Rect enlarged = EnlargedRect(area, scale_);
        // The framebuffer's size is rounded up, so an enlarged area can run past the picture. For
        // example, 321 columns at scale 2 span 642 picture columns against a 641-wide picture, and
        // right is clipped to 641.
        const Rect inside{std::min(enlarged.left, width_), std::min(enlarged.top, height_),
                          std::min(enlarged.right, width_), std::min(enlarged.bottom, height_)};
        // Areas left empty by clipping are not reported.
        if (inside.left < inside.right && inside.top < inside.bottom) {
            changed_.push_back(inside);
        }
    }
}

}  // namespace sv
