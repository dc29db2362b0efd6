// Dialog services without a display: nothing shows, message boxes are logged and answered,
// help requests are recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/qt/Gui.h"
#include "platform/window/Dialogs.h"
#include "platform/window/MainLoop.h"

namespace {

// Stands in for a dialog procedure and fails the test if it is ever called, which proves that
// RunDialog runs no procedure without a display.
intptr_t NeverCalled(sv::WindowHandle, uint32_t, uintptr_t, intptr_t) {
    ADD_FAILURE() << "a dialog procedure ran without a display";
    return 0;
}

TEST(DialogHeadlessTest, DialogsDoNotRunAndBoxesAreLogged) {
    // Every expectation below assumes no GUI is running, so the test stops here if one is.
    ASSERT_FALSE(sv::GuiRunning());
    const sv::DialogTemplate dialog{"X", "X", 100, 100, {}};
    EXPECT_EQ(sv::RunDialog(dialog, 0, NeverCalled), -1);
    EXPECT_FALSE(sv::ModalDialogActive());

    sv::ClearMessageBoxLog();
    // The log is cleared first so that indices 0 and 1 refer to the two boxes shown here, in call
    // order, each answered with IDOK.
    EXPECT_EQ(sv::DialogMessageBox(3, "Cannot open selected MIDI file.", "Error", sv::MB_OK),
              sv::IDOK);
    EXPECT_EQ(sv::PlainMessageBox(4, "text", "GetProc Error", sv::MB_OK | sv::MB_ICONSTOP),
              sv::IDOK);
    const std::vector<sv::ShownMessageBox> boxes = sv::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, 3);
    EXPECT_EQ(boxes[0].text, "Cannot open selected MIDI file.");
    EXPECT_EQ(boxes[0].caption, "Error");
    // dialogStyle is true for the box from DialogMessageBox and false for the one from
    // PlainMessageBox.
    EXPECT_TRUE(boxes[0].dialogStyle);
    EXPECT_FALSE(boxes[1].dialogStyle);
    EXPECT_EQ(boxes[1].style, sv::MB_OK | sv::MB_ICONSTOP);
    sv::ClearMessageBoxLog();
    EXPECT_TRUE(sv::MessageBoxLog().empty());

    // The sentinel shows that a refused open-file request leaves the output string untouched and
    // sets no extended error.
    std::string result = "unchanged";
    EXPECT_FALSE(sv::GetOpenFileName(sv::OpenFileRequest{}, &result));
    EXPECT_EQ(result, "unchanged");
    EXPECT_EQ(sv::CommDlgExtendedError(), 0u);
}

TEST(DialogHeadlessTest, HelpRequestsAreRecorded) {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // help file.
    const std::filesystem::path help =
        std::filesystem::temp_directory_path() / ("sv_help_" + std::to_string(::getpid()) + ".HLP");
    // The anchor named 1005 matches the context requested below.
    std::ofstream(help) << "<html><body><a name=\"1005\">Configuration</a></body></html>";
    EXPECT_TRUE(sv::WinHelp(0, help.string(), sv::HELP_CONTEXT, 1005));
    EXPECT_EQ(sv::HelpWindowContext(), 1005u);
    // HELP_QUIT resets the recorded context to 0, and a help file that does not exist fails and
    // leaves it at 0.
    EXPECT_TRUE(sv::WinHelp(0, help.string(), sv::HELP_QUIT, 0));
    EXPECT_EQ(sv::HelpWindowContext(), 0u);
    EXPECT_FALSE(sv::WinHelp(0, help.string() + ".missing", sv::HELP_CONTEXT, 1003));
    EXPECT_EQ(sv::HelpWindowContext(), 0u);
    std::filesystem::remove(help);
}

}  // namespace
