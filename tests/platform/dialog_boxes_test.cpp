// Message boxes, the file-open dialog and the help window on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "WindowTestSupport.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"

namespace {

namespace fs = std::filesystem;

// Each test gets an empty message-box log and a fresh scratch directory, and loses its dialog hook
// afterwards. The hooks capture references to a test's locals, so a hook left in place would reach
// into a finished test's stack.
class DialogBoxesTest : public ::testing::Test {
  protected:
    // StartOffscreenGui returns early once the GUI runs, so the whole suite shares one GUI.
    static void SetUpTestSuite() { svtest::StartOffscreenGui(); }
    void SetUp() override {
        sv::ClearMessageBoxLog();
        // The process id in the name keeps test programs running side by side out of each other's
        // files.
        root_ = fs::temp_directory_path() / ("sv_boxes_" + std::to_string(::getpid()));
        // Removing first clears anything an earlier run with the same id left behind, so every
        // test starts from an empty directory.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        // Without this, the next test's dialogs would be driven by a lambda whose captured locals
        // are gone.
        sv::SetDialogShownHook(nullptr);
        fs::remove_all(root_);
    }
    // The hook runs while the named modal dialog is shown, so `drive` must end it by clicking,
    // rejecting or calling EndDialog. Otherwise the run never returns and the Watchdog aborts the
    // program. Dialogs with any other name are left alone.
    void OnShown(const std::string& wanted, std::function<void(sv::WindowHandle)> drive) {
        sv::SetDialogShownHook([wanted, drive](sv::WindowHandle dialog, const std::string& name) {
            if (name == wanted) {
                drive(dialog);
            }
        });
    }
    // The directory listing only needs the file to exist; its content is never read by these
    // tests.
    void Touch(const std::string& name) { std::ofstream(root_ / name) << "MThd"; }
    fs::path root_;
};

// A message box blocks every window of the program and stays above them, so a dialog that
// opens while it is shown cannot hide it; a second line is shown as a line of its own.
TEST_F(DialogBoxesTest, MessageBoxesStayAboveEveryWindowOfTheProgram) {
    // Destroyed at the end of the test, which disarms it; until then a box that never closes
    // aborts the program after the default limit.
    svtest::Watchdog watchdog;
    bool modalToAll = false;
    bool onTop = false;
    std::string text;
    OnShown("#MessageBox", [&](sv::WindowHandle box) {
        // While the hook runs, the active modal widget is the message box itself.
        QWidget* shown = QApplication::activeModalWidget();
        modalToAll = shown->windowModality() == Qt::ApplicationModal;
        onTop = shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Controls are named "id" plus their id, and the box's text label has id 65535 (0xFFFF).
        text = shown->findChild<QLabel*>("id65535")->text().toStdString();
        sv::ClickDlgItem(box, sv::IDOK);
    });
    // The text carries a newline, and the label must show it unchanged, keeping the second line as
    // a line of its own.
    sv::DialogMessageBox(0, "Cannot open selected MIDI file.\n/music/a b.mid", "Error", sv::MB_OK);
    EXPECT_TRUE(modalToAll);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(text, "Cannot open selected MIDI file.\n/music/a b.mid");
}

TEST_F(DialogBoxesTest, MessageBoxesShowTheirTextAndAnswerOk) {
    svtest::Watchdog watchdog;
    bool sawStop = false;
    std::string shownText;
    OnShown("#MessageBox", [&](sv::WindowHandle box) {
        // Read through the dialog-item interface, the same label gives the ampersand doubled. The
        // QLabel beside it shows a single one, so the two readings differ on purpose.
        shownText = sv::GetDlgItemText(box, 0xFFFF);
        auto* label = QApplication::activeModalWidget()->findChild<QLabel*>("id65535");
        EXPECT_EQ(label->text(), "Tom & Jerry: too many files.");
        // An MB_ICONSTOP box is recognised by a child named "id-1" (the icon control) together
        // with the caption "Stop".
        sawStop = QApplication::activeModalWidget()->findChild<QWidget*>("id-1") != nullptr &&
                  QApplication::activeModalWidget()->windowTitle() == "Stop";
        sv::ClickDlgItem(box, sv::IDOK);
    });
    EXPECT_EQ(sv::DialogMessageBox(0, "Tom & Jerry: too many files.", "Stop", sv::MB_ICONSTOP),
              sv::IDOK);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(shownText, "Tom && Jerry: too many files.") << "kept as a literal ampersand";

    // Esc on a box with only OK is OK.
    OnShown("#MessageBox", [](sv::WindowHandle box) {
        // The event is sent straight to the box, so it does not depend on which widget has focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(QApplication::activeModalWidget(), &escape);
    });
    // The hook was replaced just above, so this box is answered by Esc rather than by a click.
    EXPECT_EQ(sv::PlainMessageBox(0, "plain", "Caption", sv::MB_OK), sv::IDOK);
    // SetUp cleared the log, so exactly the two boxes of this test are in it, in order. Only the
    // first, shown through DialogMessageBox, has dialogStyle set.
    const auto boxes = sv::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].dialogStyle);
    EXPECT_EQ(boxes[0].style, sv::MB_ICONSTOP);
    EXPECT_FALSE(boxes[1].dialogStyle);
    EXPECT_EQ(boxes[1].text, "plain");
}

