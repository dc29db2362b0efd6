// The program's state record: one instance, created when the main window is created and
// released when it closes. Field order and start values follow the program's design; widths
// are fixed where the behaviour depends on them (16-bit flags and counters, the unsigned
// channel masks).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Types.h"

namespace sv {

class GeneratorProxy;

// The program's one private message: opens the configuration dialog. Always posted.
inline constexpr uint32_t UM_CONFIGURE = WM_USER + 101;

inline constexpr int kMaxSongs = 50;
inline constexpr int kCatalogueSlots = 50;  // 49 generators and the terminating empty name
inline constexpr int kMaxGenerators = kCatalogueSlots - 1;
inline constexpr int kLibrarySlots = 10;
inline constexpr int kMaxKeystrokes = 500;
inline constexpr uint16_t kAllChannels = 0xFFFF;

// One recorded keyboard command of a per-song keystroke file.
struct KeystrokeRecord {
    uint32_t delay = 0;      // milliseconds since the previous record (or the song's start)
    uint16_t message = 0;    // WM_KEYDOWN or WM_CHAR
    uint16_t code = 0;       // virtual-key code or character
    uint16_t modifiers = 0;  // bit 0 Shift, bit 1 Ctrl, bit 2 Space, bit 3 Tab
};

struct AppState {
    WindowHandle hwnd = 0;
    int16_t windowRight = 0;
    int16_t windowBottom = 0;
    int16_t windowLeft = 0;
    int16_t windowTop = 0;

    // The configuration block, edited in place by the configuration dialog.
    int16_t port = 0;  // MIDI output device for MP_OPEN; -1 = the mapper
    std::array<std::string, kMaxSongs> songs;
    int16_t songCount = 0;
    std::array<const char*, kCatalogueSlots> generatorNames{};
    int16_t catalogueSize = 0;
    int16_t currentGenerator = 0;
    int16_t restartRequested = 0;
    int16_t savePerSong = 0;
    int16_t currentSong = 0;
    int16_t controlBarVisible = 0;
    uint16_t channelMask = 0;

    std::array<LibraryHandle, kLibrarySlots> libraries{};
    std::array<int16_t, kCatalogueSlots> generatorIndex{};
    std::array<int16_t, kCatalogueSlots> generatorLibrary{};
    GeneratorProxy* proxy = nullptr;
    int16_t generatorCount = 0;
    int16_t playing = 0;
    uint16_t selectedChannels = kAllChannels;
    int16_t mixMode = 0;
    int16_t mixCounter = 0;
    int16_t mixThreshold = 0;
    int16_t randomGenerator = 1;
    // A generator chosen outside the settings (the render's --generator), kept over a song's
    // own settings file; -1 = none.
    int16_t chosenGenerator = -1;

    std::array<KeystrokeRecord, kMaxKeystrokes> keystrokes{};
    int16_t recording = 0;
    int16_t replaying = 0;
    int16_t keystrokeCount = 0;
    int16_t replayIndex = 0;
    uint32_t lastKeystrokeTime = 0;
    uint16_t replayTimer = 0;

    // The offline render: commands that write or delete the user's files act in memory only,
    // and those that have no meaning without a screen (quit, minimise, window size and
    // position) are ignored.
    bool offline = false;
    // The show plays live input without a song ("Live Input Only", --live): the player holds
    // a device and no song, nothing ends, and commands that move or change the song do
    // nothing.
    bool liveOnly = false;
    // The keystroke file to replay instead of the song's own (the render's --keys): unset =
    // the song's own file, an empty path = replay nothing.
    std::optional<std::string> keystrokeFile;

    // Called as StartCurrentSong begins, also for a song that then fails to open (the offline
    // render stops when the next song starts). Empty: nobody listens.
    std::function<void()> songStarted;
};

}  // namespace sv
