// The keyboard commands as two tables of data, one row per key and modifier test, dispatched
// by one function. The keyboard state is taken once per message (KeyboardStateFor), so a
// replayed keystroke sees the modifiers recorded with it and a control-bar click the real ones.
#include "app/KeyCommands.h"

#include <algorithm>
#include <span>

#include "app/ControlBar.h"
#include "app/GeneratorProxy.h"
#include "app/KeySummaryDialog.h"
#include "app/Keystrokes.h"
#include "app/MainWindow.h"
#include "app/PerSongSettings.h"
#include "app/Playback.h"
#include "app/Random.h"
#include "app/SettingsTable.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace sv {
namespace {

// Posted through MP_PUTMIDIMSG by NextSong and PreviousSong.
constexpr uint32_t kEndOfSongMessage = 0x10;
// Tempo bounds are checked before each kTempoStep step. Faster only steps while below 480, so from
// 475 it reaches 480 and stops. Slower only steps while above 5.
constexpr int16_t kFastestTempo = 480;
constexpr int16_t kSlowestTempo = 5;
constexpr int16_t kTempoStep = 5;
constexpr int kDrumChannel = 9;  // channel 10 keeps its octave: its notes are instruments
// Pixels by which each window move or resize shifts an edge.
constexpr int kWindowStep = 20;
constexpr int16_t kShiftedF1Key = 0x78;  // F2..F8 with Shift continue at 0x79..0x7F
// Added to the virtual key of F2..F8 when Shift is held, giving the generator key codes after
// kShiftedF1Key.
constexpr uint8_t kFunctionKeyShift = 8;

// Everything an action sees: the shared state, the keyboard snapshot taken once for this message,
// the code (a virtual key for key-downs, a character for character messages) and the message's
// lParam.
struct CommandContext {
    AppState& state;
    KeyboardState keys;
    uintptr_t code;
    intptr_t lParam;
};

using Action = void (*)(CommandContext&);

// Row flags: what a command needs besides a playing show.
enum RowFlags : uint8_t {
    kAlways = 0,
    // Acts on the screen or the program's window: without a screen (the render) it is ignored.
    kNeedsScreen = 1,
    // Moves or changes the song, or its own files (recording, settings): nothing to do while
    // the show plays live input only.
    kNeedsSong = 2,
};

// Modifier condition of a key row. Paired values such as Ctrl and NoCtrl split one key between two
// actions.
enum class Held { Any, Shift, NoShift, Ctrl, NoCtrl };

// One character command; flags holds RowFlags bits that Allowed checks.
struct CharacterRow {
    char character;
    Action action;
    uint8_t flags;
};

// One key-down command for the inclusive range firstKey..lastKey, taken only when the held
// modifiers match.
struct KeyRow {
    uint8_t firstKey;  // a range of virtual keys with the same action (F2..F8)
    uint8_t lastKey;
    Held held;
    Action action;
    uint8_t flags;
};

bool HeldMatches(Held held, const KeyboardState& keys) {
    switch (held) {
        case Held::Any:
            return true;
        case Held::Shift:
            return keys.Shift();
        case Held::NoShift:
            return !keys.Shift();
        case Held::Ctrl:
            return keys.Ctrl();
        case Held::NoCtrl:
            return !keys.Ctrl();
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool Matches(const CharacterRow& row, const CommandContext& context) {
    // Goes through unsigned char so that a character above 127 compares as 128..255 rather than as
    // a sign-extended value.
    return static_cast<uintptr_t>(static_cast<unsigned char>(row.character)) == context.code;
}

bool Matches(const KeyRow& row, const CommandContext& context) {
    return context.code >= row.firstKey && context.code <= row.lastKey &&
           HeldMatches(row.held, context.keys);
}

// A row runs unless it needs the screen while offline is set, or needs the song while liveOnly is
// set; kAlways passes both tests.
bool Allowed(uint8_t flags, const AppState& state) {
    if ((flags & kNeedsScreen) != 0 && state.offline) {
        return false;
    }
    return (flags & kNeedsSong) == 0 || !state.liveOnly;
}

// The one dispatcher of both tables: the first row that matches runs, if the show allows it.
template <typename Row>
void RunCommand(std::span<const Row> rows, CommandContext& context) {
    // Only the first matching row counts. If it is not allowed, later rows for the same code are
    // not tried, so table order decides which action a code gets.
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return Matches(r, context); });
    if (row != rows.end() && Allowed(row->flags, context.state)) {
        row->action(context);
    }
}

// --- Repeated steps ------------------------------------------------------------------------

template <typename Step>
void ForEachSelectedChannel(const AppState& state, Step step) {
    // Bit n of selectedChannels is channel n, counted from 0, over all 16 bits.
    for (int16_t n = 0; n < 16; ++n) {
        if ((state.selectedChannels >> n) & 1) {
            step(n);
        }
    }
}

// The smallest selected channel, or -1 for an empty selection.
int16_t LowestSelectedChannel(const AppState& state) {
    for (int16_t n = 0; n < 16; ++n) {
        if ((state.selectedChannels >> n) & 1) {
            return n;
        }
    }
    return -1;
}

void ClearWindow(AppState& state) {
    InvalidateWindow(state.hwnd, true);
}

// Does nothing without a proxy. With every channel selected the key goes once, unnumbered.
// Otherwise it goes once per selected channel, with the channel number plus one in the high byte,
// so key k for channel 2 reaches the proxy as k | 0x300.
void GeneratorKey(AppState& state, int16_t key) {
    if (state.proxy == nullptr) {
        return;
    }
    if (state.selectedChannels == kAllChannels) {
        state.proxy->Key(key);
        return;
    }
    ForEachSelectedChannel(
        state, [&](int16_t n) { state.proxy->Key(static_cast<int16_t>(key | (n + 1) << 8)); });
}

void SwitchGenerator(AppState& state, int16_t position) {
    ClearScreen();
    // The old proxy is destroyed and set to null before RebindGenerator, so null checks such as
    // GeneratorKey's skip it in between; the choice is also saved as the Generator setting.
    DestroyGeneratorProxy(state.proxy);
    state.proxy = nullptr;
    state.currentGenerator = position;
    WriteIntSetting(Setting::Generator, position);
    RebindGenerator(state);
}

int ScreenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}
int ScreenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

