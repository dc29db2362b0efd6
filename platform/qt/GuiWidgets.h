// Qt-side helpers shared by the presenter, the dialogs and the GUI (internal).
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "platform/Types.h"
#include "platform/window/WindowTable.h"

namespace sv::detail {

// A window backend that is (or wraps) a Qt widget.
class WidgetBackend : public WindowBackend {
  public:
    virtual QWidget* Widget() = 0;
};

// The widget of a window, dialog or control; nullptr for headless windows and unknown handles.
QWidget* WidgetOf(WindowHandle window);

// Raises a top-level widget (the offscreen and minimal platforms cannot, and say so on
// every call).
void RaiseWindow(QWidget& window);

inline QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace sv::detail
