// The desktop-style horizontal scroll bar of the dialogs.
#include "platform/qt/DialogScrollBar.h"

#include <QKeyEvent>

#include "platform/qt/DialogWidget.h"
#include "platform/window/Dialogs.h"

namespace sv::detail {
namespace {

// SliderMove and SliderNoAction give no code.
std::optional<uint32_t> CodeOfAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return SB_LINELEFT;
        case QAbstractSlider::SliderSingleStepAdd:
            return SB_LINERIGHT;
        case QAbstractSlider::SliderPageStepSub:
            return SB_PAGELEFT;
        case QAbstractSlider::SliderPageStepAdd:
            return SB_PAGERIGHT;
        case QAbstractSlider::SliderToMinimum:
            return SB_LEFT;
        case QAbstractSlider::SliderToMaximum:
            return SB_RIGHT;
        default:
            return std::nullopt;  // thumb moves are reported by their own signals
    }
}

// Up and Down act as Left and Right, and Page Up and Page Down as page left and page right.
std::optional<uint32_t> CodeOfKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            return SB_LINELEFT;
        case Qt::Key_Right:
        case Qt::Key_Down:
            return SB_LINERIGHT;
        case Qt::Key_PageUp:
            return SB_PAGELEFT;
        case Qt::Key_PageDown:
            return SB_PAGERIGHT;
        case Qt::Key_Home:
            return SB_LEFT;
        case Qt::Key_End:
            return SB_RIGHT;
        default:
            return std::nullopt;
    }
}

}  // namespace

// A range of 0 to 100, a step of 1 and a page of 10 hold until the procedure calls SetScrollRange.
DialogScrollBar::DialogScrollBar(DialogWidget& dialog, WindowHandle control, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent), dialog_(dialog), control_(control) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(10);
    // The value changes only when the procedure sets it; while the thumb is dragged only
    // its picture follows the mouse.
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnAction(action); });
    connect(this, &QAbstractSlider::sliderMoved, this,
            [this](int position) { Report(SB_THUMBTRACK, position); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { OnThumbReleased(); });
}

// The code fills the low 16 bits of wParam and the position the high 16. For example,
// SB_THUMBTRACK at 300 gives code | (300 << 16), and -1 becomes 0xFFFF. lParam is the control's
// handle.
void DialogScrollBar::Report(uint32_t code, int position) {
    const auto thumb = static_cast<uint32_t>(static_cast<uint16_t>(position));
    dialog_.Send(WM_HSCROLL, code | (thumb << 16), static_cast<intptr_t>(control_));
}

// When actionTriggered comes, the slider position has moved but the value has not. After the
// reset, Qt commits the old value, so the bar stays put until the procedure calls SetScrollPos.
void DialogScrollBar::OnAction(int action) {
    const std::optional<uint32_t> code = CodeOfAction(action);
    if (!code) {
        return;
    }
    // Qt has already moved the slider: undo that, the procedure decides.
    setSliderPosition(value());
    Report(*code, 0);
}

// The release point is read before the thumb snaps back to value(). Qt then finds nothing to
// commit, and the procedure gets the point where the user let go.
void DialogScrollBar::OnThumbReleased() {
    const int position = sliderPosition();
    setSliderPosition(value());
    Report(SB_THUMBPOSITION, position);
}

// A mapped key never reaches QScrollBar's own handling, so keys only report. Each press sends a
// report, auto-repeats included. Other keys are ignored so they pass to the parent.
void DialogScrollBar::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<uint32_t> code = CodeOfKey(event->key())) {
        event->accept();
        Report(*code, 0);
        return;
    }
    event->ignore();
}

// One SB_ENDSCROLL comes per real release, because auto-repeat releases are skipped.
void DialogScrollBar::keyReleaseEvent(QKeyEvent* event) {
    if (CodeOfKey(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        Report(SB_ENDSCROLL, 0);
        return;
    }
    event->ignore();
}

// The base handler runs first, so a drag's release sends SB_THUMBPOSITION before SB_ENDSCROLL. Any
// mouse release sends SB_ENDSCROLL.
void DialogScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    Report(SB_ENDSCROLL, 0);
}

void DialogScrollBar::wheelEvent(QWheelEvent* event) {
    event->ignore();  // the desktop's scroll bars had no wheel; the dialog ignores it too
}

// triggerAction goes through OnAction, as a click would, so the procedure gets the code itself.
// Then SB_ENDSCROLL follows. An unknown code sends nothing.
void DialogScrollBar::Simulate(uint32_t code, int position) {
    switch (code) {
        case SB_LINELEFT:
            triggerAction(SliderSingleStepSub);
            break;
        case SB_LINERIGHT:
            triggerAction(SliderSingleStepAdd);
            break;
        case SB_PAGELEFT:
            triggerAction(SliderPageStepSub);
            break;
        case SB_PAGERIGHT:
            triggerAction(SliderPageStepAdd);
            break;
        case SB_LEFT:
            triggerAction(SliderToMinimum);
            break;
        case SB_RIGHT:
            triggerAction(SliderToMaximum);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // A drag of the thumb to `position` and its release.
            setSliderDown(true);
            setSliderPosition(position);
            setSliderDown(false);
            break;
        default:
            return;
    }
    Report(SB_ENDSCROLL, 0);
}

}  // namespace sv::detail