void ResizeWindow(AppState& state) {
    // Width and height come from the stored edges, and the proxy is told the new size after the
    // move.
    const int width = state.windowRight - state.windowLeft;
    const int height = state.windowBottom - state.windowTop;
    MoveWindow(state.hwnd, state.windowLeft, state.windowTop, width, height, true);
    InvalidateWindow(state.hwnd, true);
    if (state.proxy != nullptr) {
        state.proxy->DisplaySize(static_cast<int16_t>(width), static_cast<int16_t>(height), 0);
    }
}

// Moves the window's edges by the given steps and resizes.
void ShiftEdges(AppState& state, int left, int top, int right, int bottom) {
    // Edges are stored as int16_t, so each sum is narrowed back.
    state.windowLeft = static_cast<int16_t>(state.windowLeft + left);
    state.windowTop = static_cast<int16_t>(state.windowTop + top);
    state.windowRight = static_cast<int16_t>(state.windowRight + right);
    state.windowBottom = static_cast<int16_t>(state.windowBottom + bottom);
    ResizeWindow(state);
}

// --- Channel and generator selection from digits -------------------------------------------

// Digit '1'..'9' -> 0..8, '0' -> 9; with `upperBank` '1'..'9' -> 10..18.
int DigitIndex(uintptr_t digit, bool upperBank) {
    // '0' maps to 9 in either bank, so only '1'..'9' reach the upper bank: there '1' gives 10 and
    // '6' gives 15.
    if (digit == '0') {
        return 9;
    }
    return static_cast<int>(digit - '1') + (upperBank ? 10 : 0);
}

// Indexes 16..18 have no channel: the bit falls outside the 16-bit mask.
uint16_t ChannelBit(int index) {
    // Index 5 gives bit 0x20.
    return index < 16 ? static_cast<uint16_t>(1u << index) : 0;
}

void SelectChannels(AppState& state, uint16_t selection) {
    state.selectedChannels = selection;
    SetHighlight(selection);
}

