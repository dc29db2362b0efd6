// The install path as the program trusts it: only an absolute path names the install
// directory, a missing one is asked for and never created, and the command-line song waits
// until the directory is known.
#include <cstdlib>
#include <iterator>
#include <optional>
#include <sstream>

#include "HostFixture.h"
#include "app/SettingsTable.h"
#include "platform/files/Profile.h"
#include "platform/qt/Gui.h"

namespace {

using svtest::HostTest;
namespace fs = std::filesystem;

intptr_t PlainWindowProc(sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sv::DefWindowProc(w, m, wp, lp);
}

class InstallPathTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // The static means the class is registered once per process and shared by every test here.
        static bool registered = sv::RegisterWindowClass("InstallPathTest", PlainWindowProc);
        ASSERT_TRUE(registered);
        window_ = sv::CreateAppWindow("InstallPathTest", "install path");
        ASSERT_NE(window_, 0);
        // Sets the screen size the tests see to 800 x 600.
        sv::SetScreenSizeForTesting(800, 600);
    }
    void TearDown() override {
        // The hook is cleared here as well, so a test that stops inside Discover does not leave it
        // in place for the next test.
        sv::SetDialogShownHook(nullptr);
        for (sv::LibraryHandle library : state_.libraries) {
            if (library != 0) {
                sv::UnloadLibrary(library);
            }
        }
        sv::DestroyWindow(window_);
        // Program() state outlives each test, so the song a test sets is cleared here.
        sv::Program().commandLineSong.clear();
        HostTest::TearDown();
    }
    void RecordInstallPath(const std::string& path) {
        ASSERT_TRUE(sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", path));
    }
    // Starts discovery as the program does, answering every install-path dialog with the
    // next of `answers` (Cancel when they run out); returns the number of dialogs shown.
    int Discover(std::vector<std::string> answers) {
        int shown = 0;
        // Every dialog shown during discovery must be the install-path one. Control 150 receives
        // the typed path.
        sv::SetDialogShownHook([&](sv::WindowHandle dialog, const std::string& name) {
            EXPECT_EQ(name, "INI_ERR");
            if (static_cast<size_t>(shown) < answers.size()) {
                sv::TypeDlgItemText(dialog, 150, answers[shown]);
                sv::ClickDlgItem(dialog, sv::IDOK);
            } else {
                sv::ClickDlgItem(dialog, sv::IDCANCEL);
            }
            ++shown;
        });
        sv::DiscoverImageLibraries(state_, window_);
        sv::SetDialogShownHook(nullptr);
        return shown;
    }
    void StartTheGui() {
        // These are static so argc and argv stay valid after StartGui returns.
        static int argc = 1;
        static char name[] = "install_path_test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(sv::StartGui(argc, argv));
    }

    sv::AppState state_;
    sv::WindowHandle window_ = 0;
};

