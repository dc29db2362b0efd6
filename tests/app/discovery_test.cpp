// Finding the image plug-ins and building the generator catalogue, with every outcome and
// message of the start-up check.
#include <fstream>

#include "HostFixture.h"
#include "app/ControlBar.h"
#include "platform/qt/Gui.h"

namespace {

using svtest::HostTest;
namespace fs = std::filesystem;

// Passes every message on unchanged; discovery needs only a window to size and to post to.
intptr_t PlainWindowProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sv::DefWindowProc(w, m, wp, lp);
}

class DiscoveryTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // Registered once per process; later tests reuse the class.
        static bool registered = sv::RegisterWindowClass("DiscoveryTest", PlainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("DiscoveryTest", "discovery");
        ASSERT_NE(window_, 0);
        // Discovery later sizes the window to this 800 x 600 screen.
        sv::SetScreenSizeForTesting(800, 600);
    }
    void TearDown() override {
        // Zero marks a slot discovery left empty; any loaded library is unloaded here so the next
        // test can load the same files again.
        for (sv::LibraryHandle library : state_.libraries) {
            if (library != 0) {
                sv::UnloadLibrary(library);
            }
        }
        sv::DestroyWindow(window_);
        HostTest::TearDown();
    }
    // Reads only the first generatorCount names; the slot after them is checked separately.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int k = 0; k < state_.generatorCount; ++k) {
            names.push_back(state_.generatorNames[k]);
        }
        return names;
    }
    // A failed check shows exactly one dialog-style box, posts WM_CLOSE and never asks for
    // configuration, so a failure cannot also lead on to the configuration dialog.
    void ExpectOneMessageAndClose(const std::string& text, const std::string& caption) {
        auto boxes = sv::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, caption);
        EXPECT_TRUE(boxes[0].dialogStyle);
        auto messages = DrainMessages();
        EXPECT_TRUE(Contains(messages, sv::WM_CLOSE));
        EXPECT_FALSE(Contains(messages, sv::UM_CONFIGURE));
    }

    sv::AppState state_;
    sv::WindowHandle window_ = 0;
};

TEST_F(DiscoveryTest, BothLibrariesGiveOneCatalogueInLoadOrder) {
    // Slots 1 and 2 appear as libraries 0 and 1; each generator records its 1-based index within
    // its own library, so "Second 1" has index 1 and library 1.
    InstallFixture("fixture_three", 1);
    InstallFixture("fixture_two", 2);
    sv::DiscoverImageLibraries(state_, window_);
    EXPECT_EQ(state_.hwnd, window_);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"First 1", "First 2", "First 3", "Second 1", "Second 2"}));
    // The slot after the last name holds an empty string.
    EXPECT_STREQ(state_.generatorNames[5], "");
    EXPECT_EQ(state_.catalogueSize, 5);
    const int16_t index[] = {1, 2, 3, 1, 2};
    const int16_t library[] = {0, 0, 0, 1, 1};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(state_.generatorIndex[k], index[k]);
        EXPECT_EQ(state_.generatorLibrary[k], library[k]);
    }
    EXPECT_NE(state_.libraries[0], 0);
    EXPECT_NE(state_.libraries[1], 0);
    // The window covers the screen and the configuration dialog is asked for.
    EXPECT_EQ(state_.windowRight, 800);
    EXPECT_EQ(state_.windowBottom, 600);
    EXPECT_EQ(sv::GetWindowRect(window_), (sv::Rect{0, 0, 800, 600}));
    EXPECT_TRUE(sv::MessageBoxLog().empty());
    auto messages = DrainMessages();
    EXPECT_TRUE(Contains(messages, sv::UM_CONFIGURE));
    EXPECT_FALSE(Contains(messages, sv::WM_CLOSE));
}