// Null when no modal widget is up or the modal widget is not a file dialog.
QFileDialog* OpenFileDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

// What the dialog's Open button does.
void Accept(QFileDialog* dialog) {
    // The cast reaches QDialog's public accept. Being virtual, it still runs the file dialog's own
    // accept, which takes the selection as the Open button would.
    static_cast<QDialog*>(dialog)->accept();
}

// The pattern is lower case only, yet the listing test expects "B.MID" and "d.Mid" too, so the
// filter must match names regardless of case.
sv::OpenFileRequest MidiRequest(const fs::path& directory, bool multiSelect) {
    sv::OpenFileRequest request;
    request.filterName = "Midi Files (*.MID)";
    request.filterPattern = "*.mid";
    request.title = "Select MIDI File(s)";
    request.initialDirectory = directory.string();
    request.multiSelect = multiSelect;
    return request;
}

TEST_F(DialogBoxesTest, FileDialogListsMidiFilesOfEitherCase) {
    svtest::Watchdog watchdog;
    // Four files, of which only "c.txt" must be left out of the listing.
    for (const char* name : {"a.mid", "B.MID", "c.txt", "d.Mid"}) {
        Touch(name);
    }
    QStringList listed;
    OnShown("#OpenFile", [&](sv::WindowHandle) {
        QFileDialog* dialog = OpenFileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select MIDI File(s)");
        EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(root_.string()));
        // multiSelect in the request turns into ExistingFiles mode.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // The directory is read in the background: wait for it.
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto* view = dialog->findChild<QAbstractItemView*>("listView");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(view, nullptr);
        // The wait ends on directoryLoaded or after 5 seconds, so a signal that never comes cannot
        // hang the hook.
        QEventLoop wait;
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &wait, &QEventLoop::quit);
        // If three rows are already there, the signal may have fired already, and waiting for it
        // would only run into the timeout.
        if (view->model()->rowCount(view->rootIndex()) < 3) {
            wait.exec();
        }
        // Lets the view pick up rows that arrived with or just after the signal before they are
        // read.
        QCoreApplication::processEvents();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        // Reject is Cancel, so GetOpenFileName returns false below.
        dialog->reject();
    });
    std::string result;
    EXPECT_FALSE(sv::GetOpenFileName(MidiRequest(root_, true), &result));
    EXPECT_EQ(sv::CommDlgExtendedError(), 0u) << "Cancel is not an error";
    // The model's order is not relied on. QStringList sorts case-sensitively, so "B.MID" comes
    // before "a.mid".
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"B.MID", "a.mid", "d.Mid"}));
}

