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

#include "app/FrameWriter.h"
#include "app/LibraryDiscovery.h"
#include "app/MainWindow.h"
#include "app/PixelScale.h"
#include "app/Playback.h"
#include "app/Program.h"
#include "app/Random.h"
#include "platform/draw/Enlarge.h"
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
// The longest span a render covers: virtual time is kept in whole microseconds and frame
// numbers in 64 bits, and no song lasts anywhere near this long (about eleven days).
constexpr double kLongestSeconds = 1'000'000.0;

std::optional<double> ParseNumber(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool ParseSize(const std::string& text, int* width, int* height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) {
        return false;
    }
    // Coordinates of the drawing layer and the generators are 16-bit.
    if (w < 1 || h < 1 || w > 8192 || h > 8192) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The catalogue position named by --generator: the dialog's number (1-based) or a name.
std::optional<int16_t> ResolveGenerator(const AppState& state, const std::string& choice) {
    if (auto number = ParseNumber(choice)) {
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
// what the last delivery of window messages noted.
PumpResult PlayInstant(AppState& state, PacingScheduler& pacing, bool idleStep) {
    const PacingTime now = pacing.Now();
    PumpResult pumped = PumpWindowMessages();
    while (pacing.StepTaken(now, false, IdleStep(state, false)) ==
           PacingScheduler::AfterStep::StepAgain) {
        pumped = PumpWindowMessages();
    }
    if (idleStep) {
        pacing.StepTaken(now, true, IdleStep(state, true));
        pumped = PumpWindowMessages();
    }
    return pumped;
}

void ReportMessageBoxes(std::ostream& err) {
    for (const ShownMessageBox& box : MessageBoxLog()) {
        err << "sonovis: " << box.caption << ": " << box.text << "\n";
    }
}

// Writes the window's picture as the screen shows it: a framebuffer drawn at a pixel scale is
// enlarged to the frame's size, pixel for pixel. `converted` is scratch space kept between
// frames.
void WriteFrame(FrameWriter& writer, const Framebuffer& framebuffer, int scale, int width,
                int height, std::vector<uint32_t>& converted) {
    std::vector<uint32_t> pixels = writer.TakeBuffer();
    if (scale == 1) {
        pixels.resize(static_cast<size_t>(framebuffer.Width()) * framebuffer.Height());
        ConvertForDisplay(framebuffer, pixels.data(), framebuffer.Width());
    } else {
        converted.resize(static_cast<size_t>(framebuffer.Width()) * framebuffer.Height());
        ConvertForDisplay(framebuffer, converted.data(), framebuffer.Width());
        pixels.resize(static_cast<size_t>(width) * height);
        EnlargePixels(converted.data(), framebuffer.Width(), pixels.data(), width, width, height,
                      scale, Rect{0, 0, framebuffer.Width(), framebuffer.Height()});
    }
    writer.Write(std::move(pixels));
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
    SetScreenSizeForTesting(options.width, options.height);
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

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments,
                                                std::string* error) {
    RenderOptions options;
    auto fail = [&](const std::string& text) {
        *error = text;
        return std::nullopt;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name.rfind("--", 0) != 0) {
            if (!options.output.empty()) {
                return fail("more than one output");
            }
            options.output = name;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            return fail(name + " needs a value");
        }
        const std::string& value = arguments[++i];
        std::optional<double> number = ParseNumber(value);
        if (name == "--song") {
            options.song = value;
        } else if (name == "--generator") {
            options.generator = value;
        } else if (name == "--format") {
            options.format = ParseFrameFormat(value);
            if (!options.format) {
                return fail("--format takes png or y4m");
            }
        } else if (name == "--scale") {
            if (!ParsePixelScale(value)) {
                return fail("--scale takes a whole number 1.." +
                            std::to_string(kLargestPixelScale) + " or auto");
            }
            options.scale = value;
        } else if (name == "--size") {
            if (!ParseSize(value, &options.width, &options.height)) {
                return fail("--size takes WIDTHxHEIGHT");
            }
        } else if (name == "--fps" && number && *number > 0 && *number <= 1000) {
            options.fps = *number;
        } else if ((name == "--start" || name == "--seconds") && number && *number >= 0 &&
                   *number > kLongestSeconds) {
            return fail(name + " " + value + " is too long: at most " +
                        std::to_string(static_cast<int64_t>(kLongestSeconds)) + " seconds");
        } else if (name == "--start" && number && *number >= 0) {
            options.start = *number;
        } else if (name == "--seconds" && number && *number >= 0) {
            options.seconds = *number;
        } else if (name == "--seed" && number && *number >= 0 && *number <= 4294967295.0 &&
                   *number == std::floor(*number)) {
            options.seed = static_cast<uint32_t>(*number);
        } else if (name == "--idlerate" && number && *number >= 0 && *number <= 100000 &&
                   *number == std::floor(*number)) {
            options.idleRate = static_cast<int>(*number);
        } else {
            return fail("bad option " + name + " " + value);
        }
    }
    if (options.output.empty()) {
        return fail("--render needs an output: a folder, a .y4m file or - (standard output)");
    }
    if (options.song.empty()) {
        return fail("--render needs --song FILE");
    }
    return options;
}

int RunOfflineRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    const auto began = std::chrono::steady_clock::now();
    FrameOutput output;
    output.format = options.format.value_or(FormatForOutput(options.output));
    output.path = options.output;
    output.width = options.width;
    output.height = options.height;
    output.fps = options.fps;
    FrameWriter writer(output);
    std::string openError;
    if (!writer.Open(&openError)) {
        err << "sonovis: " << openError << "\n";
        return 1;
    }
    // The stream owns standard output: the report goes beside it.
    std::ostream& report = output.path == "-" && output.format == FrameFormat::Y4m ? err : out;
    VirtualClock& clock = VirtualClock::Install();
    InstallNullMidiDevice();
    // The render plays with the user's settings and leaves them as they are.
    SetSettingsWritable(false);

    // Closes the show as the program does (player closed, the generator's DeInit, plug-ins
    // unloaded) and gives the real clock back.
    auto closeShow = [] {
        if (AppState* open = Program().appState) {
            open->songStarted = nullptr;
            SendMessage(open->hwnd, WM_CLOSE, 0, 0);
        }
        PumpWindowMessages();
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
    // Without --seconds the render ends with the song: when the next one starts.
    bool nextSongStarted = false;
    state->songStarted = [&nextSongStarted] { nextSongStarted = true; };
    const int idleRate = options.idleRate.value_or(ReadIntSetting(Setting::IdleRate));
    // Virtual time is still 0 here: idle step k falls due at k / idleRate seconds.
    PacingScheduler pacing(
        idleRate, [&clock] { return PacingTime(std::chrono::microseconds(clock.NowMicros())); },
        std::chrono::microseconds(1));
    const Framebuffer* framebuffer = WindowFramebuffer(state->hwnd);
    const int scale = GetWindowScale(state->hwnd);
    std::vector<uint32_t> converted;

    auto frameTime = [&](int64_t k) {
        return std::llround((options.start + static_cast<double>(k) / options.fps) *
                            kMicrosPerSecond);
    };
    const int64_t frameCount =
        options.seconds ? static_cast<int64_t>(std::ceil(*options.seconds * options.fps - 1e-9))
                        : INT64_MAX;
    int64_t frame = 0;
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
        if (pumped.closeRequested || !state->playing) {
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
            WriteFrame(writer, *framebuffer, scale, options.width, options.height, converted);
            ++frame;
        }
    }
    closeShow();
    std::string failedPath;
    if (!writer.Finish(&failedPath)) {
        err << "sonovis: cannot write " << failedPath << "\n";
        return 1;
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    report << "frames: " << frame << "\n";
    report << "time: " << took << " s\n";
    return 0;
}

}  // namespace sv
