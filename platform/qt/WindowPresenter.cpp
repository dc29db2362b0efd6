// Presenting a framebuffer and feeding keyboard, focus and mouse input back as messages.
#include "platform/qt/WindowPresenter.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <cstring>

#include "platform/draw/Enlarge.h"
#include "platform/qt/KeyTracker.h"
#include "platform/window/Focus.h"
#include "platform/window/Window.h"

namespace sv::detail {
namespace {

constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;

// Focus changes reach the window procedure from the event loop, never from inside one of
// the presenter's own handlers: a procedure may destroy the window.
void ChangeFocusLater(WindowHandle window, bool gained) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window, gained] {
            if (gained) {
                ChangeFocus(window);
            } else if (GetFocus() == window) {
                ChangeFocus(0);
            }
        },
        Qt::QueuedConnection);
}

// Whether `target` holds 0xAARRGGBB pixels, one per widget pixel, so that the presenter's
// opaque 0xFFRRGGBB pixels may be copied into it as they are.
bool TakesPixelsAsTheyAre(const QImage& target) {
    const QImage::Format format = target.format();
    return (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied) &&
           target.devicePixelRatio() == 1.0;
}

Qt::WindowFlags FlagsFor(QWidget* ownerWidget) {
    if (ownerWidget == nullptr) {
        return Qt::Window | Qt::FramelessWindowHint;
    }
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
}

}  // namespace

WindowPresenter::WindowPresenter(WindowHandle handle, QWidget* ownerWidget,
                                 PacingTime refreshPeriod)
    : QWidget(ownerWidget, FlagsFor(ownerWidget)), handle_(handle), refreshGate_(refreshPeriod) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(ownerWidget == nullptr ? Qt::StrongFocus : Qt::NoFocus);
    setWindowTitle(ToQString(GetWindowTitle(handle)));
}

WindowPresenter::~WindowPresenter() = default;

void WindowPresenter::SetVisible(bool visible) {
    if (visible) {
        presentPending_ = true;  // damage kept while hidden is presented now
        if (isMinimized()) {
            showNormal();
        } else {
            show();
        }
        RaiseWindow(*this);
        // Showing a window activates it, as on the desktop; an owned window never takes the
        // keyboard.
        if (focusPolicy() != Qt::NoFocus) {
            activateWindow();
        }
    } else {
        hide();
    }
}

void WindowPresenter::SetMinimised() {
    showMinimized();
}

void WindowPresenter::SetGeometry(const Rect& rect) {
    // Without a window manager a window gets exactly this geometry; showing it full-screen
    // alone would not resize it.
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void WindowPresenter::SetTitle(const std::string& title) {
    setWindowTitle(ToQString(title));
}

void WindowPresenter::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

void WindowPresenter::Activate() {
    RaiseWindow(*this);
    if (focusPolicy() != Qt::NoFocus) {
        activateWindow();
        setFocus(Qt::ActiveWindowFocusReason);
    }
    // Owned windows stay above their owner.
    for (QObject* child : children()) {
        auto* owned = qobject_cast<QWidget*>(child);
        if (owned != nullptr && owned->isWindow() && owned->isVisible()) {
            RaiseWindow(*owned);
        }
    }
}

void WindowPresenter::FramebufferChanged() {
    presentPending_ = true;
}

void WindowPresenter::Detach() {
    handle_ = 0;
    delete this;
}

std::optional<std::chrono::steady_clock::time_point> WindowPresenter::PresentIfDue(
    std::chrono::steady_clock::time_point now) {
    if (!presentPending_) {
        return std::nullopt;
    }
    Framebuffer* framebuffer = WindowFramebuffer(handle_);
    if (!isVisible() || framebuffer == nullptr || !framebuffer->HasDamage()) {
        // Hidden: shown again later, it paints the damage kept until then. Undamaged: a device
        // context was open, but nothing was drawn.
        presentPending_ = false;
        return std::nullopt;
    }
    const PacingTime at = now.time_since_epoch();
    if (std::optional<PacingTime> heldUntil = refreshGate_.HeldUntil(at)) {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(*heldUntil));
    }
    presentPending_ = false;
    refreshGate_.Presented(at);
    const QRegion changed = ConvertDamage(*framebuffer);
    if (shared_) {
        WatchExposures();
        shared_->Put(changed);
    } else {
        update(changed);
    }
    return std::nullopt;
}

