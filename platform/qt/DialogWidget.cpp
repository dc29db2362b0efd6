// A dialog built from a template: its window records, its controls and its keyboard rules.
#include "platform/qt/DialogWidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"

namespace sv::detail {
namespace {

// Declared here because the constructor stores its address as the dialog record's window
// procedure; it hands every message on to the template's procedure.
intptr_t DialogWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Controls that only show something: the mnemonic buddy search and the first-focus search pass
// over them.
bool IsDecoration(ControlKind kind) {
    return kind == ControlKind::Static || kind == ControlKind::GroupBox ||
           kind == ControlKind::Icon;
}

// True when the text holds an '&' followed by anything but another '&'. For "Save &&Exit" the pair
// at index 5 is skipped and the result is false; "&Name" is true at index 0. A lone '&' at the
// very end never counts, because the loop stops one character short.
bool HasMnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return true;
            }
            // Steps over the second '&' of a pair, so in "&&&x" only the third '&' is taken as a
            // mnemonic.
            ++i;
        }
    }
    return false;
}

}  // namespace

// Looks the entry up by its index on each call instead of keeping a pointer to it.
QWidget* ControlBackend::Widget() {
    return dialog_.ControlAt(index_)->widget;
}

void ControlBackend::SetVisible(bool visible) {
    Widget()->setHidden(!visible);
}

// Goes through SetControlText so that the record title, the widget and, for an edit box, the
// EN_CHANGE notification all follow.
void ControlBackend::SetTitle(const std::string& title) {
    dialog_.SetControlText(*dialog_.ControlAt(index_), title);
}

void ControlBackend::SetEnabled(bool enabled) {
    Widget()->setEnabled(enabled);
}

void ControlBackend::Activate() {
    Widget()->setFocus(Qt::OtherFocusReason);
}

