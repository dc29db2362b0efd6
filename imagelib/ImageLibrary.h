// Library-wide state of an image plug-in: the install directory, the files named in it, and
// the size of the drawing area the bound generator draws on.
//
// This framework is an object library compiled into each plug-in, and everything in it is
// hidden, so SV_IMG1.so and SV_IMG2.so each keep their own copy of this state. All functions
// run on the host's user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace sv {

// The install directory: "InstallPath" of section "SonoVis" in the settings directory's
// "sonovis.ini" (default DefaultInstallPath()), the value the program itself reads at
// start-up. It is read once, when the plug-in is loaded (a static initialiser of the plug-in
// runs ReadImageInstallPath), and never cut: a shortened path names another directory.
const std::string& ImageInstallPath();
// Reads the install path again. The plug-in's load does this; tests that link the framework
// into their own executable call it after pointing the settings directory at a fixture.
void ReadImageInstallPath();

// The install path, a '/' and `fileName`: "image.ini" and "SONOVIS.HLP" are named this way.
// An empty file name gives the empty text.
std::string ImageIniPath(const std::string& fileName);
// Another file in place of the install directory's "image.ini" (the offline render's private
// copy); empty goes back to it.
void UseImageSettingsFile(const std::string& path);

// The size of the drawing area in pixels, set by every generator's DisplaySize (0 x 0 until
// the first one). Only one generator of a library is bound at a time, so they share it.
struct DrawingArea {
    int16_t width = 0;
    int16_t height = 0;
};
DrawingArea& Area();

// Entry points receive device contexts as signed 16-bit words; handles are unsigned.
inline DcHandle ToDc(int16_t dc) {
    return static_cast<DcHandle>(static_cast<uint16_t>(dc));
}

}  // namespace sv
