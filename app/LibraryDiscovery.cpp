/*
 * Loads the image plug-in libraries from the install directory at start-up and lists each one's
 * generators in AppState's catalogue, then fits the window to the screen and hands over to
 * configuration. Catalogue entry k holds a generator's name, its 1-based number inside its
 * library, and the library's slot. The library handles stay in state.libraries, where the two
 * setters later look up optional entry points in each loaded plug-in. A failure is shown in a
 * message box and answered by posting WM_CLOSE, not by a return code to the window.
 */
#include "app/LibraryDiscovery.h"

#include "app/ControlBar.h"
#include "app/InstallPathDialog.h"
#include "app/PixelScale.h"
#include "app/Program.h"
#include "platform/files/DynamicLibrary.h"
#include "platform/files/Paths.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"

namespace sv {
namespace {

using ImageNumberFunction = int16_t (*)();
using ImageDescriptionFunction = const char* (*)(int16_t);
using ImageSetSeedFunction = void (*)(uint32_t, int16_t);
using ImageSetSettingsFileFunction = void (*)(const char*);

// Slots 0 and 1, read from the files SV_IMG1.so and SV_IMG2.so.
constexpr int kLibrariesLookedFor = 2;

// E.g. "/a/b/settings.ini" gives "/a/b"; a path without a slash gives the empty string.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void Fail(WindowHandle window, const std::string& text, const std::string& caption) {
    DialogMessageBox(window, text, caption, MB_OK);
    PostMessage(window, WM_CLOSE, 0, 0);
}

// Asks for the install directory until it exists; false when the user gives up. A recorded
// path that is not absolute left settingsFile empty, which counts as missing.
bool EnsureInstallDirectory(WindowHandle window) {
    // The loop relies on ReadInstallPath changing settingsFile after each accepted dialog.
    while (!DirectoryExists(DirectoryOf(Program().settingsFile))) {
        // Anything but OK (Cancel, or no dialog at all on a machine without a display) gives up.
        if (RunInstallPathDialog(window) <= 0) {
            PostMessage(window, WM_CLOSE, 0, 0);
            return false;
        }
        ReadInstallPath();
    }
    return true;
}

// Loads plug-in slot d and appends its generators; false (after reporting) on a failure.
bool CatalogueLibrary(AppState& state, WindowHandle window, int slot) {
    // An absent file is no error: that slot simply adds no generators.
    const std::string path = InstallFilePath(ImageLibraryFileName(slot + 1));
    if (!FileExists(path)) {
        return true;
    }
    LibraryHandle library = LoadLibraryFile(path);
    if (library == 0) {
        Fail(window, "Error opening image DLL...", path);
        return false;
    }
    // Stored before the entry points are checked, so a library missing one is still in
    // state.libraries for Shutdown to unload.
    state.libraries[slot] = library;
    auto number = reinterpret_cast<ImageNumberFunction>(FindExport(library, "Image_Number"));
    if (number == nullptr) {
        Fail(window, "Image_Number() function not found in Image DLL.", "Error");
        return false;
    }
    auto description =
        reinterpret_cast<ImageDescriptionFunction>(FindExport(library, "Image_Description"));
    if (description == nullptr) {
        Fail(window, "Image_Description() function not found in Image DLL.", "Error");
        return false;
    }
    const int16_t count = number();
    // E.g. a first library with 3 generators fills entries 0 to 2 with numbers 1 to 3; the second
    // library's first generator goes to entry 3 with number 1. Names beyond kMaxGenerators are not
    // taken.
    for (int16_t i = 1; i <= count && state.generatorCount < kMaxGenerators; ++i) {
        const char* name = description(i);
        const int k = state.generatorCount;
        // A null description becomes an empty name, never a null pointer in the catalogue.
        state.generatorNames[k] = name != nullptr ? name : "";
        state.generatorIndex[k] = i;
        state.generatorLibrary[k] = static_cast<int16_t>(slot);
        ++state.generatorCount;
    }
    state.generatorNames[state.generatorCount] = "";
    return true;
}

}  // namespace

std::string ImageLibraryFileName(int number) {
    return "SV_IMG" + std::to_string(number) + ".so";
}

void DiscoverImageLibraries(AppState& state, WindowHandle window) {
    state.hwnd = window;
    state.generatorNames[0] = "";
    if (!EnsureInstallDirectory(window)) {
        return;
    }
    // Only now: before, the install directory may have been one that no longer exists.
    RecordCommandLineSong();
    // The first slot that fails stops discovery; its failure has already posted WM_CLOSE.
    for (int slot = 0; slot < kLibrariesLookedFor; ++slot) {
        if (!CatalogueLibrary(state, window, slot)) {
            return;
        }
    }
    // Files that are present but export no generators end here just as no files at all do.
    if (state.generatorCount == 0) {
        Fail(window, "No Image Generator DLL's installed.  Cannot run SONOVIS.", "Error");
        return;
    }
    state.catalogueSize = state.generatorCount;
    state.windowRight = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
    state.windowBottom = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
    ApplyPixelScale(window, state.windowRight, state.windowBottom);
    MoveWindow(window, 0, 0, state.windowRight, state.windowBottom, true);
    if (IsWindow(window)) {
        CreateControlBar(window);
    }
    // Posted rather than called, so configuration runs from the message loop after WM_CREATE has
    // returned.
    PostMessage(window, UM_CONFIGURE, 0, 0);
}

bool UseImageSettingsFile(const AppState& state, const std::string& path, std::string* lacking) {
    bool all = true;
    for (int slot = 0; slot < kLibrariesLookedFor; ++slot) {
        const LibraryHandle library = state.libraries[slot];
        if (library == 0) {
            continue;
        }
        auto use = reinterpret_cast<ImageSetSettingsFileFunction>(
            FindExport(library, "Image_SetSettingsFile"));
        if (use != nullptr) {
            use(path.c_str());
        } else if (all) {
            all = false;
            *lacking = InstallFilePath(ImageLibraryFileName(slot + 1));
        }
    }
    return all;
}

bool FixImageSeeds(const AppState& state, uint32_t seed, std::string* lacking) {
    bool all = true;
    for (int slot = 0; slot < kLibrariesLookedFor; ++slot) {
        const LibraryHandle library = state.libraries[slot];
        if (library == 0) {
            continue;
        }
        auto setSeed = reinterpret_cast<ImageSetSeedFunction>(FindExport(library, "Image_SetSeed"));
        if (setSeed != nullptr) {
            setSeed(seed, 1);
        } else if (all) {
            all = false;
            *lacking = InstallFilePath(ImageLibraryFileName(slot + 1));
        }
    }
    return all;
}

}  // namespace sv