void DigitCharacter(CommandContext& context) {
    AppState& state = context.state;
    // With Tab held, digits pick a generator instead of channels. Space adds 10, so Tab+Space+'2'
    // asks for generator 11, and an index at or beyond generatorCount is ignored.
    if (context.keys.Tab()) {
        const int generator = DigitIndex(context.code, context.keys.Space());
        if (generator < state.generatorCount) {
            SwitchGenerator(state, static_cast<int16_t>(generator));
        }
        return;
    }
    // The control bar sends its channels 11..16 with lParam -1 in place of a held Space.
    const bool upperBank = context.keys.Space() || context.lParam == -1;
    // Without Ctrl the digit's channel replaces the selection; with Ctrl its bit is flipped in the
    // current selection.
    const uint16_t bit = ChannelBit(DigitIndex(context.code, upperBank));
    SelectChannels(state,
                   context.keys.Ctrl() ? static_cast<uint16_t>(state.selectedChannels ^ bit) : bit);
}

// --- The character commands ------------------------------------------------------------------

void SelectAll(CommandContext& c) {
    SelectChannels(c.state, kAllChannels);
}

void Faster(CommandContext&) {
    if (const int16_t tempo = MP_GETTEMPO(); tempo < kFastestTempo) {
        MP_SETTEMPO(static_cast<int16_t>(tempo + kTempoStep));
    }
}

void Slower(CommandContext&) {
    if (const int16_t tempo = MP_GETTEMPO(); tempo > kSlowestTempo) {
        MP_SETTEMPO(static_cast<int16_t>(tempo - kTempoStep));
    }
}

void ShiftOctave(const AppState& state, int16_t octaves) {
    ForEachSelectedChannel(state, [&](int16_t n) {
        if (n != kDrumChannel) {
            MP_CHANGEOCTAVE(n, octaves);
        }
    });
}
void OctaveUp(CommandContext& c) {
    ShiftOctave(c.state, 1);
}
void OctaveDown(CommandContext& c) {
    ShiftOctave(c.state, -1);
}

void ToggleMute(CommandContext& c) {
    ForEachSelectedChannel(c.state, [](int16_t n) { MP_TOGGLEMUTE(n); });
}

// Plays or silences the selected channels for good: the mask outlives the song.
void ToggleChannelsPlayed(CommandContext& c) {
    AppState& state = c.state;
    if (state.selectedChannels == kAllChannels) {
        return;
    }
    // XOR flips only the selected channels between played and silenced. The mask is saved as two
    // 8-bit settings, so 0x0305 is stored as 5 and 3, and is then passed to the player.
    state.channelMask ^= state.selectedChannels;
    WriteIntSetting(Setting::Channels1To8, state.channelMask & 0xFF);
    WriteIntSetting(Setting::Channels9To16, state.channelMask >> 8);
    MP_CHANNELMASK(state.channelMask);
    ClearWindow(state);
}

void NewColours(CommandContext& c) {
    AppState& state = c.state;
    if (state.proxy != nullptr) {
        if (state.selectedChannels == kAllChannels) {
            state.proxy->AssignColors(0);
        } else {
            ForEachSelectedChannel(
                state, [&](int16_t n) { state.proxy->AssignColors(static_cast<int16_t>(n + 1)); });
        }
    }
    ClearWindow(state);
}

void ToggleColourMixing(CommandContext& c) {
    c.state.mixMode = c.state.mixMode ? 0 : 1;
    // Switching mix mode restarts the count towards a fresh threshold of 100 plus RandomBelow(50).
    c.state.mixCounter = 0;
    c.state.mixThreshold = static_cast<int16_t>(100 + RandomBelow(50));
}

void ToggleRandomGenerator(CommandContext& c) {
    c.state.randomGenerator = c.state.randomGenerator ? 0 : 1;
}

void NextGenerator(CommandContext& c) {
    AppState& state = c.state;
    const int next = state.currentGenerator + 1;
    // Wraps at both ends: past the last generator back to 0 here, and in PreviousGenerator below 0
    // to generatorCount - 1.
    SwitchGenerator(state, static_cast<int16_t>(next == state.generatorCount ? 0 : next));
}

void PreviousGenerator(CommandContext& c) {
    AppState& state = c.state;
    const int previous = state.currentGenerator - 1;
    SwitchGenerator(state,
                    static_cast<int16_t>(previous < 0 ? state.generatorCount - 1 : previous));
}

void Clear(CommandContext& c) {
    ClearWindow(c.state);
}

