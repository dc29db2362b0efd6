// Working with a running dialog's controls by dialog and id, and the test support that acts
// on them as a user would.
#include <QAbstractButton>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cctype>
#include <limits>

#include "platform/qt/DialogScrollBar.h"
#include "platform/qt/DialogWidget.h"
#include "platform/window/Window.h"

namespace sv {
namespace {

using detail::DialogControlEntry;
using detail::DialogWidget;

// Only a handle recorded as a Dialog counts. An unknown or non-dialog handle, a dialog without its
// widget, or an id the dialog does not have all give null.
DialogControlEntry* Find(WindowHandle dialog, int id) {
    const detail::WindowRecord* record = detail::FindWindow(dialog);
    if (record == nullptr || record->kind != detail::WindowKind::Dialog) {
        return nullptr;
    }
    DialogWidget* widget = detail::DialogOf(dialog);
    return widget == nullptr ? nullptr : widget->Control(id);
}

// qobject_cast gives null when the control is of another widget type. That lets the List functions
// try QListWidget first and then QComboBox.
template <typename T>
T* Widget(WindowHandle dialog, int id) {
    DialogControlEntry* entry = Find(dialog, id);
    return entry == nullptr ? nullptr : qobject_cast<T*>(entry->widget);
}

// Reads a signed decimal number the way the desktop does: blanks, an optional minus sign,
// digits up to the first other character.
int ParseInt(const std::string& text, bool* ok) {
    // Only spaces count as blanks, and a "+" sign is not read. For example, "  -12x" gives -12
    // with ok true. "", "-" and "+5" give 0 with ok false, because no digits were read.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        // The running value may reach 2147483648 exactly, so "-2147483648" still fits once
        // negated. "2147483648" then fails the range check, and any longer number stops here with
        // no digits counted.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) {
            digits = 0;  // too large: not a number this function can give
            break;
        }
    }
    const int64_t result = negative ? -value : value;
    const bool valid = digits > 0 && result >= std::numeric_limits<int32_t>::min() &&
                       result <= std::numeric_limits<int32_t>::max();
    if (ok != nullptr) {
        *ok = valid;
    }
    return valid ? static_cast<int>(result) : 0;
}

// The colour inside two one-pixel frames (the outermost two rings of pixels).
QPixmap FramedSwatch(QSize size, uint32_t colour, Qt::GlobalColor frame) {
    QPixmap pixmap(size);
    pixmap.fill(QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)));
    QPainter painter(&pixmap);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    for (int inset = 0; inset < 2; ++inset) {
        painter.drawRect(inset, inset, size.width() - 1 - 2 * inset, size.height() - 1 - 2 * inset);
    }
    return pixmap;
}

// Black frames normally; white frames on the item the user is on in the open list (styles
// draw that item's icon in the Selected or, in menu-like lists, the Active mode).
QIcon Swatch(QSize size, uint32_t colour) {
    QIcon icon;
    icon.addPixmap(FramedSwatch(size, colour, Qt::black), QIcon::Normal);
    const QPixmap highlighted = FramedSwatch(size, colour, Qt::white);
    icon.addPixmap(highlighted, QIcon::Selected);
    icon.addPixmap(highlighted, QIcon::Active);
    return icon;
}

// isHidden looks only at the widget's own flag, while isEnabled is also false under a disabled
// parent. The test helpers refuse such controls, as a user could not reach them.
bool UsableByUser(const DialogControlEntry* entry) {
    return entry != nullptr && !entry->widget->isHidden() && entry->widget->isEnabled();
}

}  // namespace

namespace qtdialogs {

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
    DialogControlEntry* entry = Find(dialog, id);
    return entry == nullptr ? 0 : entry->handle;
}

// Gives 0 for an unknown handle and for a handle that is not a control.
int GetDlgCtrlID(WindowHandle control) {
    const detail::WindowRecord* record = detail::FindWindow(control);
    return record != nullptr && record->kind == detail::WindowKind::Control ? record->controlId : 0;
}

bool SetDlgItemText(WindowHandle dialog, int id, const std::string& text) {
    DialogControlEntry* entry = Find(dialog, id);
    return entry != nullptr && SetWindowTitle(entry->handle, text);
}

// DialogOf cannot be null here, because Find succeeded only after checking it.
std::string GetDlgItemText(WindowHandle dialog, int id) {
    DialogControlEntry* entry = Find(dialog, id);
    return entry == nullptr ? std::string() : detail::DialogOf(dialog)->ControlText(*entry);
}

// A missing control gives 0 with ok false. Otherwise the control's text is read by ParseInt, so "
// 42" gives 42.
int GetDlgItemInt(WindowHandle dialog, int id, bool* ok) {
    if (Find(dialog, id) == nullptr) {
        if (ok != nullptr) {
            *ok = false;
        }
        return 0;
    }
    return ParseInt(GetDlgItemText(dialog, id), ok);
}

bool SetDlgItemInt(WindowHandle dialog, int id, int value) {
    return SetDlgItemText(dialog, id, std::to_string(value));
}

