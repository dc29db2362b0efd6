// The glyph source the drawing layer gets its text from while the GUI runs (internal).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <deque>

#include "platform/draw/GlyphSource.h"

namespace sv::detail {

// Renders text with Qt's fonts (fontconfig picks the face: "Courier New" is Liberation Mono)
// into 1-bit masks: the glyphs are rendered without antialiasing and thresholded, so each
// pixel is in or out and exclusive-or drawing can take the text away again. Hinting keeps
// advances whole pixels, so a monospaced face lays text out on a fixed grid. Sizes are
// limited to 1..1024 pixels. Needs a QGuiApplication; user-interface thread only.
class QtGlyphSource final : public GlyphSource {
  public:
    FontMetrics Metrics(const FontDescription& font) override;
    GlyphRun Rasterise(const FontDescription& font, std::string_view text) override;
    int Advance(const FontDescription& font, std::string_view text) override;

  private:
    struct ResolvedFont {
        FontDescription description;
        QFont font;
        QFontMetrics metrics;
    };
    // Finding the size whose cell fits takes a few font look-ups: the fonts in use (a handful)
    // are kept resolved.
    const ResolvedFont& Resolve(const FontDescription& description);

    std::deque<ResolvedFont> resolved_;  // most recently resolved first
};

}  // namespace sv::detail