void FullScreen(CommandContext& c) {
    AppState& state = c.state;
    // The window takes the whole screen; then the cursor is placed at the converted bottom-right
    // point.
    state.windowLeft = 0;
    state.windowTop = 0;
    state.windowRight = static_cast<int16_t>(ScreenWidth());
    state.windowBottom = static_cast<int16_t>(ScreenHeight());
    ResizeWindow(state);
    const Point corner = ClientToScreen(state.hwnd, {state.windowRight, state.windowBottom});
    SetCursorPos(corner.x, corner.y);
}

void Shrink(CommandContext& c) {
    AppState& state = c.state;
    // Shrinks only while the window is wider than half the screen. On a 1024-wide screen a
    // 520-wide window goes to 480 (each edge 20 inwards) and then stops.
    if (ScreenWidth() / 2 < state.windowRight - state.windowLeft) {
        ShiftEdges(state, kWindowStep, kWindowStep, -kWindowStep, -kWindowStep);
    }
}

void Grow(CommandContext& c) {
    AppState& state = c.state;
    // Grows only while no edge touches the screen's edges; a single touching edge stops growth in
    // every direction.
    if (state.windowLeft != 0 && state.windowTop != 0 && state.windowRight != ScreenWidth() &&
        state.windowBottom != ScreenHeight()) {
        ShiftEdges(state, -kWindowStep, -kWindowStep, kWindowStep, kWindowStep);
    }
}

void ToggleControlBar(CommandContext& c) {
    AppState& state = c.state;
    // The flag is flipped after showing or hiding, and the main window is cleared either way.
    if (state.controlBarVisible) {
        HideControlBar();
    } else {
        ShowControlBar();
        RepaintControlBar();
    }
    state.controlBarVisible = state.controlBarVisible ? 0 : 1;
    ClearWindow(state);
}

void Minimise(CommandContext& c) {
    ShowWindow(c.state.hwnd, SW_MINIMIZE);
}

void Play(CommandContext& c) {
    // Replay resumes together with the song; Stop pauses both again.
    ResumeReplay(c.state);
    MP_START();
}

void Stop(CommandContext& c) {
    PauseReplay(c.state);
    MP_STOP();
    ClearWindow(c.state);
}

void Rewind(CommandContext& c) {
    MP_REWIND();
    ClearWindow(c.state);
}

// Jumps by the given seconds, clears the picture and starts playback, even when the song was
// stopped.
void Move(int16_t seconds) {
    MP_MOVE(seconds);
    ClearScreen();
    MP_START();
}
void Ahead(CommandContext&) {
    Move(10);
}
void Back(CommandContext&) {
    Move(-10);
}

// The end-of-song message makes the show's step start the song after currentSong.
void NextSong(CommandContext&) {
    MP_STOP();
    MP_PUTMIDIMSG(kEndOfSongMessage);
}

void PreviousSong(CommandContext& c) {
    MP_STOP();
    // Goes two back because the end-of-song step starts the song after currentSong. From song 3 it
    // sets 1, so song 2 starts; from song 0 it sets -1, so song 0 starts again.
    c.state.currentSong =
        static_cast<int16_t>(c.state.currentSong == 0 ? -1 : c.state.currentSong - 2);
    MP_PUTMIDIMSG(kEndOfSongMessage);
}

void Quit(CommandContext& c) {
    PostMessage(c.state.hwnd, WM_CLOSE, 0, 0);
}

void KeySummary(CommandContext& c) {
    // The song stops and replay is interrupted while the modal summary is open; the song starts
    // again once the summary closes.
    MP_STOP();
    InterruptReplay(c.state);
    ClearScreen();
    RunKeySummaryDialog(c.state.hwnd);
    MP_START();
}

void SaveRecording(CommandContext& c) {
    // Saving ends the recording; outside a recording the key does nothing.
    if (c.state.recording) {
        SaveKeystrokes(c.state);
        c.state.recording = 0;
    }
}

void DeleteRecording(CommandContext& c) {
    DeleteKeystrokes(c.state);
}

void DeleteSongSettings(CommandContext& c) {
    DeletePerSongSettings(c.state);
}

// Space has its own row so its character matches and does nothing. Held down, it selects the upper
// bank for digits.
void Nothing(CommandContext&) {}

