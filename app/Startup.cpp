/*
 * Runs the whole program. It takes the one-copy lock, registers the window class, reads the
 * install path and settings, starts the GUI and shows the main window. It then runs the main loop
 * until Program().running leaves 1 and tears everything down in the same function; each early
 * return comes before the later setup steps, so nothing they start needs undoing.
 */
#include "app/Startup.h"
#include "app/SettingsTable.h"

#include <iostream>

#include "app/CloseOnSignal.h"
#include "app/LiveInput.h"
#include "app/MainWindow.h"
#include "app/Playback.h"
#include "app/Program.h"
#include "app/SingleInstance.h"
#include "platform/midi/MidiOut.h"
#include "platform/qt/Gui.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace sv {
namespace {}  // namespace

int RunProgram(int& argc, char** argv, const std::string& songPath) {
    // Held as a local for the whole run, up to the return.
    SingleInstanceLock lock;
    if (lock.Result() == SingleInstanceLock::Outcome::Failed) {
        std::cerr << "sonovis: " << lock.Problem() << "\n";
        return 1;
    }
    if (!lock.Acquired()) {
        return 0;  // another copy runs: nothing visible happens
    }
    CloseOnSignal closeOnSignal;
    if (!RegisterWindowClass(kProgramTitle, MainWindowProc)) {
        return 0;
    }
    ReadInstallPath();
    Program().commandLineSong = songPath;  // written once the install directory is known
    SetSynthesizerSoundfont(ReadTextSetting(Setting::SoundFont));
    SetSynthesizerAudioDriver(ReadTextSetting(Setting::AudioDriver));
    ApplyEventLimitSetting();
    if (!StartGui(argc, argv)) {
        std::cerr << "sonovis: cannot open the display\n";
        return 1;
    }
    SetApplicationIcon(InstallFilePath("sonovis.png"));
    WindowHandle window = CreateAppWindow(kProgramTitle, kProgramTitle);
    if (window == 0) {
        StopGui();
        return 0;
    }
    ShowWindow(window, SW_SHOWNORMAL);

    MainLoopOptions options;
    options.idleRate = ReadIntSetting(Setting::IdleRate);
    options.running = [] { return Program().running == 1; };
    options.step = [](bool idleDue) {
        AppState* state = Program().appState;
        // With no app state yet, the step reports false.
        return state != nullptr && IdleStep(*state, idleDue);
    };
    // Played notes wake the loop at once, whatever the idle rate; so do notes from the inputs.
    MP_SETWAKEUP(&WakeMainLoop);
    OpenLiveInputs(Program().midiInPath, &WakeMainLoop);
    int exitCode = RunMainLoop(options);
    // After the loop, the window closes first, then the inputs and the wake-up hook that could
    // wake the loop are removed, and the GUI stops last.
    FinishClosing(window);
    CloseLiveInputs();
    MP_SETWAKEUP(nullptr);
    StopGui();
    return exitCode;
}

}  // namespace sv
