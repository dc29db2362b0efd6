// The busy cursor and the progress window of long work on the user-interface thread.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/DialogWidget.h"
#include "platform/qt/Gui.h"
#include "platform/qt/QtDialogs.h"

namespace sv {
namespace {

// A window the user can only watch: it has no buttons, ignores keys and refuses to close
// (the work it reports on ends it).
class ProgressWindow final : public QDialog {
  public:
    ProgressWindow(QWidget* parent, const QString& text, int total) : QDialog(parent) {
        setWindowTitle(QStringLiteral("SONOVIS"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text, this));
        bar_ = new QProgressBar(this);
        bar_->setRange(0, std::max(total, 1));
        bar_->setValue(0);
        bar_->setMinimumWidth(280);
        layout->addWidget(bar_);
    }
    void SetDone(int done) { bar_->setValue(std::clamp(done, bar_->minimum(), bar_->maximum())); }

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }

  private:
    QProgressBar* bar_ = nullptr;
};

QPointer<ProgressWindow>& Shown() {
    static QPointer<ProgressWindow> shown;
    return shown;
}

// Lets the cursor change and the window's paints reach the screen; the user's input waits
// until the work is done.
void Flush() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

namespace qtdialogs {

void SetBusyCursor(bool busy) {
    if (!GuiRunning()) {
        return;
    }
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Flush();
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void ShowProgress(WindowHandle owner, const std::string& text, int total) {
    if (!GuiRunning()) {
        return;
    }
    delete Shown().data();
    auto* window = new ProgressWindow(detail::WidgetOf(owner), detail::ToQString(text), total);
    Shown() = window;
    window->show();
    detail::RaiseWindow(*window);
    Flush();
}

void UpdateProgress(int done) {
    if (ProgressWindow* window = Shown().data()) {
        window->SetDone(done);
        Flush();
    }
}

void HideProgress() {
    delete Shown().data();
    Shown() = nullptr;
}

}  // namespace qtdialogs
}  // namespace sv