// RunCommand searches this in order. Upper- and lower-case letters are listed separately where
// both run the same action.
constexpr CharacterRow kCharacterCommands[] = {
    {'=', SelectAll, kAlways},
    {'+', Faster, kNeedsSong},
    {'-', Slower, kNeedsSong},
    {']', OctaveUp, kAlways},
    {'[', OctaveDown, kAlways},
    {'m', ToggleMute, kAlways},
    {'M', ToggleMute, kAlways},
    {'g', ToggleChannelsPlayed, kAlways},
    {'G', ToggleChannelsPlayed, kAlways},
    {'c', NewColours, kAlways},
    {'C', ToggleColourMixing, kAlways},
    {'R', ToggleRandomGenerator, kAlways},
    {'i', NextGenerator, kAlways},
    {'I', PreviousGenerator, kAlways},
    {'e', Clear, kAlways},
    {'E', Clear, kAlways},
    {'f', FullScreen, kNeedsScreen},
    {'w', Shrink, kNeedsScreen},
    {'W', Grow, kNeedsScreen},
    {'l', ToggleControlBar, kAlways},
    {'L', ToggleControlBar, kAlways},
    {'h', Minimise, kNeedsScreen},
    {'H', Minimise, kNeedsScreen},
    {'p', Play, kNeedsSong},
    {'P', Play, kNeedsSong},
    {'s', Stop, kNeedsSong},
    {'r', Rewind, kNeedsSong},
    {'a', Ahead, kNeedsSong},
    {'A', Back, kNeedsSong},
    {'n', NextSong, kNeedsSong},
    {'N', NextSong, kNeedsSong},
    {'b', PreviousSong, kNeedsSong},
    {'B', PreviousSong, kNeedsSong},
    {'q', Quit, kNeedsScreen},
    {'Q', Quit, kNeedsScreen},
    {'?', KeySummary, kAlways},
    {'S', SaveRecording, kNeedsSong},
    {'D', DeleteRecording, kNeedsSong},
    {'X', DeleteSongSettings, kNeedsSong},
    {' ', Nothing, kAlways},
};

// --- The key-down commands -------------------------------------------------------------------

// Esc and F1: the song stops and the configuration dialog (the menu) comes back. A render has
// no dialog to show: it ignores the menu.
void OpenMenu(CommandContext& c) {
    MP_STOP();
    ClearScreen();
    PostMessage(c.state.hwnd, UM_CONFIGURE, 0, 0);
}

void ShiftedF1(CommandContext& c) {
    GeneratorKey(c.state, kShiftedF1Key);
}

void FunctionKey(CommandContext& c) {
    const auto key = static_cast<int16_t>(c.code + (c.keys.Shift() ? kFunctionKeyShift : 0));
    GeneratorKey(c.state, key);
}

void WindowRight(CommandContext& c) {
    // Each move stops once the edge it heads for reaches the screen edge (0 or the screen size).
    // The window keeps its size.
    if (c.state.windowRight != ScreenWidth()) {
        ShiftEdges(c.state, kWindowStep, 0, kWindowStep, 0);
    }
}
void WindowLeft(CommandContext& c) {
    if (c.state.windowLeft != 0) {
        ShiftEdges(c.state, -kWindowStep, 0, -kWindowStep, 0);
    }
}
void WindowUp(CommandContext& c) {
    if (c.state.windowTop != 0) {
        ShiftEdges(c.state, 0, -kWindowStep, 0, -kWindowStep);
    }
}
void WindowDown(CommandContext& c) {
    if (c.state.windowBottom != ScreenHeight()) {
        ShiftEdges(c.state, 0, kWindowStep, 0, kWindowStep);
    }
}

void ChangeProgram(CommandContext& c, int16_t direction) {
    // Only the lowest selected channel changes program, by 1, or by 10 with Shift. An empty
    // selection changes nothing.
    const int16_t channel = LowestSelectedChannel(c.state);
    if (channel >= 0) {
        MP_CHANGEPROGRAM(channel, static_cast<int16_t>(direction * (c.keys.Shift() ? 10 : 1)));
    }
}
void ProgramUp(CommandContext& c) {
    ChangeProgram(c, 1);
}
void ProgramDown(CommandContext& c) {
    ChangeProgram(c, -1);
}

void ChangeVolume(const AppState& state, int16_t step) {
    // The volume of every selected channel moves by the step, 5 up or down.
    ForEachSelectedChannel(state, [&](int16_t n) { MP_CHANGEVOLUME(n, step); });
}
void VolumeUp(CommandContext& c) {
    ChangeVolume(c.state, 5);
}
void VolumeDown(CommandContext& c) {
    ChangeVolume(c.state, -5);
}

