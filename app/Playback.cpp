#include "app/Playback.h"
#include "app/SettingsTable.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/ConfigurationDialog.h"
#include "app/ControlBar.h"
#include "app/GeneratorProxy.h"
#include "app/Keystrokes.h"
#include "app/LiveInput.h"
#include "app/MainWindow.h"
#include "app/PerSongSettings.h"
#include "app/Program.h"
#include "app/Random.h"
#include "platform/midi/MidiOut.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace sv {
namespace {

constexpr uint32_t kEndOfSongKind = 0x10;

void KillReplayTimer(AppState& state) {
    if (state.replayTimer != 0) {
        KillTimer(state.hwnd, state.replayTimer);
        state.replayTimer = 0;
    }
}

uint32_t DefaultEventLimit() {
    return static_cast<uint32_t>(std::atoi(SettingInfo(Setting::MaxEvents).defaultValue));
}

// The limit the player was given (its own default until ApplyEventLimitSetting runs).
uint32_t eventLimit = DefaultEventLimit();

// What the user is told when the current song cannot be opened: the failure's text, then what
// the user needs to act on it (the song, or why the built-in synthesizer could not be opened);
// empty for a result that is no failure. A file refused for its size is named with its count,
// as "not a standard MIDI file" would send the user looking for a fault it does not have.
std::string OpenFailureMessage(int16_t result, const AppState& state) {
    const std::string& song = state.songs[state.currentSong];
    switch (result) {
        case -1: {
            const std::string problem = SynthesizerProblem();
            return "Cannot open selected MIDI port." + (problem.empty() ? "" : "\n" + problem);
        }
        case -2:
            return "Cannot open selected MIDI file.\n" + song;
        case -3:
            if (const uint32_t count = MP_LASTEVENTCOUNT(); count > eventLimit) {
                return song + " has too many events to play (" + std::to_string(count) +
                       "; the limit is " + std::to_string(eventLimit) + ").";
            }
            return "Selected file is not a standard MIDI file.\n" + song;
        default:
            return "";
    }
}

void MixColours(AppState& state, uint32_t message) {
    if (message != 0) {
        ++state.mixCounter;
    }
    if (state.mixCounter == state.mixThreshold) {
        state.proxy->AssignColors(0);
        InvalidateWindow(state.hwnd, true);
        state.mixCounter = 0;
        state.mixThreshold = static_cast<int16_t>(100 + RandomBelow(50));
    }
}

void StartNextSong(AppState& state) {
    InvalidateWindow(state.hwnd, true);
    ++state.currentSong;
    if (state.currentSong == state.songCount) {
        state.currentSong = 0;
    }
    if (state.randomGenerator) {
        for (int i = 0; i < 10; ++i) {
            NextRandom();
        }
        state.currentGenerator = RandomBelow(state.generatorCount);
        WriteIntSetting(Setting::Generator, state.currentGenerator);
    }
    StartCurrentSong(state);
}

// The show of live input alone: a device and a generator, no song; nothing ends, so nothing
// comes after it.
void StartLiveShow(AppState& state) {
    // Nothing is recorded or replayed: keystroke files belong to songs.
    state.recording = 0;
    state.replaying = 0;
    if (MP_OPENLIVE(state.hwnd, static_cast<uint16_t>(state.port)) == 0) {
        state.playing = 1;
        state.selectedChannels = kAllChannels;
        ParkCursor();
        return;
    }
    const std::string problem = SynthesizerProblem();
    state.playing = 0;
    DialogMessageBox(state.hwnd,
                     "Cannot open selected MIDI port." + (problem.empty() ? "" : "\n" + problem),
                     "Error", MB_OK);
    PostMessage(state.hwnd, UM_CONFIGURE, 0, 0);
}

// The next message to draw: a live input's first (a player at the keyboard is waiting for
// it), then the song's. Input messages that draw nothing (controllers, masked channels) are
// played on the way.
uint32_t NextPlayedMessage() {
    while (const uint32_t input = TakeLiveInput()) {
        if (const uint32_t drawn = MP_INPUTMSG(input)) {
            return drawn;
        }
    }
    return MP_GETMIDIMSG();
}

}  // namespace