DialogWidget::DialogWidget(const DialogTemplate& dialogTemplate, QWidget* parent,
                           DialogProc procedure, WindowHandle owner)
    : QDialog(parent), name_(dialogTemplate.name), procedure_(procedure) {
    setWindowTitle(ToQString(dialogTemplate.caption));
    setModal(true);
    if (dialogTemplate.name == "#MessageBox") {
        // A message must be seen: it blocks every window of the program and stays above
        // them, also above a dialog that opens while it is shown.
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // The base units must be set before ToPixels, which reads baseX_ and baseY_.
    const QPointF base = DialogBaseUnits(font());
    baseX_ = base.x();
    baseY_ = base.y();
    // The template size is in dialog units: a width of 200 with a base width of 7 pixels gives
    // lround(200 * 7 / 4) = 350 pixels.
    const QRect area = ToPixels(0, 0, dialogTemplate.width, dialogTemplate.height);
    setFixedSize(area.size());

    auto record = std::make_unique<WindowRecord>();
    record->kind = WindowKind::Dialog;
    record->className = "#dialog";
    record->title = dialogTemplate.caption;
    record->proc = &DialogWindowProc;
    record->owner = owner;
    // Rect holds left, top, right, bottom; with the origin at 0,0, right and bottom equal the
    // pixel width and height.
    record->rect = Rect{0, 0, area.width(), area.height()};
    record->backend = this;
    handle_ = AddWindow(std::move(record));
    // A handle of 0 means the window table was full; no controls are built then.
    if (handle_ != 0) {
        BuildControls(dialogTemplate);
    }
}

DialogWidget::~DialogWidget() {
    // Normally DestroyWindow has removed the records already; a dialog deleted without it
    // leaves none behind.
    for (DialogControlEntry& entry : controls_) {
        // Only a record that still points at this entry's backend is removed; a record that is
        // gone or now has another backend is left alone. The backend pointer is cleared before the
        // record goes.
        if (WindowRecord* record = FindWindow(entry.handle);
            record != nullptr && record->backend == entry.backend.get()) {
            record->backend = nullptr;
            RemoveWindow(entry.handle);
        }
    }
    // The controls' records go first, then the dialog's own record, under the same check.
    if (WindowRecord* record = FindWindow(handle_); record != nullptr && record->backend == this) {
        record->backend = nullptr;
        RemoveWindow(handle_);
    }
}

// Two passes: every entry with its window record goes into controls_ first, and only then are the
// widgets and backends made, so each entry is at its final place in the vector when it is handed
// to CreateControlWidget.
void DialogWidget::BuildControls(const DialogTemplate& dialogTemplate) {
    controls_.reserve(dialogTemplate.controls.size());
    int group = 0;
    for (const DialogControl& control : dialogTemplate.controls) {
        // CS_GROUP on the first control starts no new group. Styles none, none, CS_GROUP, none
        // give groups 0, 0, 1, 1.
        if (!controls_.empty() && (control.style & CS_GROUP) != 0) {
            ++group;
        }
        DialogControlEntry entry;
        entry.control = control;
        entry.group = group;
        const QRect area = ToPixels(control.x, control.y, control.width, control.height);
        auto record = std::make_unique<WindowRecord>();
        record->kind = WindowKind::Control;
        record->className = "#control";
        record->title = control.text;
        record->proc = &DefWindowProc;
        record->owner = handle_;
        record->controlId = control.id;
        // A control at pixels 10,20 sized 50 by 14 gets the rectangle {10, 20, 60, 34}.
        record->rect =
            Rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
        // The record and the widget take their visible and enabled states from the same style
        // bits.
        record->visible = (control.style & CS_HIDDEN) == 0;
        record->enabled = (control.style & CS_DISABLED) == 0;
        entry.handle = AddWindow(std::move(record));
        controls_.push_back(std::move(entry));
    }
    for (size_t i = 0; i < controls_.size(); ++i) {
        DialogControlEntry& entry = controls_[i];
        const DialogControl& control = entry.control;
        entry.widget = CreateControlWidget(
            *this, entry, ToPixels(control.x, control.y, control.width, control.height));
        // A control with id 1001 gets the object name "id1001".
        entry.widget->setObjectName(QStringLiteral("id%1").arg(control.id));
        entry.widget->setHidden((control.style & CS_HIDDEN) != 0);
        entry.widget->setEnabled((control.style & CS_DISABLED) == 0);
        // The backend knows its control by i, the entry's position in controls_.
        entry.backend = std::make_unique<ControlBackend>(*this, i);
        if (WindowRecord* record = FindWindow(entry.handle)) {
            record->backend = entry.backend.get();
        }
    }
    // A static's mnemonic jumps to the next control that can take the focus.
    for (size_t i = 0; i < controls_.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(controls_[i].widget);
        if (label == nullptr || controls_[i].control.kind != ControlKind::Static ||
            !HasMnemonic(controls_[i].control.text)) {
            continue;
        }
        // The buddy is the first later control that is not a decoration; when none follows, the
        // label keeps the text it was built with.
        for (size_t next = i + 1; next < controls_.size(); ++next) {
            if (!IsDecoration(controls_[next].control.kind)) {
                label->setBuddy(controls_[next].widget);
                // The text is shown again with the mnemonic kept, now that there is a control for
                // it to jump to.
                label->setText(DisplayText(controls_[i].control.text, true));
                break;
            }
        }
    }
    // Frames lie beneath everything and never take a click meant for what they surround.
    for (DialogControlEntry& entry : controls_) {
        if (entry.control.kind == ControlKind::GroupBox) {
            // lower() puts the frame at the bottom of its siblings' stacking order.
            entry.widget->lower();
        }
    }
}

intptr_t DialogWidget::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // With no handle (the table was full, or after Detach) nothing is sent and the result is 0.
    return handle_ == 0 ? 0 : SendMessage(handle_, message, wParam, lParam);
}

void DialogWidget::Notify(int id, uint32_t code) {
    // The id goes in wParam and the notification code in lParam; converting through intptr_t keeps
    // the sign of a negative id.
    Send(WM_COMMAND, static_cast<uintptr_t>(static_cast<intptr_t>(id)), code);
}

// Only records the result; the modal run reads Ended() and Result(). Once Finish() has been
// called, later calls change nothing.
void DialogWidget::End(intptr_t result) {
    if (finished_) {
        return;
    }
    result_ = result;
    ended_ = true;
    WakeMainLoop();  // the modal loop may be asleep
}