TEST_F(DiscoveryTest, OnlyTheSecondLibraryFillsThePositionsFromZero) {
    // With slot 1 empty, libraries[0] stays 0, yet the second library's generators begin at
    // catalogue position 0 and still record library 1.
    InstallFixture("fixture_two", 2);
    sv::DiscoverImageLibraries(state_, window_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Second 1", "Second 2"}));
    EXPECT_EQ(state_.libraries[0], 0);
    EXPECT_NE(state_.libraries[1], 0);
    EXPECT_EQ(state_.generatorLibrary[0], 1);
    EXPECT_STREQ(state_.generatorNames[2], "");
}

TEST_F(DiscoveryTest, DiscoveryEndsWithTheHiddenControlBarOwnedByTheWindow) {
    InstallFixture("fixture_two", 1);
    sv::DiscoverImageLibraries(state_, window_);
    const sv::WindowHandle bar = sv::FindWindowByTitle("SONOVIS Control Window");
    ASSERT_NE(bar, 0) << "discovery should create the control bar";
    EXPECT_EQ(sv::ControlBarWindow(), bar);
    EXPECT_FALSE(sv::IsWindowVisible(bar));
    // Centred on the 800 x 600 screen, one pixel above its bottom edge.
    EXPECT_EQ(sv::GetWindowRect(bar), (sv::Rect{80, 548, 720, 599}));
    sv::DestroyWindow(window_);
    EXPECT_FALSE(sv::IsWindow(bar)) << "the bar goes with its owner";
}

TEST_F(DiscoveryTest, NoLibraryAtAll) {
    sv::DiscoverImageLibraries(state_, window_);
    ExpectOneMessageAndClose("No Image Generator DLL's installed.  Cannot run SONOVIS.", "Error");
}

TEST_F(DiscoveryTest, AFileThatDoesNotLoadStopsDiscovery) {
    // A text file in slot 1 fails to load; the box's caption is its path, and discovery stops
    // before slot 2.
    std::ofstream(install_ / "SV_IMG1.so") << "not a shared object";
    InstallFixture("fixture_two", 2);
    sv::DiscoverImageLibraries(state_, window_);
    ExpectOneMessageAndClose("Error opening image DLL...", (install_ / "SV_IMG1.so").string());
    EXPECT_EQ(state_.libraries[1], 0);  // discovery stopped before the second library
}

TEST_F(DiscoveryTest, APluginCutShortIsOneThatCannotBeLoaded) {
    // An interrupted copy: the real plug-in's first 30,000 bytes. Loading it must not end the
    // program inside the loader.
    std::ifstream in(fs::path(SV_BINARY_DIR) / "SV_IMG2.so", std::ios::binary);
    std::vector<char> head(30000);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // The real plug-in must be at least 30,000 bytes, so the copy is truly cut short.
    ASSERT_EQ(in.gcount(), 30000);
    std::ofstream(install_ / "SV_IMG2.so", std::ios::binary).write(head.data(), 30000);
    InstallFixture("fixture_three", 1);
    sv::DiscoverImageLibraries(state_, window_);
    ExpectOneMessageAndClose("Error opening image DLL...", (install_ / "SV_IMG2.so").string());
    EXPECT_EQ(state_.libraries[1], 0);
}

TEST_F(DiscoveryTest, MissingCatalogueExports) {
    struct Case {
        const char* fixture;
        const char* message;
    };
    const Case cases[] = {
        {"fixture_no_number", "Image_Number() function not found in Image DLL."},
        {"fixture_no_description", "Image_Description() function not found in Image DLL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        sv::ClearMessageBoxLog();
        // Each case starts from an empty state and an empty box log so the previous case's library
        // and message do not count.
        state_ = sv::AppState();
        InstallFixture(c.fixture, 1);
        sv::DiscoverImageLibraries(state_, window_);
        ExpectOneMessageAndClose(c.message, "Error");
        // A library loaded before the failure stays loaded until shut-down unloads it.
        EXPECT_NE(state_.libraries[0], 0);
        // Unloaded here because the next reset would lose the handle, and TearDown sees only the
        // last case's state.
        sv::UnloadLibrary(state_.libraries[0]);
        state_.libraries[0] = 0;
    }
}

TEST_F(DiscoveryTest, RealPluginsGiveTheThirteenGeneratorsInOrder) {
    InstallRealPlugins();
    sv::DiscoverImageLibraries(state_, window_);
    EXPECT_EQ(Names(), (std::vector<std::string>{
                           "Droplets", "Random Blobs", "Random Lines", "Musical Grid", "Sparks",
                           "The Dance", "Light Rays", "Black Hole", "Rain", "Laser Spirals",
                           "The Rose", "Color Cube", "Spiral Carpet"}));
    // Slot 13, just after the thirteen names, is empty.
    EXPECT_STREQ(state_.generatorNames[13], "");
}

TEST_F(DiscoveryTest, MissingInstallDirectoryWithoutAnswerCloses) {
    // A settings file in a directory that does not exist makes the check ask for the install
    // directory.
    sv::Program().settingsFile = (root_ / "gone" / "sonovis.ini").string();
    // No dialog can be answered here (no dialog hook): the check gives up and closes, with no
    // other message.
    sv::SetDialogShownHook([](sv::WindowHandle dialog, const std::string&) {
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    sv::DiscoverImageLibraries(state_, window_);
    // Cleared at once so no later dialog is cancelled by this lambda.
    sv::SetDialogShownHook(nullptr);
    EXPECT_TRUE(sv::MessageBoxLog().empty());
    EXPECT_TRUE(Contains(DrainMessages(), sv::WM_CLOSE));
}

TEST_F(DiscoveryTest, MissingInstallDirectoryIsAskedForUntilItExists) {
    int argc = 1;
    char name[] = "discovery_test";
    char* argv[] = {name, nullptr};
    // The GUI is started before the question dialog is shown and typed into.
    ASSERT_TRUE(sv::StartGui(argc, argv));
    InstallFixture("fixture_two", 1);
    sv::Program().settingsFile = (root_ / "gone" / "sonovis.ini").string();
    // First an empty path (stored as typed, checked and refused), then the right one.
    std::vector<std::string> answers = {"", install_.string()};
    std::vector<std::string> dialogs;
    sv::SetDialogShownHook([&](sv::WindowHandle dialog, const std::string& name) {
        dialogs.push_back(name);
        // Item 150 is the dialog's path field.
        sv::TypeDlgItemText(dialog, 150, answers[dialogs.size() - 1]);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    sv::DiscoverImageLibraries(state_, window_);
    sv::SetDialogShownHook(nullptr);
    // The empty path is refused once, so the question appears twice before the install directory
    // is accepted.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"INI_ERR", "INI_ERR"}));
    // The path is stored exactly as it was typed.
    EXPECT_EQ(sv::Program().installPath, install_.string());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Second 1", "Second 2"}));
    EXPECT_TRUE(Contains(DrainMessages(), sv::UM_CONFIGURE));
}

}  // namespace
