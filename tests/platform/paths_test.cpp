// Where the program's directories are: from the XDG variables and HOME, and never from an
// unset or relative one.
#include "platform/files/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/files/Profile.h"

namespace {

namespace fs = std::filesystem;

// These are the variables each case controls. Environment saves and resets all four, so a value
// set in the runner's shell cannot leak into a case that leaves it out.
const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

// Sets the variables of one case (unset when not given) and puts the old values back.
class Environment {
  public:
    // For each name it first records the old value, or nullopt when unset, so that unset and empty
    // can be told apart later. It then sets the name from `values` or unsets it. Any other names
    // in `values` are ignored.
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const char* name : kVariables) {
            const char* old = std::getenv(name);
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            auto value = values.find(name);
            if (value != values.end()) {
                ::setenv(name, value->second.c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // Puts back each saved value and unsets the names that had none. It runs at the end of each
    // loop iteration, so no case sees the settings of the one before.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Each case sets only its own variables. An expected empty string means the function gave no
// directory at all. Every case also checks that a bare "sonovis.ini" resolves inside the settings
// directory.
TEST(PathsTest, UserDirectoriesComeOnlyFromAbsolutePaths) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* settings;
        const char* install;
        const char* cache;
    };
    // In "relative xdg falls back to home", "c" is relative and "" is empty, so both are passed
    // over and HOME supplies the paths. In "xdg without home", the cache has neither an XDG value
    // nor HOME, so it alone comes back empty.
    const Case cases[] = {
        {"home",
         {{"HOME", "/home/u"}},
         "/home/u/.config/sonovis",
         "/home/u/.local/share/sonovis",
         "/home/u/.cache/sonovis"},
        {"xdg",
         {{"HOME", "/home/u"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CACHE_HOME", "/k"}},
         "/c/sonovis",
         "/d/sonovis",
         "/k/sonovis"},
        {"relative xdg falls back to home",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "c"}, {"XDG_DATA_HOME", ""}},
         "/home/u/.config/sonovis",
         "/home/u/.local/share/sonovis",
         "/home/u/.cache/sonovis"},
        {"xdg without home",
         {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}},
         "/c/sonovis",
         "/d/sonovis",
         ""},
        {"no home", {}, "", "", ""},
        {"empty home", {{"HOME", ""}}, "", "", ""},
        {"relative home", {{"HOME", "home/u"}}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment(c.environment);
        EXPECT_EQ(sv::SettingsDirectory(), c.settings);
        EXPECT_EQ(sv::DefaultInstallPath(), c.install);
        EXPECT_EQ(sv::CacheDirectory(), c.cache);
        // When the settings directory is empty, the bare name must resolve to empty too, not to a
        // path in the working directory.
        const std::string bare = std::string(c.settings).empty()
                                     ? std::string()
                                     : std::string(c.settings) + "/sonovis.ini";
        EXPECT_EQ(sv::ResolveSettingsPath("sonovis.ini"), bare);
    }
}

// With all four variables unset, the read must give its default and the write must fail. The
// working directory is a fresh folder, so any relative file a fallback created would appear there.
TEST(PathsTest, WithoutAHomeNothingIsReadOrCreatedAtTheTop) {
    const fs::path work = fs::temp_directory_path() / ("sv_paths_" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path old = fs::current_path();
    fs::current_path(work);  // a relative directory would land here
    {
        Environment environment({});
        EXPECT_EQ(sv::ReadProfileString("sonovis.ini", "SonoVis", "InstallPath", "dflt"), "dflt");
        EXPECT_FALSE(sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", "/opt/sv"));
    }
    // The old directory is restored before the check, so the folder is not removed while it is
    // still the current directory.
    fs::current_path(old);
    EXPECT_TRUE(fs::is_empty(work));
    fs::remove_all(work);
}

TEST(PathsTest, UserDirectoriesAreCreatedPrivate) {
    const fs::path root = fs::temp_directory_path() / ("sv_mkdir_" + std::to_string(::getpid()));
    // A leftover from an earlier run with the same pid is cleared, so "a" cannot already exist
    // with other permissions.
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path deep = root / "a" / "b" / "c";
    ASSERT_TRUE(sv::MakeUserDirectory(deep.string()));
    for (const fs::path& created : {root / "a", root / "a" / "b", deep}) {
        struct stat info {};
        ASSERT_EQ(::stat(created.c_str(), &info), 0);
        // Masking with 0777 keeps only the permission bits. 0700 means owner rwx only, whatever
        // the umask.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
    }
    EXPECT_TRUE(sv::MakeUserDirectory(deep.string()));  // already there
    EXPECT_FALSE(sv::MakeUserDirectory("relative/dir"));
    std::ofstream(root / "file") << "x";
    // "file" is a regular file, so no directory can be made under it.
    EXPECT_FALSE(sv::MakeUserDirectory((root / "file" / "below").string()));
    fs::remove_all(root);
}

}  // namespace