// A linear search; with duplicate ids the first entry in template order wins.
DialogControlEntry* DialogWidget::Control(int id) {
    for (DialogControlEntry& entry : controls_) {
        if (entry.control.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

void DialogWidget::SetControlText(DialogControlEntry& entry, const std::string& text) {
    entry.control.text = text;
    // The window record's title is kept equal to the control's text.
    if (WindowRecord* record = FindWindow(entry.handle)) {
        record->title = text;
    }
    const QString qtext = ToQString(text);
    switch (entry.control.kind) {
        case ControlKind::Static:
            if (auto* label = qobject_cast<QLabel*>(entry.widget)) {
                // The mnemonic is kept only when BuildControls gave the label a buddy.
                label->setText(DisplayText(text, label->buddy() != nullptr));
            }
            break;
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            // The cast relies on these kinds being built as QAbstractButton widgets.
            static_cast<QAbstractButton*>(entry.widget)->setText(qtext);
            break;
        case ControlKind::Edit: {
            {
                // The inner scope marks the change as the program's while the widget is set, and
                // ends before Notify, so EN_CHANGE is reported once, below.
                ProgramChange change(*this);
                if (auto* line = qobject_cast<QLineEdit*>(entry.widget)) {
                    line->setText(qtext);
                } else if (auto* box = qobject_cast<QPlainTextEdit*>(entry.widget)) {
                    box->setPlainText(qtext);
                }
            }
            // The desktop's edit box reports a change of its text by the program too.
            Notify(entry.control.id, EN_CHANGE);
            break;
        }
        default:
            break;
    }
}

// Reads the widget's live text where there is one; a list gives its first selected item, or an
// empty string when nothing is selected. Other kinds return the stored text.
std::string DialogWidget::ControlText(const DialogControlEntry& entry) const {
    if (auto* line = qobject_cast<QLineEdit*>(entry.widget)) {
        return FromQString(line->text());
    }
    if (auto* box = qobject_cast<QPlainTextEdit*>(entry.widget)) {
        return FromQString(box->toPlainText());
    }
    if (auto* combo = qobject_cast<QComboBox*>(entry.widget)) {
        return FromQString(combo->currentText());
    }
    if (auto* list = qobject_cast<QListWidget*>(entry.widget)) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? std::string() : FromQString(selected.front()->text());
    }
    return entry.control.text;
}

void DialogWidget::CheckInGroup(DialogControlEntry& entry) {
    for (DialogControlEntry& other : controls_) {
        // Every radio button of the group is set, checked only for `entry`; other kinds in the
        // group are not touched.
        if (other.control.kind == ControlKind::RadioButton && other.group == entry.group) {
            static_cast<QRadioButton*>(other.widget)->setChecked(&other == &entry);
        }
    }
}

void DialogWidget::FocusFirstControl() {
    // Takes the first control in template order that is not a decoration, is visible, is enabled
    // and can take the focus; when none qualifies the focus is left where it is.
    for (DialogControlEntry& entry : controls_) {
        if (!IsDecoration(entry.control.kind) && !entry.widget->isHidden() &&
            entry.widget->isEnabled() && entry.widget->focusPolicy() != Qt::NoFocus) {
            entry.widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// A horizontal unit is a quarter of baseX_, a vertical one an eighth of baseY_, each value rounded
// on its own. With bases 6 and 15, a width of 100 gives lround(150) = 150 and a height of 14 gives
// lround(26.25) = 26.
QRect DialogWidget::ToPixels(int x, int y, int width, int height) const {
    const auto horizontal = [this](int units) {
        return static_cast<int>(std::lround(units * baseX_ / 4.0));
    };
    const auto vertical = [this](int units) {
        return static_cast<int>(std::lround(units * baseY_ / 8.0));
    };
    return QRect(horizontal(x), vertical(y), horizontal(width), vertical(height));
}

void DialogWidget::SetVisible(bool visible) {
    if (visible) {
        show();
        // The dialog is shown, raised and activated, in that order.
        RaiseWindow(*this);
        activateWindow();
    } else {
        hide();
    }
}

void DialogWidget::SetTitle(const std::string& title) {
    setWindowTitle(ToQString(title));
}

void DialogWidget::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

void DialogWidget::Activate() {
    RaiseWindow(*this);
    activateWindow();
}

void DialogWidget::Detach() {
    // With the handle cleared Send stops reaching the procedure, and ended_ lets the modal run
    // stop.
    handle_ = 0;
    ended_ = true;
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    // Escape and Enter become notifications to the procedure; other keys go to QWidget's handler,
    // not QDialog's, so QDialog's own Escape and default-button handling never runs.
    switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            Notify(IDCANCEL, BN_CLICKED);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            PressEnter();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// Enter presses the push button that has the focus, otherwise the default button (IDOK
// when the template names none).
void DialogWidget::PressEnter() {
    for (DialogControlEntry& entry : controls_) {
        // focusWidget(): the control that has the focus, or will when the dialog is active.
        if (entry.control.kind == ControlKind::PushButton && focusWidget() == entry.widget) {
            static_cast<QPushButton*>(entry.widget)->click();
            return;
        }
    }
    // The first push button with CS_DEFAULT takes Enter; when it is disabled, Enter does nothing
    // and falls back to IDOK neither.
    for (DialogControlEntry& entry : controls_) {
        if (entry.control.kind == ControlKind::PushButton &&
            (entry.control.style & CS_DEFAULT) != 0) {
            if (entry.widget->isEnabled()) {
                Notify(entry.control.id, BN_CLICKED);
            }
            return;
        }
    }
    // Reached only when no push button has the focus and none is marked default.
    Notify(IDOK, BN_CLICKED);
}

// Closing the window is Cancel. A procedure that does not handle Cancel would leave the
// user no way out, so such a dialog ends with 0 (its procedure still sees WM_DESTROY).
void DialogWidget::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window; whether the dialog ends is up to the
    // procedure.
    event->ignore();
    const intptr_t handled = Send(WM_COMMAND, IDCANCEL, BN_CLICKED);
    // A procedure that returned 0 did not handle Cancel; one that already ended the dialog keeps
    // its own result.
    if (!ended_ && handled == 0) {
        End(0);
    }
}

// QDialog's reject and accept are replaced so that they only notify the procedure and never finish
// the QDialog themselves.
void DialogWidget::reject() {
    Notify(IDCANCEL, BN_CLICKED);
}

void DialogWidget::accept() {
    Notify(IDOK, BN_CLICKED);
}

QPointF DialogBaseUnits(const QFont& font) {
    // The average width of the letters and the line height; a dialog unit is a quarter of
    // the one and an eighth of the other.
    const QFontMetricsF metrics(font);
    // Letters whose total advance is 364 pixels give an average width of 364 / 52 = 7 pixels.
    return QPointF(
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0,
        metrics.height());
}

DialogWidget* DialogOf(WindowHandle window) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr) {
        return nullptr;
    }
    // A control's handle leads to its owner's record; dynamic_cast gives nullptr when that
    // record's backend is not a DialogWidget.
    if (record->kind == WindowKind::Control) {
        record = FindWindow(record->owner);
        if (record == nullptr) {
            return nullptr;
        }
    }
    return dynamic_cast<DialogWidget*>(record->backend);
}

DialogControlEntry* ControlOf(WindowHandle control) {
    const WindowRecord* record = FindWindow(control);
    if (record == nullptr || record->kind != WindowKind::Control) {
        return nullptr;
    }
    DialogWidget* dialog = DialogOf(record->owner);
    if (dialog == nullptr) {
        return nullptr;
    }
    // Looks for the entry whose handle matches among the owning dialog's controls.
    for (size_t i = 0; i < dialog->ControlCount(); ++i) {
        DialogControlEntry* entry = dialog->ControlAt(i);
        if (entry->handle == control) {
            return entry;
        }
    }
    return nullptr;
}

namespace {

intptr_t DialogWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) {
    const DialogWidget* dialog = DialogOf(window);
    // Messages for a dialog that is gone, or that has no procedure, return 0.
    if (dialog == nullptr || dialog->Procedure() == nullptr) {
        return 0;
    }
    return dialog->Procedure()(window, message, wParam, lParam);
}

}  // namespace

}  // namespace sv::detail
