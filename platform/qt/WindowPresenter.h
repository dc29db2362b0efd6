// The widget that shows a top-level window's framebuffer and turns the user's input into the
// window's messages (internal).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <chrono>
#include <optional>

#include "platform/qt/GuiWidgets.h"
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
    // when the size changed) and returns the area that must be shown again.
    QRegion ConvertDamage(Framebuffer& framebuffer);

    WindowHandle handle_;
    QImage image_;
    bool presentPending_ = false;  // the pixels may have changed and are not yet shown
    RefreshGate refreshGate_;
};

}  // namespace sv::detail
