// Draws the program's icons: "sonovis.png" (the window icon) and "sonovis-color.png" (the
// corner icons of the About dialog). Both are 64 x 64: a dark tile with overlapping coloured
// rings and bars combined by exclusive-or, like the show itself.
//
//   draw_icons OUTPUT_DIRECTORY
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdio>

namespace {

QImage DrawIcon(bool colourful) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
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
    return ok ? 0 : 1;
}
