// Message boxes: a text, an OK button, optionally the stop sign; logged for the tests.
#include <QApplication>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/qt/DialogWidget.h"
#include "platform/qt/Gui.h"
#include "platform/qt/QtDialogs.h"
#include "platform/window/Dialogs.h"

namespace sv {
namespace {

// Control id of the message text; the procedure never acts on it.
constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 8;  // dialog units
constexpr int kMaxTextWidth = 220;
constexpr int kIconSize = 20;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

// WM_INITDIALOG returns 1 and the OK or Cancel command ends the box; every other message returns
// 0.
intptr_t MessageBoxProc(WindowHandle box, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == WM_INITDIALOG) {
        return 1;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        qtdialogs::EndDialog(box, IDOK);  // the only button: Esc and closing mean OK too
        return 1;
    }
    return 0;
}

// "&" in a message is shown as it is.
std::string Literal(const std::string& text) {
    // Each '&' is doubled, so "A&B" becomes "A&&B" and the static control shows one ampersand.
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '&') {
            escaped += '&';
        }
    }
    return escaped;
}

// The box's layout in dialog units, sized to its text.
DialogTemplate BoxTemplate(const std::string& text, const std::string& caption, uint32_t style,
                           bool dialogStyle) {
    const QFont font = QApplication::font();
    const QPointF base = detail::DialogBaseUnits(font);
    // A horizontal dialog unit is a quarter of the base width: with base.x() at 8 pixels, 100
    // pixels give ceil(100 * 4 / 8) = 50 units. A vertical unit is an eighth of the base height.
    const auto toUnitsX = [&](double pixels) {
        return static_cast<int>(std::ceil(pixels * 4 / base.x()));
    };
    const auto toUnitsY = [&](double pixels) {
        return static_cast<int>(std::ceil(pixels * 8 / base.y()));
    };
    const QFontMetricsF metrics(font);
    // Wraps at kMaxTextWidth units converted to pixels; the very tall rectangle leaves the height
    // open so the whole text is measured.
    const QRectF textArea = metrics.boundingRect(QRectF(0, 0, kMaxTextWidth * base.x() / 4, 100000),
                                                 Qt::TextWordWrap, detail::ToQString(text));
    const int textWidth = toUnitsX(textArea.width()) + 2;
    // At least 8 vertical units, one base height, even for empty text.
    const int textHeight = std::max(toUnitsY(textArea.height()), 8);
    const bool stop = (style & MB_ICONSTOP) != 0;
    // With the stop icon the text moves right past it: 8 + 20 + 8 = 36 units.
    const int textX = kMargin + (stop ? kIconSize + kMargin : 0);
    const int bodyHeight = std::max(textHeight, stop ? kIconSize : 0);
    const int captionWidth = toUnitsX(metrics.horizontalAdvance(detail::ToQString(caption))) + 40;
    // Wide enough for the text row, for the button with its margins (50 + 16 = 66) and for the
    // caption plus 40 units.
    const int width =
        std::max({textX + textWidth + kMargin, kButtonWidth + 2 * kMargin, captionWidth});
    // The button sits one margin below the taller of text and icon, and the box ends one margin
    // under it.
    const int buttonY = kMargin + bodyHeight + kMargin;

    DialogTemplate box{"#MessageBox", caption, width, buttonY + kButtonHeight + kMargin, {}};
    if (dialogStyle) {
        // The program's own look: the message sits in a shaded frame.
        box.controls.push_back({-1, ControlKind::GroupBox, "", kMargin / 2, kMargin / 2,
                                width - kMargin, bodyHeight + kMargin, 0});
    }
    if (stop) {
        box.controls.push_back({-1, ControlKind::Icon, "", kMargin, kMargin, kIconSize, kIconSize,
                                detail::kStyleStopIcon});
    }
    box.controls.push_back(
        {kTextId, ControlKind::Static, Literal(text), textX, kMargin, textWidth, textHeight, 0});
    box.controls.push_back({IDOK, ControlKind::PushButton, "OK", (width - kButtonWidth) / 2,
                            buttonY, kButtonWidth, kButtonHeight, CS_DEFAULT});
    return box;
}

}  // namespace

namespace qtdialogs {

void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                    uint32_t style, bool dialogStyle) {
    // Headless, nothing is shown and the call returns at once.
    if (GuiRunning()) {
        qtdialogs::RunDialog(BoxTemplate(text, caption, style, dialogStyle), owner, MessageBoxProc);
    }
}

}  // namespace qtdialogs
}  // namespace sv
