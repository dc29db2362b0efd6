#include "app/Playback.h"
#include "app/SettingsTable.h"

#include "app/ConfigurationDialog.h"
#include "app/ControlBar.h"
#include "app/GeneratorProxy.h"
#include "app/Keystrokes.h"
#include "app/MainWindow.h"
#include "app/PerSongSettings.h"
#include "app/Program.h"
#include "app/Random.h"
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

const char* OpenFailureText(int16_t result) {
    switch (result) {
        case -1:
            return "Cannot open selected MIDI port.";
        case -2:
            return "Cannot open selected MIDI file.";
        case -3:
            return "Selected file is not a standard MIDI file.";
        default:
            return nullptr;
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

}  // namespace

void OpenConfiguration(AppState& state) {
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
    if (state.savePerSong == 1) {
        SavePerSongSettings(state);
    }
    if (!state.playing || state.restartRequested) {
        StartCurrentSong(state);
        return;
    }
    ParkCursor();
    MP_START();
}

void StartCurrentSong(AppState& state) {
    if (state.songStarted) {
        state.songStarted();
    }
    SetChannelLabels(state.songs[state.currentSong]);
    SetHighlight(kAllChannels);
    if (state.controlBarVisible) {
        HideControlBar();
        ShowControlBar();
        RepaintControlBar();
    }
    KillReplayTimer(state);
    LoadPerSongSettings(state);
    DestroyGeneratorProxy(state.proxy);
    state.proxy = CreateGeneratorProxy(state);
    if (state.proxy == nullptr) {
        if (state.playing) {
            MP_CLOSE();
        }
        state.playing = 0;
        PostMessage(state.hwnd, WM_CLOSE, 0, 0);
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
    state.playing = 0;
    state.currentSong = 0;
    if (const char* text = OpenFailureText(result)) {
        DialogMessageBox(state.hwnd, text, "Error", MB_OK);
    }
    PostMessage(state.hwnd, UM_CONFIGURE, 0, 0);
}

bool IdleStep(AppState& state, bool idleDue) {
    if (!state.playing) {
        return false;
    }
    const uint32_t message = MP_GETMIDIMSG();
    if (message == 0 && !idleDue) {
        return false;
    }
    if (state.mixMode) {
        MixColours(state, message);
    }
    DcHandle dc = GetDC(state.hwnd);
    state.proxy->Dispatch(dc, message);
    ReleaseDC(state.hwnd, dc);
    if ((message & 0xF0) == kEndOfSongKind) {
        StartNextSong(state);
    }
    return message != 0;
}

}  // namespace sv
