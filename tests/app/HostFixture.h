// Shared set-up for the host's tests: a temporary install and settings directory, the
// program's values pointing at it, and fixture plug-ins copied in under the names the host
// looks for.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/LibraryDiscovery.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/files/DynamicLibrary.h"
#include "platform/files/Profile.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"

namespace svtest {

namespace fs = std::filesystem;

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("sv_host_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        install_ = root_ / "install";
        fs::create_directories(install_);
        fs::create_directories(root_ / "config");
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        sv::Program().installPath = install_.string();
        sv::Program().settingsFile = (install_ / "sonovis.ini").string();
        sv::ClearMessageBoxLog();
    }
    void TearDown() override {
        DrainMessages();
        fs::remove_all(root_);
    }

    // Copies a fixture plug-in (built next to the tests) in as SV_IMG<number>.so.
    void InstallFixture(const std::string& fixture, int number) {
        fs::copy_file(fs::path(SV_FIXTURE_DIR) / (fixture + ".so"),
                      install_ / sv::ImageLibraryFileName(number),
                      fs::copy_options::overwrite_existing);
    }
    void InstallRealPlugins() {
        for (int number : {1, 2}) {
            fs::copy_file(fs::path(SV_BINARY_DIR) / sv::ImageLibraryFileName(number),
                          install_ / sv::ImageLibraryFileName(number),
                          fs::copy_options::overwrite_existing);
        }
    }

    // The real plug-ins, in the folder the user's settings file names as the program's: where
    // a render started from the command line finds them.
    void InstallRealPluginsForCommandLine() {
        InstallRealPlugins();
        fs::create_directories(root_ / "config" / "sonovis");
        sv::WriteProfileString((root_ / "config" / "sonovis" / "sonovis.ini").string(), "SonoVis",
                               "InstallPath", install_.string());
    }
    // The demo song, copied into the install folder; returns its path.
    std::string InstallDemoSong() {
        const fs::path song = install_ / "FUNK.MID";
        fs::copy_file(fs::path(SV_BINARY_DIR) / "FUNK.MID", song);
        return song.string();
    }

    // Every message waiting in the queue, taken out.
    std::vector<sv::Message> DrainMessages() {
        std::vector<sv::Message> messages;
        sv::Message message;
        while (sv::PeekMessage(&message)) {
            messages.push_back(message);
            if (message.id == sv::WM_QUIT) {
                break;
            }
        }
        return messages;
    }
    static bool Contains(const std::vector<sv::Message>& messages, uint32_t id) {
        for (const sv::Message& m : messages) {
            if (m.id == id) {
                return true;
            }
        }
        return false;
    }

    fs::path root_;
    fs::path install_;
};

}  // namespace svtest
