// Draws the program's icons: "sonovis.png" (the window icon) and "sonovis-color.png" (the
// corner icons of the About dialog). Both are 64 x 64: a dark tile with overlapping coloured
// rings and bars combined by exclusive-or, like the show itself. The coloured one is also
// drawn for the desktop's icon theme, as icons/hicolor/NxN/apps/sonovis.png in the sizes
// desktops look for.
//
//   draw_icons OUTPUT_DIRECTORY
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdio>

namespace {

constexpr int kDesktopSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon on a 64-unit grid, drawn `size` pixels wide. The desktop's sizes are smoothed; the
// window's own 64-pixel icons keep their hard edges.
QImage DrawIcon(bool colourful, int size = 64, bool smooth = false) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(12, 12, 24));
    painter.drawRoundedRect(QRect(2, 2, 60, 60), 10, 10);

    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor rings[] = {QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 0),
                            QColor(0, 255, 0)};
    for (int i = 0; i < 4; ++i) {
        painter.setPen(QPen(colourful ? rings[i] : QColor(192, 192, 192), 4));
        painter.setBrush(Qt::NoBrush);
        int inset = 8 + i * 6;
        painter.drawEllipse(QRect(inset, inset - 2, 64 - 2 * inset, 64 - 2 * inset));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colourful ? QColor(255, 64, 0) : QColor(255, 255, 255));
    painter.drawRect(QRect(14, 40, 36, 6));
    painter.drawRect(QRect(29, 10, 6, 44));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_icons OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    bool ok = DrawIcon(false).save(directory + "/sonovis.png", "PNG") &&
              DrawIcon(true).save(directory + "/sonovis-color.png", "PNG");
    for (int size : kDesktopSizes) {
        const QString folder = QString("%1/icons/hicolor/%2x%2/apps").arg(directory).arg(size);
        ok = QDir().mkpath(folder) &&
             DrawIcon(true, size, true).save(folder + "/sonovis.png", "PNG") && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "draw_icons: cannot write the icons into %s\n", argv[1]);
    }
    return ok ? 0 : 1;
}