TEST_F(InstallPathTest, OnlyAnAbsolutePathNamesTheInstallDirectory) {
    struct Case {
        std::string recorded;
        bool names;  // whether it names the install directory
    };
    // Only the absolute install folder counts. Relative, "./", "~" and empty values all leave the
    // install path and the settings file empty.
    const Case cases[] = {
        {install_.string(), true}, {"sonovis", false}, {"./sonovis", false},
        {"~/sonovis", false},      {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        RecordInstallPath(c.recorded);
        sv::ReadInstallPath();
        const std::string installPath = c.names ? c.recorded : "";
        const std::string settings = c.names ? c.recorded + "/sonovis.ini" : "";
        EXPECT_EQ(sv::Program().installPath, installPath);
        EXPECT_EQ(sv::Program().settingsFile, settings);
        // Nothing is named at the top of the file system or beside the current folder.
        EXPECT_EQ(sv::InstallFilePath(sv::ImageLibraryFileName(1)).empty(), !c.names);
        // With no settings file known, writing a setting fails.
        EXPECT_EQ(sv::WriteIntSetting(sv::Setting::Generator, 1), c.names);
    }
}

TEST_F(InstallPathTest, ARelativePathLoadsNothingFromTheCurrentFolder) {
    // A plug-in planted where the program happens to be started.
    fs::create_directories(root_ / "plant");
    // The plug-in sits in "plant" under the folder where the program will be run, under the first
    // image-library name.
    fs::copy_file(fs::path(SV_FIXTURE_DIR) / "fixture_three.so",
                  root_ / "plant" / sv::ImageLibraryFileName(1));
    const fs::path old = fs::current_path();
    // The working folder is changed so that "plant" would resolve to the planted copy. It is
    // restored right after discovery, before any check.
    fs::current_path(root_);
    RecordInstallPath("plant");
    sv::ReadInstallPath();
    const int dialogs = Discover({});
    fs::current_path(old);
    EXPECT_LE(dialogs, 1);  // shown once where a display is, cancelled: no answer
    // Nothing was loaded, so the planted library was never opened.
    EXPECT_EQ(state_.libraries[0], 0);
    EXPECT_EQ(state_.generatorCount, 0);
    EXPECT_TRUE(sv::MessageBoxLog().empty());
    auto messages = DrainMessages();
    // Cancelling the dialog closes the program, and configuration never starts.
    EXPECT_TRUE(Contains(messages, sv::WM_CLOSE));
    EXPECT_FALSE(Contains(messages, sv::UM_CONFIGURE));
}

TEST_F(InstallPathTest, AStalePathIsAskedForNeverCreatedAndTheSongWaitsForTheAnswer) {
    StartTheGui();
    InstallFixture("fixture_two", 1);
    const fs::path gone = root_ / "gone" / "sonovis";
    RecordInstallPath(gone.string());
    // What start-up does with "sonovis song.mid".
    sv::ReadInstallPath();
    sv::Program().commandLineSong = "/music/song.mid";

    // The relative answer is refused and asked for again; the absolute one is accepted, so two
    // dialogs appear.
    EXPECT_EQ(Discover({"relative/answer", install_.string()}), 2);
    // Neither the stale path nor the refused answer is created on disk.
    EXPECT_FALSE(fs::exists(root_ / "gone"));
    EXPECT_FALSE(fs::exists(root_ / "relative"));
    EXPECT_EQ(sv::Program().installPath, install_.string());
    // The command-line song is recorded only once the install folder is known.
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::File), "/music/song.mid");
    EXPECT_EQ(state_.generatorCount, 2);
    EXPECT_TRUE(Contains(DrainMessages(), sv::UM_CONFIGURE));
}

TEST_F(InstallPathTest, CancelLeavesTheStaleFolderUncreated) {
    const fs::path gone = root_ / "gone" / "sonovis";
    RecordInstallPath(gone.string());
    sv::ReadInstallPath();
    sv::Program().commandLineSong = "/music/song.mid";
    sv::RecordCommandLineSong();  // too early: the folder is missing, the write fails quietly
    Discover({});
    EXPECT_FALSE(fs::exists(root_ / "gone"));
    // Cancelling with a stale path closes the program and still creates nothing.
    EXPECT_TRUE(Contains(DrainMessages(), sv::WM_CLOSE));
}

TEST(UserDirectoriesTest, WithoutAHomeTheProgramSaysSoAndStops) {
    struct Case {
        const char* home;
        const char* configHome;
        const char* dataHome;
        bool known;
    };
    // An absolute HOME is enough on its own, and so are both XDG folders without HOME. Neither,
    // only one XDG folder, or a relative HOME is not enough.
    const Case cases[] = {
        {"/home/u", nullptr, nullptr, true},   {nullptr, "/c", "/d", true},
        {nullptr, nullptr, nullptr, false},    {nullptr, "/c", nullptr, false},
        {"relative", nullptr, nullptr, false},
    };
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    // The three variables are saved first, so they can be put back after the cases run.
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    auto set = [](const char* name, const char* value) {
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home != nullptr ? c.home : "(no HOME)");
        set("HOME", c.home);
        set("XDG_CONFIG_HOME", c.configHome);
        set("XDG_DATA_HOME", c.dataHome);
        std::ostringstream err;
        EXPECT_EQ(sv::UserDirectoriesKnown(err), c.known);
        // A message is written only when the directories are unknown, and it mentions HOME.
        EXPECT_EQ(err.str().empty(), c.known);
        if (!c.known) {
            EXPECT_NE(err.str().find("HOME"), std::string::npos) << err.str();
        }
    }
    // Variables that were unset at the start are unset again, not set to an empty value.
    for (size_t i = 0; i < std::size(names); ++i) {
        set(names[i], saved[i] ? saved[i]->c_str() : nullptr);
    }
}

}  // namespace
