// The file-open dialog: Qt's own (non-native) file dialog, so that it behaves the same on
// every desktop and tests can drive it.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <optional>

#include "platform/qt/DialogWidget.h"
#include "platform/qt/Gui.h"
#include "platform/window/Dialogs.h"
#include "platform/window/MainLoop.h"
#include "platform/window/ModalLoop.h"

namespace sv {
namespace {

uint32_t lastError = 0;  // user-interface thread only

// The filter as the dialog lists it. A name that lists its own patterns in parentheses
// ("Midi Files (*.MID)") is shown as it is; otherwise the pattern is added.
QString FilterText(const OpenFileRequest& request) {
    const QString name = detail::ToQString(request.filterName);
    const QString pattern = detail::ToQString(request.filterPattern);
    if (pattern.isEmpty() || name.contains(u'(')) {
        return name;
    }
    return name.isEmpty() ? pattern : QStringLiteral("%1 (%2)").arg(name, pattern);
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The chosen files, or nothing when the user cancelled.
std::optional<QStringList> AskForFiles(const OpenFileRequest& request) {
    detail::ModalScope modal;
    const WindowHandle previousFocus = GetFocus();
    QFileDialog dialog(detail::WidgetOf(request.owner), detail::ToQString(request.title),
                       detail::ToQString(request.initialDirectory));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
    dialog.setNameFilter(FilterText(request));
    // "*.MID" finds song.mid as well as SONG.MID.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setModal(true);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&finished] {
        finished = true;
        WakeMainLoop();
    });
    dialog.show();
    detail::NotifyDialogShown(0, "#OpenFile");
    detail::RunModalLoop([&finished] { return finished; });
    dialog.hide();
    detail::ReturnFocusAfterModal(request.owner, previousFocus);
    if (!finished || dialog.result() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedFiles();
}

// One full path, or the directory followed by the file names, separated by single blanks.
std::string ResultText(const QStringList& files) {
    if (files.size() == 1) {
        return LocalPath(files.front());
    }
    std::string text = LocalPath(QFileInfo(files.front()).absolutePath());
    for (const QString& file : files) {
        text += ' ';
        text += LocalPath(QFileInfo(file).fileName());
    }
    return text;
}

// Runs the dialog; false on Cancel, on failure and when the result does not fit.
bool Choose(const OpenFileRequest& request, QStringList* files, std::string* text) {
    lastError = 0;
    if (!GuiRunning()) {
        return false;
    }
    std::optional<QStringList> chosen = AskForFiles(request);
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    std::string result = ResultText(*chosen);
    // The limit counts the terminating character, as the caller's buffer does.
    if (result.size() + 1 > request.resultLimit) {
        lastError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    *files = *chosen;
    *text = std::move(result);
    return true;
}

}  // namespace

namespace qtdialogs {

bool GetOpenFileName(const OpenFileRequest& request, std::string* result) {
    QStringList files;
    std::string text;
    if (!Choose(request, &files, &text)) {
        return false;
    }
    if (result != nullptr) {
        *result = std::move(text);
    }
    return true;
}

bool GetOpenFileNames(const OpenFileRequest& request, std::vector<std::string>* paths) {
    QStringList files;
    std::string text;
    if (!Choose(request, &files, &text)) {
        return false;
    }
    if (paths != nullptr) {
        paths->clear();
        for (const QString& file : files) {
            paths->push_back(LocalPath(QFileInfo(file).absoluteFilePath()));
        }
    }
    return true;
}

uint32_t CommDlgExtendedError() {
    return lastError;
}

}  // namespace qtdialogs
}  // namespace sv
