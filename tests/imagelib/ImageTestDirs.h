// A temporary settings directory and install directory for image plug-in tests: the
// settings directory's "sonovis.ini" is absent, so the install path is the default one under
// XDG_DATA_HOME, where image.ini lives.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/Profile.h"

namespace svtest {

namespace fs = std::filesystem;

class ImageTestDirs {
  public:
    // The directory name comes from the current test, or "environment" when no test is running.
    ImageTestDirs() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info != nullptr
                               ? std::string(info->test_suite_name()) + "_" + info->name()
                               : "environment";
        // Slashes, which parameterised gtest names contain, would otherwise create nested
        // directories.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        // The process id keeps parallel test runs apart, and remove_all clears anything left by an
        // earlier run with the same name.
        root_ = fs::temp_directory_path() / ("sv_image_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(root_);
        fs::create_directories(root_ / "config");
        install_ = root_ / "data" / "sonovis";
        fs::create_directories(install_);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    }
    // Removes the whole tree; the XDG variables are left pointing at the deleted directories.
    ~ImageTestDirs() { fs::remove_all(root_); }
    ImageTestDirs(const ImageTestDirs&) = delete;
    ImageTestDirs& operator=(const ImageTestDirs&) = delete;

    const fs::path& Install() const { return install_; }
    std::string IniPath() const { return (install_ / "image.ini").string(); }

    void Write(const std::string& section, const std::string& key, const std::string& value) {
        // A failed ASSERT_TRUE in this void helper returns from Write only; the calling test goes
        // on.
        ASSERT_TRUE(sv::WriteProfileString(IniPath(), section, key, value));
    }
    std::string Read(const std::string& section, const std::string& key) const {
        // The marker tells an absent key apart from an empty value.
        return sv::ReadProfileString(IniPath(), section, key, "<missing>");
    }

  private:
    fs::path root_;
    fs::path install_;
};

}  // namespace svtest