// Gives false for an unknown control and for anything but a single-line edit. A limit of 0 or less
// removes the limit.
bool LimitDlgItemText(WindowHandle dialog, int id, int maxChars) {
    DialogControlEntry* entry = Find(dialog, id);
    return entry != nullptr && detail::SetEditLimit(entry->widget, maxChars);
}

// Push buttons are not checkable, so they give false. Setting the state in code does not emit
// `clicked`, so the procedure gets no BN_CLICKED.
bool CheckDlgButton(WindowHandle dialog, int id, bool checked) {
    auto* button = Widget<QAbstractButton>(dialog, id);
    if (button == nullptr || !button->isCheckable()) {
        return false;
    }
    button->setChecked(checked);
    return true;
}

bool IsDlgButtonChecked(WindowHandle dialog, int id) {
    auto* button = Widget<QAbstractButton>(dialog, id);
    return button != nullptr && button->isChecked();
}

// Every checkable button in the dialog whose id lies in [firstId, lastId] is set, and only checkId
// ends up checked. Check boxes in the range count too. If checkId is outside the range, all of
// them end up unchecked. The result is true even when no button matched, and false only when there
// is no dialog widget.
bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId) {
    DialogWidget* widget = detail::DialogOf(dialog);
    if (widget == nullptr) {
        return false;
    }
    for (size_t i = 0; i < widget->ControlCount(); ++i) {
        DialogControlEntry* entry = widget->ControlAt(i);
        auto* button = qobject_cast<QAbstractButton*>(entry->widget);
        if (button != nullptr && button->isCheckable() && entry->control.id >= firstId &&
            entry->control.id <= lastId) {
            button->setChecked(entry->control.id == checkId);
        }
    }
    return true;
}

// The item goes at the end, and its index is returned. For example, the third item added returns
// 2. A control that is neither a list nor a combo box gives -1.
int ListAddString(WindowHandle dialog, int id, const std::string& text) {
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        list->addItem(detail::ToQString(text));
        return list->count() - 1;
    }
    if (auto* combo = Widget<QComboBox>(dialog, id)) {
        combo->addItem(detail::ToQString(text));
        return combo->count() - 1;
    }
    return -1;
}

// The guard is in place before clearing, so emptying a list that had a selection raises no
// LBN_SELCHANGE.
void ListReset(WindowHandle dialog, int id) {
    DialogWidget* widget = detail::DialogOf(dialog);
    if (widget == nullptr) {
        return;
    }
    DialogWidget::ProgramChange change(*widget);
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        list->clear();
    } else if (auto* combo = Widget<QComboBox>(dialog, id)) {
        combo->clear();
    }
}

// A list gives the row of its selected item, and a combo box its current index. Either gives -1
// when nothing is chosen.
int ListGetCurSel(WindowHandle dialog, int id) {
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? -1 : list->row(selected.front());
    }
    if (auto* combo = Widget<QComboBox>(dialog, id)) {
        return combo->currentIndex();
    }
    return -1;
}

// For a list, an index out of range clears both the selection and the current row. That counts as
// success only for -1. In single selection mode, setCurrentRow also selects the row. For a combo
// box with 3 items, 3 clears and gives false, while -1 clears and gives true.
bool ListSetCurSel(WindowHandle dialog, int id, int index) {
    DialogWidget* widget = detail::DialogOf(dialog);
    if (widget == nullptr) {
        return false;
    }
    DialogWidget::ProgramChange change(*widget);
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        if (index < 0 || index >= list->count()) {
            list->clearSelection();
            list->setCurrentRow(-1);
            return index == -1;
        }
        list->setCurrentRow(index);
        return true;
    }
    if (auto* combo = Widget<QComboBox>(dialog, id)) {
        const bool valid = index >= -1 && index < combo->count();
        combo->setCurrentIndex(valid ? index : -1);
        return valid;
    }
    return false;
}

// -1 tells a control that is not a list apart from an empty list, which gives 0.
int ListCount(WindowHandle dialog, int id) {
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        return list->count();
    }
    if (auto* combo = Widget<QComboBox>(dialog, id)) {
        return combo->count();
    }
    return -1;
}

std::string ListGetText(WindowHandle dialog, int id, int index) {
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        const QListWidgetItem* item = list->item(index);
        return item == nullptr ? std::string() : detail::FromQString(item->text());
    }
    if (auto* combo = Widget<QComboBox>(dialog, id)) {
        return index < 0 || index >= combo->count() ? std::string()
                                                    : detail::FromQString(combo->itemText(index));
    }
    return {};
}

// For a CS_COLOURITEMS combo box, the data is read as a colour and drawn at the icon size
// MakeComboBox set. Find cannot be null here, because Widget already found the control.
bool ListSetItemData(WindowHandle dialog, int id, int index, uint32_t data) {
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        QListWidgetItem* item = list->item(index);
        if (item == nullptr) {
            return false;
        }
        item->setData(Qt::UserRole, data);
        return true;
    }
    auto* combo = Widget<QComboBox>(dialog, id);
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return false;
    }
    combo->setItemData(index, data, Qt::UserRole);
    if ((Find(dialog, id)->control.style & CS_COLOURITEMS) != 0) {
        // The swatch is the item's icon, so the closed box shows the chosen colour too.
        combo->setItemIcon(index, Swatch(combo->iconSize(), data));
    }
    return true;
}

