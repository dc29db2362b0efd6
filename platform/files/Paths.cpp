#include "platform/files/Paths.h"

#include <sys/stat.h>

#include <cstdlib>

namespace sv {
namespace {

// An XDG base directory: the variable when it holds an absolute path, else $HOME/<fallback>.
std::string XdgDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/" + fallback;
}

}  // namespace

std::string SettingsDirectory() {
    return XdgDirectory("XDG_CONFIG_HOME", ".config") + "/sonovis";
}

std::string DefaultInstallPath() {
    return XdgDirectory("XDG_DATA_HOME", ".local/share") + "/sonovis";
}

std::string ResolveSettingsPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    return SettingsDirectory() + "/" + name;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace sv
