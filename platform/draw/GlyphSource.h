// Where the drawing layer gets its glyphs. The drawing layer knows no toolkit: whoever owns
// the fonts (the Qt layer, at start-up) installs a GlyphSource, and TextOut and GetTextExtent
// ask it for the pixels and sizes of text. User-interface thread only.
//
// Only StartGui installs one today. Text without a display (an offline render) would need a
// QGuiApplication on Qt's offscreen platform to serve the fonts before installing the Qt
// source; nothing does that yet.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "platform/draw/Gdi.h"

namespace sv {

// The vertical measures of a font's text cell, in pixels: height = ascent + descent.
struct FontMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
};

// A string rendered as a mask. Every glyph pixel is marked exactly once, whatever the glyphs
// overlap, so that exclusive-or drawing can take the text away again.
struct GlyphRun {
    int advance = 0;  // the width of the text cell: where the next string would start
    // The mask's top-left relative to the text cell's top-left; it may reach beyond the cell
    // on any side (overhanging glyphs).
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> mask;  // width x height, row by row; non-zero marks a glyph pixel
};

class GlyphSource {
  public:
    virtual ~GlyphSource() = default;
    // `font` is read as FontDescription in Gdi.h describes (height > 0 cell height, < 0 em size,
    // 0 the default size).
    virtual FontMetrics Metrics(const FontDescription& font) = 0;
    // `text` is UTF-8. An empty text gives an empty run (advance 0, no mask).
    virtual GlyphRun Rasterise(const FontDescription& font, std::string_view text) = 0;
    // The advance of `text` alone, for measuring without rendering.
    virtual int Advance(const FontDescription& font, std::string_view text) {
        return Rasterise(font, text).advance;
    }
};

// Makes `source` the one text is drawn with (not owned; it must stay alive until it is
// replaced or removed). nullptr removes it: text then draws nothing.
SV_PLATFORM_API void InstallGlyphSource(GlyphSource* source);
SV_PLATFORM_API GlyphSource* InstalledGlyphSource();

}  // namespace sv
