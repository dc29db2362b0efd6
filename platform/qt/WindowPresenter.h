// The widget that shows a top-level window's framebuffer and turns the user's input into the
// window's messages (internal).
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/qt/GuiWidgets.h"
#include "platform/qt/X11SharedPicture.h"
#include "platform/time/PacingScheduler.h"

namespace sv::detail {

class WindowPresenter final : public QWidget, public WidgetBackend {
  public:
    // `ownerWidget` (may be nullptr) is the owner window's presenter: an owned window stays
    // above it and never takes the keyboard. `refreshPeriod` is the display's.
    WindowPresenter(WindowHandle handle, QWidget* ownerWidget, PacingTime refreshPeriod);
    ~WindowPresenter() override;

    WindowHandle Handle() const { return handle_; }

    // WindowBackend
    QWidget* Widget() override { return this; }
    void SetVisible(bool visible) override;
    void SetMinimised() override;
    void SetGeometry(const Rect& rect) override;
    void SetTitle(const std::string& title) override;
    void SetEnabled(bool enabled) override;
    void Activate() override;
    void FramebufferChanged() override;
    void Detach() override;

    // Asks for a repaint of the framebuffer's damaged areas when there are any and the refresh
    // gate lets it through (nothing is presented when no pixel changed); returns when a
    // held-back presentation falls due.
    std::optional<std::chrono::steady_clock::time_point> PresentIfDue(
        std::chrono::steady_clock::time_point now);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void PostMouse(uint32_t message, QMouseEvent* event);
    // Brings the image up to date with the framebuffer: converts its damaged areas (all of it
    // when the size or the window's scale changed) and returns the area of the widget that
    // must be shown again.
    QRegion ConvertDamage(Framebuffer& framebuffer);
    // An RGB32 image of this size on picture memory (large pages where the system lends them):
    // the presenter converts and copies a few rows at a time, and with small pages each row
    // of a 1920-pixel image lies on a page of its own.
    static QImage PictureImage(int width, int height);
    // Whether the images no longer fit the framebuffer's size, the window's scale or the
    // widget's device pixel ratio.
    bool ImagesOutdated(const Framebuffer& framebuffer, int scale) const;
    // Enlarges `area` (framebuffer pixels) of image_ into enlarged_; returns it in widget
    // pixels.
    QRect Enlarge(const Rect& area);
    // Copies `region` of `shown` straight into the window's backing store when `painter` paints
    // on it and it is an image of the same pixel layout covering the region; false otherwise
    // (paint it then). Qt's own copy of an image through a clip of many rectangles hands the
    // rows to a pool of threads and waits for them, which costs more in wake-ups than the copy.
    bool CopyIntoBackingStore(QPainter& painter, const QImage& shown, const QRegion& region);
    // What paintEvent draws: the converted framebuffer, enlarged when the scale is above 1.
    const QImage& Shown() const { return scale_ > 1 ? enlarged_ : image_; }
    // New images for the framebuffer's size at scale_; the one shown lives in memory shared
    // with the X server where it can.
    void MakeImages(int width, int height);
    // Before the shown image changes: the X server may still be copying from it.
    void WaitForSharedPicture();
    // Presents that bypass Qt's backing store leave it behind the window: exposures of the
    // window (a QWindow event, which Qt may replace) are watched to repaint it (eventFilter).
    void WatchExposures();

    WindowHandle handle_;
    // The shown image's memory on X11 (null elsewhere, or where it cannot be shared): presents
    // go straight to the window. Declared before the images, which use its memory.
    std::unique_ptr<X11SharedPicture> shared_;
    QPointer<QWindow> watchedWindow_;
    QImage image_;     // the framebuffer in display colours, one pixel per framebuffer pixel
    QImage enlarged_;  // image_ enlarged scale_ times (null at scale 1)
    int scale_ = 1;
    qreal pixelRatio_ = 1.0;       // the widget's device pixel ratio when the images were made
    bool presentPending_ = false;  // the pixels may have changed and are not yet shown
    RefreshGate refreshGate_;
};

}  // namespace sv::detail
