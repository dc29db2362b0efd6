// The widgets of a dialog's controls and the notifications they send to the procedure.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "platform/qt/DialogScrollBar.h"
#include "platform/qt/DialogWidget.h"

namespace sv::detail {
namespace {

// The caption goes through DisplayText with mnemonics dropped, so "&Name" shows "Name" and "a&&b"
// shows "a&b". Text is left-aligned unless the style has CS_CENTER. It always sits at the top and
// wraps, so a long caption flows onto more lines inside the template's rectangle.
QLabel* MakeStatic(DialogWidget& dialog, const DialogControlEntry& entry) {
    auto* label = new QLabel(DisplayText(entry.control.text, false), &dialog);
    const Qt::Alignment horizontal =
        (entry.control.style & CS_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// An empty caption gives a sunken, styled frame with no title. Any caption gives a titled
// QGroupBox, which gets the text unchanged. In both cases the frame lets mouse events pass to what
// lies beneath it and never takes focus, so it only decorates.
QWidget* MakeGroupBox(DialogWidget& dialog, const DialogControlEntry& entry) {
    QWidget* frame = nullptr;
    if (entry.control.text.empty()) {
        auto* shade = new QFrame(&dialog);
        shade->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        frame = shade;
    } else {
        frame = new QGroupBox(ToQString(entry.control.text), &dialog);
    }
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

QPushButton* MakePushButton(DialogWidget& dialog, const DialogControlEntry& entry) {
    auto* button = new QPushButton(ToQString(entry.control.text), &dialog);
    // Enter is the dialog's business (see DialogWidget::PressEnter), not the buttons'.
    button->setAutoDefault(false);
    // Auto-default is off for every button, so CS_DEFAULT alone decides which one is drawn as the
    // default.
    button->setDefault((entry.control.style & CS_DEFAULT) != 0);
    // The id is copied into the lambda. The dialog is also the connection's context object, so the
    // connection ends when the dialog is destroyed and the captured reference is never used
    // afterwards.
    const int id = entry.control.id;
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [&dialog, id] { dialog.Notify(id, BN_CLICKED); });
    return button;
}

QCheckBox* MakeCheckBox(DialogWidget& dialog, const DialogControlEntry& entry) {
    auto* box = new QCheckBox(ToQString(entry.control.text), &dialog);
    const int id = entry.control.id;
    // The box has changed its state already when `clicked` comes, as an automatic one does.
    QObject::connect(box, &QCheckBox::clicked, &dialog,
                     [&dialog, id] { dialog.Notify(id, BN_CLICKED); });
    return box;
}

// The entry is looked up again by its handle when the click comes, not captured by reference. A
// handle that no longer names a control skips the group step but still notifies. CheckInGroup runs
// before Notify, so the procedure sees the group as it stands after the click.
QRadioButton* MakeRadioButton(DialogWidget& dialog, DialogControlEntry& entry) {
    auto* button = new QRadioButton(ToQString(entry.control.text), &dialog);
    // Groups follow the template (CS_GROUP), not Qt's "all siblings" rule.
    button->setAutoExclusive(false);
    const int id = entry.control.id;
    const WindowHandle handle = entry.handle;
    QObject::connect(button, &QRadioButton::clicked, &dialog, [&dialog, id, handle] {
        if (DialogControlEntry* self = ControlOf(handle)) {
            dialog.CheckInGroup(*self);
        }
        dialog.Notify(id, BN_CLICKED);
    });
    return button;
}

// Each single-line edit stores its typed limit under this property name. SetEditLimit writes it
// and LengthLimit reads it. An edit that never had the property set reads as 0, which means no
// limit.
constexpr const char* kTypedLimitProperty = "svTypedLimit";

// Limits what the user types; the program may still set a longer text, as on the desktop.
// The limit is a property of the edit box (SetEditLimit).
class LengthLimit final : public QValidator {
  public:
    explicit LengthLimit(QLineEdit* edit) : QValidator(edit), edit_(edit) {}
    // A limit of 0 or less accepts everything. Otherwise any text longer than the limit is
    // Invalid, so the keystroke is refused. For example, with limit 5, typing "f" after "abcde"
    // gives 6 characters, which is more than 5, so the text stays "abcde".
    State validate(QString& input, int&) const override {
        const int limit = edit_->property(kTypedLimitProperty).toInt();
        return limit > 0 && input.size() > limit ? Invalid : Acceptable;
    }

  private:
    QLineEdit* edit_;
};

// A CS_MULTILINE style gives a QPlainTextEdit that wraps at its width and uses Tab to move focus.
// It has no typed limit, because SetEditLimit accepts only a QLineEdit. Its textChanged also fires
// for the program's own changes, hence the ProgramChanging check. Otherwise the result is a
// QLineEdit that owns its LengthLimit validator.
QWidget* MakeEdit(DialogWidget& dialog, const DialogControlEntry& entry) {
    const int id = entry.control.id;
    const bool readOnly = (entry.control.style & CS_READONLY) != 0;
    if ((entry.control.style & CS_MULTILINE) != 0) {
        auto* box = new QPlainTextEdit(ToQString(entry.control.text), &dialog);
        box->setReadOnly(readOnly);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setTabChangesFocus(true);
        QObject::connect(box, &QPlainTextEdit::textChanged, &dialog, [&dialog, id] {
            if (!dialog.ProgramChanging()) {
                dialog.Notify(id, EN_CHANGE);
            }
        });
        return box;
    }
    auto* line = new QLineEdit(ToQString(entry.control.text), &dialog);
    line->setReadOnly(readOnly);
    line->setValidator(new LengthLimit(line));
    // textEdited comes for the user's changes only; the program's are reported by
    // SetControlText.
    QObject::connect(line, &QLineEdit::textEdited, &dialog,
                     [&dialog, id] { dialog.Notify(id, EN_CHANGE); });
    return line;
}

// The list starts empty and allows one selected row at most. The ProgramChanging check keeps
// ListReset and ListSetCurSel, which hold a ProgramChange, from raising LBN_SELCHANGE.
QListWidget* MakeListBox(DialogWidget& dialog, const DialogControlEntry& entry) {
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    const int id = entry.control.id;
    // The selection, not the current item: Qt moves the current item on focus alone.
    QObject::connect(list, &QListWidget::itemSelectionChanged, &dialog, [&dialog, id] {
        if (!dialog.ProgramChanging()) {
            dialog.Notify(id, LBN_SELCHANGE);
        }
    });
    return list;
}

QComboBox* MakeComboBox(DialogWidget& dialog, const DialogControlEntry& entry, const QRect& area) {
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(false);
    // CS_COLOURITEMS stretches the icon across the box, because ListSetItemData draws each item's
    // colour swatch at this size. For example, a 200-wide area with a 30-high size hint gives 160
    // by 20 icons. The floors keep a narrow box at 16 by 8 at least.
    if ((entry.control.style & CS_COLOURITEMS) != 0) {
        const int height = combo->sizeHint().height();
        combo->setIconSize(QSize(std::max(area.width() - 40, 16), std::max(height - 10, 8)));
    }
    const int id = entry.control.id;
    // `activated` is the user's choice; the program's selections are silent.
    QObject::connect(combo, &QComboBox::activated, &dialog,
                     [&dialog, id] { dialog.Notify(id, CBN_SELCHANGE); });
    return combo;
}

// The program's window icon comes first, then an image file named by the control text if it loads.
// kStyleStopIcon replaces either with the style's critical icon, and an icon still null becomes
// the information icon. The result is drawn at 32 by 32.
QLabel* MakeIcon(DialogWidget& dialog, const DialogControlEntry& entry) {
    auto* label = new QLabel(&dialog);
    QIcon icon = QApplication::windowIcon();
    if (!entry.control.text.empty()) {
        // An icon of its own (a missing or unreadable file leaves the program icon).
        const QPixmap own(ToQString(entry.control.text));
        if (!own.isNull()) {
            icon = QIcon(own);
        }
    }
    if ((entry.control.style & kStyleStopIcon) != 0) {
        icon = dialog.style()->standardIcon(QStyle::SP_MessageBoxCritical);
    } else if (icon.isNull()) {
        icon = dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    label->setPixmap(icon.pixmap(32, 32));
    return label;
}

}  // namespace

// Every widget is a child of the dialog and is placed at `area`, except that a combo box's height
// is cut down. For example, an area 120 high with a 26-high hint gives 26. An area shorter than
// the hint keeps its own height.
QWidget* CreateControlWidget(DialogWidget& dialog, DialogControlEntry& entry, const QRect& area) {
    QWidget* widget = nullptr;
    QRect geometry = area;
    switch (entry.control.kind) {
        case ControlKind::Static:
            widget = MakeStatic(dialog, entry);
            break;
        case ControlKind::GroupBox:
            widget = MakeGroupBox(dialog, entry);
            break;
        case ControlKind::PushButton:
            widget = MakePushButton(dialog, entry);
            break;
        case ControlKind::CheckBox:
            widget = MakeCheckBox(dialog, entry);
            break;
        case ControlKind::RadioButton:
            widget = MakeRadioButton(dialog, entry);
            break;
        case ControlKind::Edit:
            widget = MakeEdit(dialog, entry);
            break;
        case ControlKind::ListBox:
            widget = MakeListBox(dialog, entry);
            break;
        case ControlKind::ComboBox:
            widget = MakeComboBox(dialog, entry, area);
            // A template's combo box height includes its drop-down list; the closed box is
            // one line high.
            geometry.setHeight(std::min(area.height(), widget->sizeHint().height()));
            break;
        case ControlKind::HScrollBar:
            // The scroll bar keeps the control's handle to pass as the lParam of each WM_HSCROLL
            // it sends.
            widget = new DialogScrollBar(dialog, entry.handle, &dialog);
            break;
        case ControlKind::Icon:
            widget = MakeIcon(dialog, entry);
            break;
    }
    widget->setGeometry(geometry);
    return widget;
}

// Only a single-line edit takes a limit. A multi-line edit or any other widget gives false. The
// limit applies from the next keystroke on, and text already longer than it stays.
bool SetEditLimit(QWidget* edit, int maxChars) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    if (line == nullptr) {
        return false;
    }
    line->setProperty(kTypedLimitProperty, maxChars);
    return true;
}

// With keepMnemonic false, each "&" that has a character after it is dropped, and that next
// character is kept whatever it is. For example, "a&&&b" becomes "a&b" and "&Open" becomes "Open".
// A lone "&" at the end stays, because nothing follows it.
QString DisplayText(const std::string& text, bool keepMnemonic) {
    const QString raw = ToQString(text);
    if (keepMnemonic) {
        return raw;
    }
    QString shown;
    shown.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'&' && i + 1 < raw.size()) {
            ++i;  // "&&" shows one "&"; "&x" shows "x"
        }
        shown.append(raw[i]);
    }
    return shown;
}

}  // namespace sv::detail