// 0 stands both for a missing item and for stored data of 0.
uint32_t ListGetItemData(WindowHandle dialog, int id, int index) {
    if (auto* list = Widget<QListWidget>(dialog, id)) {
        const QListWidgetItem* item = list->item(index);
        return item == nullptr ? 0 : item->data(Qt::UserRole).toUInt();
    }
    if (auto* combo = Widget<QComboBox>(dialog, id)) {
        return index < 0 || index >= combo->count() ? 0
                                                    : combo->itemData(index, Qt::UserRole).toUInt();
    }
    return 0;
}

namespace {

QScrollBar* ScrollBarOf(WindowHandle scrollBar) {
    DialogControlEntry* entry = detail::ControlOf(scrollBar);
    return entry == nullptr ? nullptr : qobject_cast<QScrollBar*>(entry->widget);
}

}  // namespace

// The bar is found by the control's own handle rather than by dialog and id. If maximum is below
// minimum, Qt makes minimum the only value.
bool SetScrollRange(WindowHandle scrollBar, int minimum, int maximum) {
    QScrollBar* bar = ScrollBarOf(scrollBar);
    if (bar == nullptr) {
        return false;
    }
    bar->setRange(minimum, maximum);
    return true;
}

// Qt clamps the position to the range. setValue triggers none of the signals DialogScrollBar
// reports, so the procedure gets no WM_HSCROLL from its own call.
bool SetScrollPos(WindowHandle scrollBar, int position) {
    QScrollBar* bar = ScrollBarOf(scrollBar);
    if (bar == nullptr) {
        return false;
    }
    bar->setValue(position);
    return true;
}

int GetScrollPos(WindowHandle scrollBar) {
    QScrollBar* bar = ScrollBarOf(scrollBar);
    return bar == nullptr ? 0 : bar->value();
}

// click() emits `clicked` as a user's click does. A check box therefore flips first, and then the
// procedure gets BN_CLICKED.
bool ClickDlgItem(WindowHandle dialog, int id) {
    DialogControlEntry* entry = Find(dialog, id);
    auto* button = entry == nullptr ? nullptr : qobject_cast<QAbstractButton*>(entry->widget);
    if (button == nullptr || !UsableByUser(entry)) {
        return false;
    }
    button->click();
    return true;
}

// For a list, the changed selection raises LBN_SELCHANGE through MakeListBox's handler, because no
// ProgramChange is held here. Choosing the row that is already selected sends nothing. A combo
// box's setCurrentIndex is silent, so `activated` is emitted by hand to give CBN_SELCHANGE, even
// for the same index.
bool SelectDlgItem(WindowHandle dialog, int id, int index) {
    DialogControlEntry* entry = Find(dialog, id);
    if (!UsableByUser(entry)) {
        return false;
    }
    if (auto* list = qobject_cast<QListWidget*>(entry->widget)) {
        if (index < 0 || index >= list->count()) {
            return false;
        }
        list->setCurrentRow(index);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(entry->widget)) {
        if (index < 0 || index >= combo->count()) {
            return false;
        }
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return true;
    }
    return false;
}

bool TypeDlgItemText(WindowHandle dialog, int id, const std::string& text) {
    DialogControlEntry* entry = Find(dialog, id);
    if (!UsableByUser(entry)) {
        return false;
    }
    // Text over the limit is cut keystroke by keystroke, yet the call still succeeds. For example,
    // with limit 3, typing "abcd" leaves "abc" and gives true.
    if (auto* line = qobject_cast<QLineEdit*>(entry->widget)) {
        if (line->isReadOnly()) {
            return false;
        }
        // What a user does: select everything, delete it, type character by character
        // (each keystroke is checked against the limit and reported).
        line->selectAll();
        line->del();
        for (QChar character : detail::ToQString(text)) {
            line->insert(QString(character));
        }
        return true;
    }
    if (auto* box = qobject_cast<QPlainTextEdit*>(entry->widget)) {
        if (box->isReadOnly()) {
            return false;
        }
        // A multi-line box has its whole text replaced in one insertion, with no limit. Its
        // textChanged handler decides whether EN_CHANGE is sent.
        box->selectAll();
        box->insertPlainText(detail::ToQString(text));
        return true;
    }
    return false;
}

// Simulate ignores an unknown code, but this still gives true for it.
bool ScrollDlgItem(WindowHandle dialog, int id, uint32_t code, int position) {
    DialogControlEntry* entry = Find(dialog, id);
    auto* bar = entry == nullptr ? nullptr : dynamic_cast<detail::DialogScrollBar*>(entry->widget);
    if (bar == nullptr || !UsableByUser(entry)) {
        return false;
    }
    bar->Simulate(code, position);
    return true;
}

}  // namespace qtdialogs
}  // namespace sv