void OpenConfiguration(AppState& state) {
    if (Program().liveRequested) {
        // --live: the show starts at once with the stored choices.
        Program().liveRequested = false;
        ApplyStoredConfiguration(state);
        state.liveOnly = true;
        if (state.controlBarVisible) {
            ShowControlBar();
            RepaintControlBar();
        }
        StartCurrentSong(state);
        return;
    }
    if (state.controlBarVisible) {
        HideControlBar();
    }
    KillReplayTimer(state);
    state.replaying = 0;
    if (RunConfigurationDialog(state) <= 0) {
        PostMessage(state.hwnd, WM_CLOSE, 0, 0);
        return;
    }
    if (state.controlBarVisible) {
        ShowControlBar();
        RepaintControlBar();
    }
    // A live show has no song to keep settings for.
    if (state.savePerSong == 1 && !state.liveOnly) {
        SavePerSongSettings(state);
    }
    if (!state.playing || state.restartRequested) {
        StartCurrentSong(state);
        return;
    }
    ParkCursor();
    MP_START();  // does nothing in a live show
}

void StartCurrentSong(AppState& state) {
    if (state.songStarted) {
        state.songStarted();
    }
    SetChannelLabels(state.liveOnly ? std::string() : state.songs[state.currentSong]);
    SetHighlight(kAllChannels);
    if (state.controlBarVisible) {
        HideControlBar();
        ShowControlBar();
        RepaintControlBar();
    }
    KillReplayTimer(state);
    if (!state.liveOnly) {
        LoadPerSongSettings(state);
    }
    if (!RebindGenerator(state)) {
        return;
    }
    if (state.liveOnly) {
        StartLiveShow(state);
        return;
    }
    const int16_t result = MP_OPEN(state.hwnd, static_cast<uint16_t>(state.port),
                                   state.songs[state.currentSong].c_str());
    if (result == 0) {
        BeginKeystrokes(state);
        state.playing = 1;
        state.selectedChannels = kAllChannels;
        ParkCursor();
        MP_START();
        return;
    }
    const std::string message = OpenFailureMessage(result, state);
    state.playing = 0;
    state.currentSong = 0;
    if (!message.empty()) {
        DialogMessageBox(state.hwnd, message, "Error", MB_OK);
    }
    PostMessage(state.hwnd, UM_CONFIGURE, 0, 0);
}

bool RebindGenerator(AppState& state) {
    DestroyGeneratorProxy(state.proxy);
    state.proxy = CreateGeneratorProxy(state);
    if (state.proxy != nullptr) {
        return true;
    }
    if (state.playing) {
        MP_CLOSE();
    }
    state.playing = 0;
    PostMessage(state.hwnd, WM_CLOSE, 0, 0);
    return false;
}

void ApplyEventLimitSetting() {
    const int value = ReadIntSetting(Setting::MaxEvents);
    if (value < 1) {
        eventLimit = DefaultEventLimit();
        std::cerr << "sonovis: the setting " << SettingKey(Setting::MaxEvents) << " is " << value
                  << ", but a song needs at least one event; using " << eventLimit << "\n";
    } else {
        eventLimit = static_cast<uint32_t>(value);
    }
    MP_SETMAXEVENTS(eventLimit);
}

bool IdleStep(AppState& state, bool idleDue) {
    if (!state.playing) {
        // No device to play it on and no generator to draw it: what was played meanwhile is
        // dropped, so that it does not sound late when a show starts.
        while (TakeLiveInput() != 0) {
        }
        return false;
    }
    const uint32_t message = NextPlayedMessage();
    if (message == 0 && !idleDue) {
        return false;
    }
    if (state.mixMode) {
        MixColours(state, message);
    }
    DcHandle dc = GetDC(state.hwnd);
    state.proxy->Dispatch(dc, message);
    ReleaseDC(state.hwnd, dc);
    if ((message & 0xF0) == kEndOfSongKind && !state.liveOnly) {
        StartNextSong(state);
    }
    return message != 0;
}

}  // namespace sv
