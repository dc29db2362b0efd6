// Text for the drawing layer, rendered with Qt's fonts into 1-bit masks.
#include "platform/qt/QtGlyphSource.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>

namespace sv::detail {
namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kLargestSize = 1024;
constexpr size_t kResolvedFontsKept = 8;
// A rendered pixel at least half covered is a glyph pixel.
constexpr int kCoverageThreshold = 128;

QFont UnsizedFont(const FontDescription& description) {
    QFont font = description.face.empty() ? QGuiApplication::font()
                                          : QFont(QString::fromStdString(description.face));
    const int weight = description.weight == FW_DONTCARE ? FW_NORMAL : description.weight;
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(description.italic);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

int CellHeightAt(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).height();
}

// The largest em size whose cell (ascent + descent) is at most `cellHeight`; 1 when none is.
int SizeForCellHeight(const QFont& font, int cellHeight) {
    // Cells grow with the em size, roughly in proportion: start from the proportional guess
    // and step to the exact answer.
    const int cellAtFull = std::max(CellHeightAt(font, cellHeight), 1);
    int size = std::clamp(cellHeight * cellHeight / cellAtFull, 1, kLargestSize);
    while (size > 1 && CellHeightAt(font, size) > cellHeight) {
        --size;
    }
    while (size < kLargestSize && CellHeightAt(font, size + 1) <= cellHeight) {
        ++size;
    }
    return size;
}

QFont SizedFont(const FontDescription& description) {
    QFont font = UnsizedFont(description);
    if (description.height < 0) {
        font.setPixelSize(std::clamp(-description.height, 1, kLargestSize));
        return font;
    }
    const int cellHeight = description.height == 0 ? kDefaultCellHeight : description.height;
    font.setPixelSize(SizeForCellHeight(font, std::min(cellHeight, kLargestSize)));
    return font;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The mask of a rendered image's pixels that are at least half covered.
std::vector<uint8_t> ThresholdedMask(const QImage& image) {
    std::vector<uint8_t> mask(static_cast<size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            mask[static_cast<size_t>(y) * image.width() + x] = row[x] >= kCoverageThreshold ? 1 : 0;
        }
    }
    return mask;
}

}  // namespace

const QtGlyphSource::ResolvedFont& QtGlyphSource::Resolve(const FontDescription& description) {
    const auto found = std::find_if(resolved_.begin(), resolved_.end(), [&](const ResolvedFont& r) {
        return r.description == description;
    });
    if (found != resolved_.end()) {
        return *found;
    }
    if (resolved_.size() == kResolvedFontsKept) {
        resolved_.pop_back();
    }
    const QFont font = SizedFont(description);
    resolved_.push_front(ResolvedFont{description, font, QFontMetrics(font)});
    return resolved_.front();
}

FontMetrics QtGlyphSource::Metrics(const FontDescription& font) {
    const QFontMetrics& metrics = Resolve(font).metrics;
    return {metrics.height(), metrics.ascent(), metrics.descent()};
}

int QtGlyphSource::Advance(const FontDescription& font, std::string_view text) {
    return Resolve(font).metrics.horizontalAdvance(FromUtf8(text));
}

GlyphRun QtGlyphSource::Rasterise(const FontDescription& font, std::string_view text) {
    GlyphRun run;
    if (text.empty()) {
        return run;
    }
    const ResolvedFont& resolved = Resolve(font);
    const QFontMetrics& metrics = resolved.metrics;
    const QString string = FromUtf8(text);
    run.advance = metrics.horizontalAdvance(string);
    // The image holds the cell and the ink, with room to spare: the ink box is an estimate,
    // and what falls outside the image would be lost.
    const QRect cell(0, 0, run.advance, metrics.height());
    const QRect ink = metrics.boundingRect(string).translated(0, metrics.ascent());
    const int margin = 1 + metrics.height() / 4;
    const QRect area = cell.united(ink).adjusted(-margin, -margin, margin, margin);

    QImage image(area.size(), QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(resolved.font);
        painter.setPen(QColor(0, 0, 0, 255));
        painter.drawText(QPoint(-area.left(), metrics.ascent() - area.top()), string);
    }
    run.left = area.left();
    run.top = area.top();
    run.width = image.width();
    run.height = image.height();
    run.mask = ThresholdedMask(image);
    return run;
}

}  // namespace sv::detail
