#include "app/OfflineRender.h"
#include "app/SettingsTable.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/CloseOnSignal.h"
#include "app/FrameWriter.h"
#include "app/Keystrokes.h"
#include "app/LibraryDiscovery.h"
#include "app/MainWindow.h"
#include "app/PixelScale.h"
#include "app/Playback.h"
#include "app/Program.h"
#include "app/Random.h"
#include "app/RenderOutput.h"
#include "app/RenderPicture.h"
#include "app/RenderProgress.h"
#include "app/SongScan.h"
#include "app/SoundPump.h"
#include "app/VideoEncoder.h"
#include "platform/draw/Gdi.h"
#include "platform/midi/MidiOut.h"
#include "platform/time/PacingScheduler.h"
#include "platform/time/Timer.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace sv {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// The exit status after Ctrl+C, as shells report a program ended by SIGINT.
constexpr int kExitInterrupted = 130;
// How long the synthesizer's release may ring on after the song's end.
constexpr double kLongestTailSeconds = 2.0;
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The catalogue position named by --generator: the dialog's number (1-based) or a name.
std::optional<int16_t> ResolveGenerator(const AppState& state, const std::string& choice) {
    if (auto number = ParseOptionNumber(choice)) {
        int n = static_cast<int>(*number);
        if (n == *number && n >= 1 && n <= state.generatorCount) {
            return static_cast<int16_t>(n - 1);
        }
        return std::nullopt;
    }
    for (int16_t k = 0; k < state.generatorCount; ++k) {
        if (Lower(state.generatorNames[k]) == Lower(choice)) {
            return k;
        }
    }
    return std::nullopt;
}

// What the render loop learns from the window messages it handles.
struct PumpResult {
    bool closeRequested = false;
    bool configureRequested = false;
};

// Delivers waiting window messages (paints, erases) the way the main loop does; the requests
// for the configuration dialog and for closing are noted instead (there is no dialog here).
PumpResult PumpWindowMessages() {
    PumpResult result;
    Message message;
    while (PeekMessage(&message)) {
        if (message.id == UM_CONFIGURE) {
            result.configureRequested = true;
        } else if (message.id == WM_CLOSE) {
            result.closeRequested = true;
        } else if (message.id != WM_QUIT) {
            DispatchMessage(message);
        }
    }
    return result;
}

// Plays the show at the virtual clock's instant as the main loop's passes do: window messages
// first, then every played message at once, then the animation step when `idleStep`. Returns
// what the deliveries of window messages noted.
PumpResult PlayInstant(AppState& state, PacingScheduler& pacing, bool idleStep) {
    const PacingTime now = pacing.Now();
    PumpResult pumped = PumpWindowMessages();
    // A request noted by any of the deliveries counts, not only by the last one.
    auto pumpAgain = [&pumped] {
        const PumpResult more = PumpWindowMessages();
        pumped.closeRequested |= more.closeRequested;
        pumped.configureRequested |= more.configureRequested;
    };
    while (pacing.StepTaken(now, false, IdleStep(state, false)) ==
           PacingScheduler::AfterStep::StepAgain) {
        pumpAgain();
    }
    if (idleStep) {
        pacing.StepTaken(now, true, IdleStep(state, true));
        pumpAgain();
    }
    return pumped;
}

void ReportMessageBoxes(std::ostream& err) {
    for (const ShownMessageBox& box : MessageBoxLog()) {
        err << "sonovis: " << box.caption << ": " << box.text << "\n";
    }
}

// The frames a render of the whole song writes, from the song's length to the second (the
// release tail not counted); 0 when the length is unknown.
int64_t EstimatedFrames(const RenderOptions& options) {
    ScanResult scan;
    if (Scan(options.song, scan) != 0 || scan.length <= 0) {
        return 0;
    }
    const double seconds = scan.length + 1 - options.start;
    return seconds > 0 ? static_cast<int64_t>(std::ceil(seconds * *options.fps)) : 0;
}