TEST_F(DialogBoxesTest, FileDialogResultFormats) {
    svtest::Watchdog watchdog;
    for (const char* name : {"a.mid", "B.MID", "with blank.mid"}) {
        Touch(name);
    }
    const std::string directory = root_.string();
    std::string result;

    OnShown("#OpenFile", [](sv::WindowHandle) {
        // A bare name is taken relative to the dialog's directory, root_.
        OpenFileDialog()->selectFile("a.mid");
        Accept(OpenFileDialog());
    });
    ASSERT_TRUE(sv::GetOpenFileName(MidiRequest(root_, true), &result));
    EXPECT_EQ(result, directory + "/a.mid") << "one file: its full path";

    OnShown("#OpenFile", [](sv::WindowHandle) {
        // Quoted names select several files at once.
        OpenFileDialog()->selectFile("\"a.mid\" \"B.MID\"");
        Accept(OpenFileDialog());
    });
    ASSERT_TRUE(sv::GetOpenFileName(MidiRequest(root_, true), &result));
    // In string form, several files come as the directory followed by the bare names, separated by
    // blanks.
    EXPECT_EQ(result, directory + " a.mid B.MID") << "several: the directory, then the names";

    std::vector<std::string> paths;
    OnShown("#OpenFile", [](sv::WindowHandle) {
        OpenFileDialog()->selectFile("\"with blank.mid\" \"a.mid\"");
        Accept(OpenFileDialog());
    });
    // The list form gives full paths in the order they were selected, with the blank kept inside
    // the name.
    ASSERT_TRUE(sv::GetOpenFileNames(MidiRequest(root_, true), &paths));
    EXPECT_EQ(paths,
              (std::vector<std::string>{directory + "/with blank.mid", directory + "/a.mid"}));
}

// resultLimit counts the terminator. For a path of 40 characters, a limit of 41 succeeds, while a
// limit of 40 fails with FNERR_BUFFERTOOSMALL and leaves the result untouched.
TEST_F(DialogBoxesTest, FileDialogKeepsItsResultLimit) {
    svtest::Watchdog watchdog;
    Touch("song.mid");
    const std::string path = (root_ / "song.mid").string();
    // The hook stays installed, so each of the three calls below shows a dialog that accepts
    // "song.mid" again.
    OnShown("#OpenFile", [](sv::WindowHandle) {
        OpenFileDialog()->selectFile("song.mid");
        Accept(OpenFileDialog());
    });
    sv::OpenFileRequest request = MidiRequest(root_, false);
    std::string result;
    request.resultLimit = path.size() + 1;  // the path and its terminator fit exactly
    ASSERT_TRUE(sv::GetOpenFileName(request, &result));
    EXPECT_EQ(result, path);
    EXPECT_EQ(sv::CommDlgExtendedError(), 0u);

    request.resultLimit = path.size();
    result = "unchanged";
    EXPECT_FALSE(sv::GetOpenFileName(request, &result));
    EXPECT_EQ(sv::CommDlgExtendedError(), sv::FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(result, "unchanged");
    std::vector<std::string> paths;
    // The list form keeps the same limit, so the oversized path is refused there too.
    EXPECT_FALSE(sv::GetOpenFileNames(request, &paths));
    EXPECT_EQ(sv::CommDlgExtendedError(), sv::FNERR_BUFFERTOOSMALL);
}

// Returns the first visible QTextBrowser that is a window, or null once help is closed. A window
// with a parent still counts among Qt's top-level widgets, so this also finds help while it
// belongs to a dialog.
QTextBrowser* HelpBrowser() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* browser = qobject_cast<QTextBrowser*>(widget); browser && browser->isVisible()) {
            return browser;
        }
    }
    return nullptr;
}

// The help file is HTML with one anchor per context number, and the anchor name is what becomes
// the source fragment. Eighty paragraphs after each topic put the topics far apart in the page.
class HelpTest : public DialogBoxesTest {
  protected:
    void SetUp() override {
        DialogBoxesTest::SetUp();
        help_ = (root_ / "SONOVIS.HLP").string();
        std::ofstream file(help_);
        file << "<html><head><title>SONOVIS Help</title></head><body>";
        for (int topic : {1003, 1005, 1022}) {
            file << "<h1><a name=\"" << topic << "\">Topic " << topic << "</a></h1>";
            for (int line = 0; line < 80; ++line) {
                file << "<p>text</p>";
            }
        }
        file << "</body></html>";
    }
    std::string help_;
};

