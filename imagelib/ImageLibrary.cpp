#include "imagelib/ImageLibrary.h"

#include "platform/files/Paths.h"
#include "platform/files/Profile.h"

namespace sv {

namespace {

std::string& InstallPathStorage() {
    static std::string path;
    return path;
}

// Loading the plug-in reads the install path, as the program does at start-up; dlopen runs
// this initialiser before the host can call any export.
[[maybe_unused]] const bool installPathReadAtLoad = (ReadImageInstallPath(), true);

}  // namespace

const std::string& ImageInstallPath() {
    return InstallPathStorage();
}

void ReadImageInstallPath() {
    InstallPathStorage() = ReadProfileString("sonovis.ini", "SonoVis", "InstallPath",
                                             DefaultInstallPath(), std::string::npos);
}

std::string& SettingsFileStorage() {
    static std::string path;
    return path;
}

void UseImageSettingsFile(const std::string& path) {
    SettingsFileStorage() = path;
}

std::string ImageIniPath(const std::string& fileName) {
    if (fileName.empty()) {
        return {};
    }
    if (fileName == "image.ini" && !SettingsFileStorage().empty()) {
        return SettingsFileStorage();
    }
    return ImageInstallPath() + "/" + fileName;
}

DrawingArea& Area() {
    static DrawingArea area;
    return area;
}

}  // namespace sv