// A private copy of the user's colours and parameters for one render: a song's own settings
// file is applied to it, and the plug-ins write their parameters into it, so the render leaves
// the user's "image.ini" as it was. The copy goes when the render ends.
class PrivateImageSettings {
  public:
    PrivateImageSettings() {
        const char* base = std::getenv("TMPDIR");
        directory_ = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") +
                     "/sonovis-render-XXXXXX";
        if (::mkdtemp(directory_.data()) == nullptr) {
            directory_.clear();
            return;
        }
        file_ = directory_ + "/image.ini";
    }
    // Starts the copy from the user's file (none yet: the plug-ins' defaults).
    void CopyFrom(const std::string& source) {
        if (!file_.empty()) {
            std::error_code ignored;
            std::filesystem::copy_file(source, file_,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
    }
    ~PrivateImageSettings() {
        if (!directory_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        }
    }
    PrivateImageSettings(const PrivateImageSettings&) = delete;
    PrivateImageSettings& operator=(const PrivateImageSettings&) = delete;

    // Empty when no private copy could be made.
    const std::string& File() const { return file_; }

  private:
    std::string directory_;
    std::string file_;
};

// Sets up the program headless at the render's size and opens the song; returns the state, or
// nullptr after reporting why not.
AppState* StartShow(const RenderOptions& options, PrivateImageSettings& imageSettings,
                    std::ostream& err) {
    ReadInstallPath();
    imageSettings.CopyFrom(InstallFilePath("image.ini"));
    SetScreenSizeForTesting(*options.width, *options.height);
    Program().scaleOption = options.scale;
    RegisterWindowClass(kProgramTitle, MainWindowProc);
    WindowHandle window = CreateAppWindow(kProgramTitle, kProgramTitle);
    // Shown (headless) like the program's window, so it gets its paints.
    ShowWindow(window, SW_SHOWNORMAL);
    AppState* state = Program().appState;
    PumpResult pumped = PumpWindowMessages();
    if (window == 0 || state == nullptr || pumped.closeRequested || state->generatorCount == 0) {
        ReportMessageBoxes(err);
        err << "sonovis: the image plug-ins could not be loaded from " << Program().installPath
            << "\n";
        return nullptr;
    }
    std::string lacking;
    if (!FixImageSeeds(*state, options.seed, &lacking)) {
        err << "sonovis: the image plug-in " << lacking
            << " cannot fix its random seed (no Image_SetSeed), so its frames would not repeat;"
               " install the plug-ins that came with this program\n";
        return nullptr;
    }
    if (imageSettings.File().empty()) {
        err << "sonovis: cannot make a private copy of the colours in the temporary folder "
               "(set TMPDIR to a writable folder)\n";
        return nullptr;
    }
    if (!UseImageSettingsFile(*state, imageSettings.File(), &lacking)) {
        err << "sonovis: the image plug-in " << lacking
            << " cannot be given a private settings file (no Image_SetSettingsFile);"
               " install the plug-ins that came with this program\n";
        return nullptr;
    }
    Program().imageSettingsFile = imageSettings.File();
    SeedRandom(options.seed);
    int16_t generator = static_cast<int16_t>(ReadIntSetting(Setting::Generator));
    if (!options.generator.empty()) {
        auto chosen = ResolveGenerator(*state, options.generator);
        if (!chosen) {
            err << "sonovis: no generator \"" << options.generator << "\" (1.."
                << state->generatorCount << " or a name)\n";
            return nullptr;
        }
        generator = *chosen;
        // The generator asked for stays when the song ends and starts again, and over the
        // song's own settings.
        state->randomGenerator = 0;
        state->chosenGenerator = *chosen;
    }
    state->currentGenerator = generator < state->generatorCount ? generator : 0;
    // Replayed commands change the show in memory only: no settings or keystroke file of the
    // user's is written or deleted.
    state->offline = true;
    state->keystrokeFile = options.keys;
    state->songs[0] = options.song;
    state->songCount = 1;
    state->currentSong = 0;
    state->port = 0;
    MP_MAPDRUMS(0);
    const int low = ReadIntSetting(Setting::Channels1To8);
    const int high = ReadIntSetting(Setting::Channels9To16);
    state->channelMask = static_cast<uint16_t>((low & 0xFF) | (high & 0xFF) << 8);
    MP_CHANNELMASK(state->channelMask);
    ApplyEventLimitSetting();
    StartCurrentSong(*state);
    pumped = PumpWindowMessages();
    if (!state->playing || pumped.closeRequested) {
        ReportMessageBoxes(err);
        err << "sonovis: cannot render " << options.song << "\n";
        return nullptr;
    }
    return state;
}

}  // namespace

std::vector<std::string> InstalledGeneratorNames() {
    ReadInstallPath();
    SetScreenSizeForTesting(640, 480);
    InstallNullMidiDevice();
    RegisterWindowClass(kProgramTitle, MainWindowProc);
    const WindowHandle window = CreateAppWindow(kProgramTitle, kProgramTitle);
    PumpWindowMessages();
    std::vector<std::string> names;
    if (const AppState* state = Program().appState; window != 0 && state != nullptr) {
        for (int16_t k = 0; k < state->generatorCount; ++k) {
            names.push_back(state->generatorNames[k]);
        }
    }
    if (window != 0) {
        SendMessage(window, WM_CLOSE, 0, 0);
    }
    PumpWindowMessages();
    ClearMessageBoxLog();
    return names;
}

int RunOfflineRender(const RenderOptions& given, std::ostream& out, std::ostream& err,
                     std::ostream* progressOut, bool progressIsTerminal) {
    const auto began = std::chrono::steady_clock::now();
    // Checked before anything is written: a keystroke file asked for by name must be there.
    if (given.keys && !given.keys->empty()) {
        if (const std::string problem = KeystrokeFileProblem(*given.keys); !problem.empty()) {
            err << "sonovis: --keys: " << problem << "\n";
            return 1;
        }
    }
    const RenderOptions options = WithFormatDefaults(given);
    const double fps = *options.fps;
    std::string openError;
    std::unique_ptr<RenderOutput> output = RenderOutput::Open(options, &openError);
    if (output == nullptr) {
        err << "sonovis: " << openError << "\n";
        return 1;
    }
    // The stream owns standard output: the report goes beside it.
    std::ostream& report =
        options.output == "-" && RenderFormat(options) == FrameFormat::Y4m ? err : out;
    VirtualClock& clock = VirtualClock::Install();
    const bool sound = output->WantsSound();
    if (sound) {
        std::string problem;
        if (!InstallOfflineSynthesizer(&problem)) {
            VirtualClock::UseRealClock();
            err << "sonovis: cannot render the sound: " << problem << "\n";
            return 1;
        }
    } else {
        InstallNullMidiDevice();
    }
    // The render plays with the user's settings and leaves them as they are.
    SetSettingsWritable(false);
    // Ctrl+C closes the show's window; the render notices and ends the file there.
    CloseOnSignal closeOnSignal;

    // Closes the show as the program does (player closed, the generator's DeInit, plug-ins
    // unloaded) and gives the real clock back.
    auto closeShow = [sound] {
        if (AppState* open = Program().appState) {
            open->songStarted = nullptr;
            SendMessage(open->hwnd, WM_CLOSE, 0, 0);
        }
        PumpWindowMessages();
        if (sound) {
            InstallNullMidiDevice();
            ReleaseOfflineSynthesizer();
        }
        VirtualClock::UseRealClock();
        SetSettingsWritable(true);
        Program().scaleOption.clear();
        Program().imageSettingsFile.clear();
    };
    PrivateImageSettings imageSettings;
    AppState* state = StartShow(options, imageSettings, err);
    if (state == nullptr) {
        closeShow();
        return 1;
    }
    // Without --seconds the render ends with the song: when the next one starts. Its notes
    // must not sound in the release tail of this one.
    bool nextSongStarted = false;
    state->songStarted = [&nextSongStarted, &options, sound] {
        nextSongStarted = true;
        if (sound && !options.seconds) {
            StopOfflineSynthesizerInput();
        }
    };
    const int idleRate = options.idleRate.value_or(ReadIntSetting(Setting::IdleRate));
    // Virtual time is still 0 here: idle step k falls due at k / idleRate seconds.
    PacingScheduler pacing(
        idleRate, [&clock] { return PacingTime(std::chrono::microseconds(clock.NowMicros())); },
        std::chrono::microseconds(1));
    Framebuffer* framebuffer = WindowFramebuffer(state->hwnd);
    // The window's picture as the screen shows it: a framebuffer drawn at a pixel scale is
    // enlarged to the frame's size, pixel for pixel. Kept between frames: only what was drawn
    // since the last frame is converted again.
    RenderPicture picture(*options.width, *options.height, GetWindowScale(state->hwnd));
    auto writeFrame = [&picture, &output, framebuffer] {
        picture.Update(*framebuffer);
        output->WritePicture(picture);
    };

    auto frameTime = [&](int64_t k) {
        return std::llround((options.start + static_cast<double>(k) / fps) * kMicrosPerSecond);
    };
    const int64_t frameCount = options.seconds
                                   ? static_cast<int64_t>(std::ceil(*options.seconds * fps - 1e-9))
                                   : INT64_MAX;
    std::optional<RenderProgress> progress;
    if (progressOut != nullptr) {
        const int64_t total = options.seconds ? frameCount : EstimatedFrames(options);
        progress.emplace(*progressOut, progressIsTerminal, fps, total, !options.seconds);
    }
    SoundPump soundPump(*output, options.start);
    int64_t frame = 0;
    bool interrupted = false;
    while (frame < frameCount) {
        const int64_t nextFrame = frameTime(frame);
        // Unpaced, the live loop takes an idle step on every pass; in virtual time the only
        // instants anyone sees are the frames, so the animation step runs once per frame.
        const std::optional<PacingTime> idleSlot = pacing.NextIdleDue();
        const int64_t nextIdle =
            idleSlot ? std::chrono::duration_cast<std::chrono::microseconds>(*idleSlot).count()
                     : nextFrame;
        int64_t now = std::min(nextFrame, nextIdle);
        const int64_t nextTimer = clock.NextDeadline();
        if (nextTimer >= 0 && nextTimer < now) {
            now = nextTimer;
        }
        // Window timers (the keystroke replay, the control bar's repeat) run on the same
        // virtual clock; rounded up, so that the timer is due at the instant reached.
        if (const int64_t windowTimer = NextWindowTimerDueNanos(); windowTimer >= 0) {
            now = std::min(now, (windowTimer + 999) / 1000);
        }
        clock.AdvanceTo(now);
        const PumpResult pumped = PlayInstant(*state, pacing, now == nextIdle);
        if (pumped.closeRequested && CloseSignalReceived()) {
            interrupted = true;
            break;
        }
        if (pumped.closeRequested || !state->playing) {
            progress.reset();  // its line ends before the message
            err << "sonovis: the show stopped at " << static_cast<double>(now) / kMicrosPerSecond
                << " s\n";
            ReportMessageBoxes(err);
            closeShow();
            return 1;
        }
        if (nextSongStarted && frame == 0) {
            err << "sonovis: --start " << options.start << " lies past the end of " << options.song
                << " (it ends at " << static_cast<double>(now) / kMicrosPerSecond << " s)\n";
            closeShow();
            return 1;
        }
        if (!options.seconds && nextSongStarted) {
            break;
        }
        if (now == nextFrame) {
            if (sound) {
                soundPump.Pull(now, false);
            }
            writeFrame();
            ++frame;
            if (progress) {
                progress->Update(frame);
            }
        }
    }
    if (sound && !options.seconds && !interrupted) {
        // The song's last notes ring out over its last picture, until silence or the limit.
        const int64_t tailFrames = static_cast<int64_t>(std::ceil(kLongestTailSeconds * fps));
        soundPump.Pull(frameTime(frame), true);
        for (int64_t k = 0; k < tailFrames; ++k) {
            if (soundPump.PullUnlessSilent(frameTime(frame + 1))) {
                break;
            }
            writeFrame();
            ++frame;
            if (progress) {
                progress->Update(frame);
            }
        }
    }
    if (sound) {
        soundPump.Pull(frameTime(frame), true);
    }
    closeShow();
    if (progress) {
        progress->Done(frame);
    }
    std::string failure;
    if (!output->Finish(&failure)) {
        err << "sonovis: " << failure << "\n";
        return 1;
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    report << "frames: " << frame << "\n";
    report << "time: " << took << " s\n";
    if (interrupted) {
        err << "sonovis: stopped by a signal after " << frame << " frames; " << options.output
            << " holds what was rendered\n";
        return kExitInterrupted;
    }
    return 0;
}

}  // namespace sv