TEST_F(HelpTest, OpensAtTheContextAndQuitCloses) {
    // A missing file makes WinHelp fail without opening any window.
    EXPECT_FALSE(sv::WinHelp(0, help_ + ".missing", sv::HELP_CONTEXT, 1005));
    EXPECT_EQ(HelpBrowser(), nullptr);
    ASSERT_TRUE(sv::WinHelp(0, help_, sv::HELP_CONTEXT, 1005));
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(sv::HelpWindowContext(), 1005u);
    EXPECT_EQ(browser->source().fragment(), "1005");
    EXPECT_EQ(browser->windowTitle(), "SONOVIS Help");
    // The whole file is loaded, not just the requested topic.
    EXPECT_TRUE(browser->toPlainText().contains("Topic 1022"));

    ASSERT_TRUE(sv::WinHelp(0, help_, sv::HELP_CONTEXT, 1022));
    // A second context request reuses the open window and only moves it to the new anchor.
    EXPECT_EQ(HelpBrowser(), browser) << "one help window";
    EXPECT_EQ(browser->source().fragment(), "1022");

    // QPointer turns null when the browser is deleted, which shows that HELP_QUIT destroys the
    // window rather than hiding it.
    QPointer<QTextBrowser> watched(browser);
    EXPECT_TRUE(sv::WinHelp(0, help_, sv::HELP_QUIT, 0));
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(sv::HelpWindowContext(), 0u);
    EXPECT_TRUE(sv::WinHelp(0, help_, sv::HELP_QUIT, 0)) << "quitting closed help is harmless";
}

// Help opened from a dialog belongs to that dialog while it runs (so the dialog's modality
// does not block it) and stays open after it.
TEST_F(HelpTest, HelpFromADialogOutlivesTheDialog) {
    svtest::Watchdog watchdog;
    const sv::DialogTemplate dialog{
        "HELPDLG",
        "Help Dialog",
        100,
        50,
        {{998, sv::ControlKind::PushButton, "&Help", 25, 20, 50, 14, 0}}};
    // The dialog procedure below is a captureless lambda, so it reaches the help path through a
    // static instead of capturing help_.
    static std::string path;
    path = help_;
    QWidget* parentWhileRunning = nullptr;
    OnShown("HELPDLG", [&](sv::WindowHandle shown) {
        // The click runs the procedure synchronously, so the help window exists by the next line.
        sv::ClickDlgItem(shown, 998);
        parentWhileRunning = HelpBrowser() ? HelpBrowser()->parentWidget() : nullptr;
        // While the dialog runs, help is parented to the modal dialog.
        EXPECT_EQ(parentWhileRunning, QApplication::activeModalWidget());
        sv::EndDialog(shown, 1);
    });
    // The procedure answers only the Help button's WM_COMMAND and returns 0 for everything else.
    sv::RunDialog(dialog, 0,
                  [](sv::WindowHandle d, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
                      if (m == sv::WM_COMMAND && wp == 998) {
                          sv::WinHelp(d, path, sv::HELP_CONTEXT, 1003);
                          return 1;
                      }
                      return 0;
                  });
    EXPECT_NE(parentWhileRunning, nullptr);
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    // After the dialog ends, help has lost its parent and remains open on its own.
    EXPECT_EQ(browser->parentWidget(), nullptr);
    EXPECT_EQ(sv::HelpWindowContext(), 1003u);
    // Closes help so it does not outlive this test.
    sv::WinHelp(0, help_, sv::HELP_QUIT, 0);
}

// Runs last: it stops the GUI for the rest of this program.
TEST_F(HelpTest, StoppingTheGuiClosesHelpAndKeepsTheWindows) {
    // The window is created and shown before the GUI stops, so the test can check that it survives
    // the stop.
    sv::WindowHandle window = sv::CreateAppWindow(svtest::RecorderClass(), "survivor");
    sv::ShowWindow(window, sv::SW_SHOW);
    ASSERT_TRUE(sv::WinHelp(0, help_, sv::HELP_CONTEXT, 1005));
    // Stopping the GUI closes help, so its context drops to 0, but the window stays valid and
    // still hands out a DC.
    sv::StopGui();
    EXPECT_FALSE(sv::GuiRunning());
    EXPECT_EQ(sv::HelpWindowContext(), 0u);
    EXPECT_TRUE(sv::IsWindow(window));
    sv::DcHandle dc = sv::GetDC(window);
    EXPECT_NE(dc, 0);
    sv::ReleaseDC(window, dc);
    sv::DestroyWindow(window);
    // Takes out whatever is still queued after the destroy, so nothing is left waiting once the
    // test ends.
    svtest::DispatchAll();
}

}  // namespace
