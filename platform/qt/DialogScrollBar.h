// A horizontal scroll bar that behaves the desktop way (internal).
//
// It never moves by itself: every user action is reported to the dialog procedure as
// WM_HSCROLL, and the procedure sets the new position (SetScrollPos). The left arrow and the
// Left key are SB_LINELEFT, a click in the shaft SB_PAGELEFT / SB_PAGERIGHT, dragging the
// thumb SB_THUMBTRACK and releasing it SB_THUMBPOSITION, each mouse or key release
// SB_ENDSCROLL. (Qt's own key handling of a scroll bar is inverted: it is replaced here.)
#pragma once

#include <QScrollBar>

#include "platform/Types.h"

namespace sv::detail {

class DialogWidget;

class DialogScrollBar final : public QScrollBar {
  public:
    DialogScrollBar(DialogWidget& dialog, WindowHandle control, QWidget* parent);

    // Reports one scroll action to the procedure, as the user would cause it.
    void Report(uint32_t code, int position);
    // Simulates a user action (the test support of Dialogs.h).
    void Simulate(uint32_t code, int position);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void OnAction(int action);
    void OnThumbReleased();

    DialogWidget& dialog_;
    WindowHandle control_;
};

}  // namespace sv::detail