// F2 and F8 are taken as offsets from VK_F1, since the function-key codes are consecutive.
constexpr uint8_t kF2 = VK_F1 + 1;
constexpr uint8_t kF8 = VK_F1 + 7;

// Every key with two rows has them split by mutually exclusive Held values (Shift/NoShift,
// Ctrl/NoCtrl), so exactly one of them matches.
constexpr KeyRow kKeyCommands[] = {
    {VK_ESCAPE, VK_ESCAPE, Held::Any, OpenMenu, kNeedsScreen},
    {VK_F1, VK_F1, Held::Shift, ShiftedF1, kAlways},
    {VK_F1, VK_F1, Held::NoShift, OpenMenu, kNeedsScreen},
    {kF2, kF8, Held::Any, FunctionKey, kAlways},
    {VK_RIGHT, VK_RIGHT, Held::Ctrl, WindowRight, kNeedsScreen},
    {VK_RIGHT, VK_RIGHT, Held::NoCtrl, ProgramUp, kAlways},
    {VK_LEFT, VK_LEFT, Held::Ctrl, WindowLeft, kNeedsScreen},
    {VK_LEFT, VK_LEFT, Held::NoCtrl, ProgramDown, kAlways},
    {VK_UP, VK_UP, Held::Ctrl, WindowUp, kNeedsScreen},
    {VK_UP, VK_UP, Held::NoCtrl, VolumeUp, kAlways},
    {VK_DOWN, VK_DOWN, Held::Ctrl, WindowDown, kNeedsScreen},
    {VK_DOWN, VK_DOWN, Held::NoCtrl, VolumeDown, kAlways},
};

bool IsDigit(uintptr_t code) {
    return code >= '0' && code <= '9';
}

bool IsLetterKey(uintptr_t virtualKey) {
    // Virtual keys for letters equal their upper-case ASCII codes.
    return virtualKey >= 'A' && virtualKey <= 'Z';
}

}  // namespace

void OnKeyDown(AppState& state, uintptr_t virtualKey, intptr_t lParam) {
    // While no song plays, any key brings the configuration dialog back.
    if (!state.playing) {
        PostMessage(state.hwnd, UM_CONFIGURE, 0, 0);
        return;
    }
    // Letters arrive as characters.
    if (IsLetterKey(virtualKey)) {
        return;
    }
    // The keyboard state is taken once here and shared by the digit check and the command.
    CommandContext context{state, KeyboardStateFor(state, lParam), virtualKey, lParam};
    // A typed Ctrl+digit gives no character: its toggle is made here, and never recorded.
    if (IsDigit(virtualKey)) {
        if (context.keys.Ctrl()) {
            const uint16_t bit = ChannelBit(DigitIndex(virtualKey, context.keys.Space()));
            SelectChannels(state, static_cast<uint16_t>(state.selectedChannels ^ bit));
        }
        // Digits without Ctrl return too: they arrive again as characters and OnCharacter handles
        // them.
        return;
    }
    // Key-downs that pass the letter and digit checks are recorded before dispatch, whether or not
    // a row matches, until kMaxKeystrokes are held.
    if (state.recording && state.keystrokeCount < kMaxKeystrokes) {
        RecordKeystroke(state, WM_KEYDOWN, static_cast<uint16_t>(virtualKey));
    }
    RunCommand(std::span<const KeyRow>(kKeyCommands), context);
}

void OnCharacter(AppState& state, uintptr_t character, intptr_t lParam) {
    // Unlike OnKeyDown, a character that arrives while nothing plays is dropped without reopening
    // the configuration.
    if (!state.playing) {
        return;
    }
    // Characters are recorded before the digit branch, so digit selections are replayed; the
    // Ctrl+digit toggles made in OnKeyDown are not.
    if (state.recording && state.keystrokeCount < kMaxKeystrokes) {
        RecordKeystroke(state, WM_CHAR, static_cast<uint16_t>(character));
    }
    CommandContext context{state, KeyboardStateFor(state, lParam), character, lParam};
    if (IsDigit(character)) {
        DigitCharacter(context);
        return;
    }
    RunCommand(std::span<const CharacterRow>(kCharacterCommands), context);
}

}  // namespace sv