QImage WindowPresenter::PictureImage(int width, int height) {
    if (width <= 0 || height <= 0) {
        return QImage();
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    void* memory = AllocatePictureMemory(rowBytes * static_cast<size_t>(height));
    return QImage(
        static_cast<uchar*>(memory), width, height, static_cast<qsizetype>(rowBytes),
        QImage::Format_RGB32, [](void* pixels) { FreePictureMemory(pixels); }, memory);
}

void WindowPresenter::MakeImages(int width, int height) {
    image_ = QImage();
    enlarged_ = QImage();
    shared_.reset();
    const int shownWidth = width * scale_;
    const int shownHeight = height * scale_;
    // The shared picture goes to the window's own pixels one for one; with Qt scaling the
    // widget (a device pixel ratio other than 1) only Qt's painting knows the way.
    pixelRatio_ = devicePixelRatioF();
    if (pixelRatio_ == 1.0) {
        shared_ = X11SharedPicture::Create(*this, shownWidth, shownHeight);
    }
    QImage shown;
    if (shared_) {
        shown = QImage(reinterpret_cast<uchar*>(shared_->Pixels()), shownWidth, shownHeight,
                       static_cast<qsizetype>(shared_->StridePixels()) * 4, QImage::Format_RGB32);
    } else {
        shown = PictureImage(shownWidth, shownHeight);
    }
    if (scale_ > 1) {
        image_ = PictureImage(width, height);
        enlarged_ = shown;
    } else {
        image_ = shown;
    }
}

void WindowPresenter::WatchExposures() {
    QWindow* native = windowHandle();
    if (native != watchedWindow_) {
        if (native != nullptr) {
            native->installEventFilter(this);
        }
        watchedWindow_ = native;
    }
}

void WindowPresenter::WaitForSharedPicture() {
    if (shared_) {
        shared_->WaitUntilCopied();
    }
}

bool WindowPresenter::ImagesOutdated(const Framebuffer& framebuffer, int scale) const {
    return image_.width() != framebuffer.Width() || image_.height() != framebuffer.Height() ||
           scale != scale_ || devicePixelRatioF() != pixelRatio_;
}

QRect WindowPresenter::Enlarge(const Rect& area) {
    EnlargePixels(reinterpret_cast<const uint32_t*>(image_.constBits()),
                  static_cast<int>(image_.bytesPerLine() / 4),
                  reinterpret_cast<uint32_t*>(enlarged_.bits()),
                  static_cast<int>(enlarged_.bytesPerLine() / 4), enlarged_.width(),
                  enlarged_.height(), scale_, area);
    const Rect shown = EnlargedRect(area, scale_);
    return QRect(shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top);
}

QRegion WindowPresenter::ConvertDamage(Framebuffer& framebuffer) {
    const int scale = GetWindowScale(handle_);
    if (ImagesOutdated(framebuffer, scale)) {
        scale_ = scale;
        MakeImages(framebuffer.Width(), framebuffer.Height());
        framebuffer.TakeDamage();
        if (!image_.isNull()) {
            ConvertForDisplay(framebuffer, reinterpret_cast<uint32_t*>(image_.bits()),
                              static_cast<int>(image_.bytesPerLine() / 4));
            if (!enlarged_.isNull()) {
                Enlarge(Rect{0, 0, image_.width(), image_.height()});
            }
        }
        return QRegion(rect());
    }
    const std::vector<Rect> damage = framebuffer.TakeDamage();
    QRegion region;
    if (image_.isNull() || (scale_ > 1 && enlarged_.isNull())) {
        return region;
    }
    WaitForSharedPicture();
    ConvertForDisplay(framebuffer, reinterpret_cast<uint32_t*>(image_.bits()),
                      static_cast<int>(image_.bytesPerLine() / 4), damage);
    for (const Rect& area : damage) {
        // Damage arrives clipped to the framebuffer, which the enlargement needs.
        if (scale_ > 1) {
            region += Enlarge(area);
        } else {
            region += QRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
        }
    }
    return region;
}

bool WindowPresenter::event(QEvent* event) {
    // Tab belongs to the window (a modifier of the show's commands), not to focus chains.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

bool WindowPresenter::eventFilter(QObject* watched, QEvent* event) {
    // Qt answers an exposure of a window with nothing to repaint by showing its backing store
    // as it is; with shared presents that holds an old picture. Marking the window for a
    // repaint first makes Qt paint the current picture into the store (paintEvent), then show
    // it.
    if (event->type() == QEvent::Expose && shared_ && watched == windowHandle()) {
        update();
    }
    return QWidget::eventFilter(watched, event);
}

bool WindowPresenter::CopyIntoBackingStore(QPainter& painter, const QImage& shown,
                                           const QRegion& region) {
    // The painter may also draw elsewhere (a grab of the widget): only a painter on this
    // window's own backing store, untranslated, is bypassed.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    QBackingStore* store = isWindow() ? backingStore() : nullptr;
    if (device == nullptr || store == nullptr || device != store->paintDevice() ||
        device->devType() != QInternal::Image || !painter.deviceTransform().isIdentity()) {
        return false;
    }
    auto* target = static_cast<QImage*>(device);
    const QRect bounds = region.boundingRect();
    if (!TakesPixelsAsTheyAre(*target) || shown.format() != QImage::Format_RGB32 ||
        !target->rect().contains(bounds) || !shown.rect().contains(bounds)) {
        return false;
    }
    for (const QRect& part : region) {
        const size_t offset = static_cast<size_t>(part.left()) * 4;
        const size_t rowBytes = static_cast<size_t>(part.width()) * 4;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            std::memcpy(target->scanLine(y) + offset, shown.constScanLine(y) + offset, rowBytes);
        }
    }
    return true;
}

void WindowPresenter::paintEvent(QPaintEvent* event) {
    Framebuffer* framebuffer = WindowFramebuffer(handle_);
    if (framebuffer == nullptr) {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Damage is taken at the presenter's pace (PresentIfDue), not here: a paint the window
    // system asks for shows the image as last presented. Only a new size or scale needs a new
    // image.
    if (ImagesOutdated(*framebuffer, GetWindowScale(handle_))) {
        ConvertDamage(*framebuffer);
    }
    const QImage& shown = Shown();
    QPainter painter(this);
    if (CopyIntoBackingStore(painter, shown, event->region())) {
        return;
    }
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), shown, area);
    // A widget larger than its (enlarged) framebuffer shows black beyond it.
    const QRegion outside = QRegion(area) - QRegion(shown.rect());
    for (const QRect& part : outside) {
        painter.fillRect(part, Qt::black);
    }
}

