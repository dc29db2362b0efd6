#include "platform/files/Paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace sv {
namespace {

// An XDG base directory: the variable when it holds an absolute path, else $HOME/<fallback>
// when HOME is absolute, else the empty text. An unset HOME must not turn into "/": the
// program would read and create its files at the top of the file system.
std::string XdgDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::string(home) + "/" + fallback;
}

std::string ProgramDirectoryIn(const std::string& base) {
    return base.empty() ? std::string() : base + "/sonovis";
}

}  // namespace

std::string SettingsDirectory() {
    return ProgramDirectoryIn(XdgDirectory("XDG_CONFIG_HOME", ".config"));
}

std::string DefaultInstallPath() {
    return ProgramDirectoryIn(XdgDirectory("XDG_DATA_HOME", ".local/share"));
}

std::string CacheDirectory() {
    return ProgramDirectoryIn(XdgDirectory("XDG_CACHE_HOME", ".cache"));
}

std::string ResolveSettingsPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return name;
    }
    const std::string directory = SettingsDirectory();
    return directory.empty() ? std::string() : directory + "/" + name;
}

bool IsAbsolutePath(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeUserDirectory(const std::string& path) {
    if (!IsAbsolutePath(path)) {
        errno = EINVAL;
        return false;
    }
    if (DirectoryExists(path)) {
        return true;
    }
    const size_t slash = path.find_last_of('/');
    if (slash > 0 && !MakeUserDirectory(path.substr(0, slash))) {
        return false;
    }
    return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && DirectoryExists(path);
}

}  // namespace sv
