// The non-modal help window: the HTML help file in a text browser, opened at the anchor
// named by a context number.
#include "platform/qt/HelpWindow.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "platform/qt/GuiWidgets.h"
#include "platform/qt/QtDialogs.h"
#include "platform/window/Dialogs.h"

namespace sv {
namespace detail {
namespace {

class HelpBrowser final : public QTextBrowser {
  public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
        setWindowFlags(Qt::Window);
        setOpenExternalLinks(false);
        resize(640, 480);
    }

  protected:
    void closeEvent(QCloseEvent* event) override;
};

QPointer<HelpBrowser> browser;
QPointer<QWidget> anchor;  // the innermost running dialog
uint32_t shownContext = 0;

void HelpBrowser::closeEvent(QCloseEvent* event) {
    shownContext = 0;
    QTextBrowser::closeEvent(event);
}

// Help is opened from dialogs: attached to the running dialog, the window is not blocked by
// that dialog's modality.
void AttachToAnchor(HelpBrowser& window) {
    if (window.parentWidget() == anchor.data()) {
        return;
    }
    const bool wasVisible = window.isVisible();
    window.setParent(anchor.data(), Qt::Window);
    if (wasVisible) {
        window.show();
    }
}

// The caller (the dialog layer) has checked that the file exists and records requests made
// without a display itself.
bool OpenAt(const std::string& path, uint32_t context) {
    if (browser == nullptr) {
        browser = new HelpBrowser(anchor.data());
    }
    AttachToAnchor(*browser);
    QUrl url = QUrl::fromLocalFile(ToQString(path));
    url.setFragment(QString::number(context));
    browser->setSource(url, QTextDocument::HtmlResource);
    browser->setWindowTitle(browser->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                               : browser->documentTitle());
    browser->show();
    RaiseWindow(*browser);
    shownContext = context;
    return true;
}

}  // namespace

void CloseHelpWindow() {
    delete browser.data();
    shownContext = 0;
}

void DetachHelpWindowFrom(QWidget* dialog) {
    if (browser != nullptr && browser->parentWidget() == dialog) {
        AttachToAnchor(*browser);
    }
}

void SetHelpWindowAnchor(QWidget* dialog) {
    anchor = dialog;
}

}  // namespace detail

namespace qtdialogs {

bool OpenHelp(const std::string& path, uint32_t context) {
    return detail::OpenAt(path, context);
}

void CloseHelp() {
    detail::CloseHelpWindow();
}

uint32_t HelpContext() {
    return detail::shownContext;
}

}  // namespace qtdialogs
}  // namespace sv