void WindowPresenter::keyPressEvent(QKeyEvent* event) {
    const KeyTranslation translation = TrackKeyPress(*event);
    event->accept();
    if (translation.virtualKey == 0 || handle_ == 0) {
        return;
    }
    // lParam 1 (a repeat count of one): a message with lParam 0 counts as a replayed one.
    PostMessage(handle_, WM_KEYDOWN, translation.virtualKey, 1);
    if (translation.character) {
        PostMessage(handle_, WM_CHAR, *translation.character, 1);
    }
}

void WindowPresenter::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (event->isAutoRepeat()) {
        return;  // a held key repeats its key-down only
    }
    const uint8_t virtualKey = TrackKeyRelease(*event);
    if (virtualKey != 0 && handle_ != 0) {
        PostMessage(handle_, WM_KEYUP, virtualKey, static_cast<intptr_t>(0xC0000001u));
    }
}

void WindowPresenter::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    ChangeFocusLater(handle_, true);
}

void WindowPresenter::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    ForgetHeldKeys();
    ChangeFocusLater(handle_, false);
}

void WindowPresenter::PostMouse(uint32_t message, QMouseEvent* event) {
    TrackModifiers(event->modifiers());
    if (event->button() != Qt::LeftButton || handle_ == 0) {
        return;
    }
    // Client coordinates are framebuffer pixels: the position on the enlarged picture is
    // divided by the window's scale.
    const int scale = GetWindowScale(handle_);
    const QPoint widgetPosition = event->position().toPoint();
    const QPoint position(widgetPosition.x() / scale, widgetPosition.y() / scale);
    uintptr_t keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        keys |= MK_SHIFT;
    }
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        keys |= MK_CONTROL;
    }
    const auto x = static_cast<uint32_t>(position.x()) & 0xFFFF;
    const auto y = static_cast<uint32_t>(position.y()) & 0xFFFF;
    PostMessage(handle_, message, keys, static_cast<intptr_t>(x | (y << 16)));
}

void WindowPresenter::mousePressEvent(QMouseEvent* event) {
    PostMouse(WM_LBUTTONDOWN, event);
    event->accept();
}

void WindowPresenter::mouseReleaseEvent(QMouseEvent* event) {
    PostMouse(WM_LBUTTONUP, event);
    event->accept();
}

void WindowPresenter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || handle_ == 0) {
        return;
    }
    // The user may restore a minimised window from the desktop: it is painted afresh then.
    WindowRecord* record = FindWindow(handle_);
    if (record == nullptr) {
        return;
    }
    const bool wasMinimised = record->minimised;
    record->minimised = isMinimized();
    if (wasMinimised && !record->minimised) {
        InvalidateWindow(handle_, true);
    }
}

void WindowPresenter::closeEvent(QCloseEvent* event) {
    // The window procedure decides: WM_CLOSE, whose default destroys the window.
    event->ignore();
    if (handle_ != 0) {
        PostMessage(handle_, WM_CLOSE, 0, 0);
    }
}

}  // namespace sv::detail
