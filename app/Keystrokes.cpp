/*
 * Records the window's key commands as timed records in AppState, saves them to a per-song file,
 * and later posts them back to the window on a timer. BeginKeystrokes picks the mode after
 * loading: with records it replays from index 0, otherwise it records. Recording stamps each kept
 * message with the gap since the previous kept one and the modifiers held. Replay arms the timer
 * for the waiting record's gap, posts that record with lParam 0 on the tick, then arms the timer
 * for the next one. KeyboardStateFor lets handlers see the recorded modifiers, and
 * lastKeystrokeTime is the reference point both modes measure gaps from.
 */
#include "app/Keystrokes.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "app/PerSongSettings.h"
#include "platform/files/AtomicFile.h"
#include "platform/time/Timer.h"
#include "platform/window/Keyboard.h"
#include "platform/window/Window.h"

namespace sv {
namespace {

// Bit 7 of a key byte, the bit KeyboardState::Down tests, so a key given this value reads as held.
constexpr uint8_t kKeyDown = 0x80;

// The keystroke file of the show: the one chosen for the render, or the song's own.
std::string KeystrokeFilePath(const AppState& state) {
    // An explicitly chosen file wins even when its path is empty; the reader then finds nothing
    // and SaveKeystrokes refuses to write.
    if (state.keystrokeFile) {
        return *state.keystrokeFile;
    }
    return PerSongFileName(state, kPerSongKeystrokesExtension);
}

// The part of the file that can hold records (the header and 500 records; anything after
// them is never read), or nullopt when it cannot be opened or read.
std::optional<std::string> ReadKeystrokeBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        return std::nullopt;
    }
    // The buffer is sized for the most that is ever decoded; a smaller file stops the read short,
    // and gcount below trims the buffer to what was read.
    std::string bytes(kKeystrokeHeader.size() + kKeystrokeRecordSize * kMaxKeystrokes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Only bad() counts as failure: a file shorter than the buffer sets eof and fail, which is the
    // normal outcome here.
    if (in.bad()) {
        return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Packs the held modifiers into the record's bits, e.g. Shift and Tab held give 1 | 8 = 9.
uint16_t ModifiersOf(const KeyboardState& keyboard) {
    uint16_t modifiers = 0;
    modifiers |= keyboard.Shift() ? kShiftBit : 0;
    modifiers |= keyboard.Ctrl() ? kCtrlBit : 0;
    modifiers |= keyboard.Space() ? kSpaceBit : 0;
    modifiers |= keyboard.Tab() ? kTabBit : 0;
    return modifiers;
}

KeyboardState RealKeyboardState() {
    KeyboardState keyboard;
    GetKeyboardState(keyboard.keys.data());
    return keyboard;
}

// Keystrokes that are never part of a recording: the modifiers themselves, Esc and F1 (the
// menu; Shift+F1 is a generator key), the commands that steer the recording or the screen
// around it ("S", "D", "?", "l", "L"), and a digit repeating the last record, which would only
// select the same channel again.
bool LeftOutOfRecording(const AppState& state, uint32_t message, uint16_t code,
                        const KeyboardState& keyboard) {
    if (message == WM_KEYDOWN) {
        switch (code) {
            case VK_SHIFT:
            case VK_CONTROL:
            case VK_SPACE:
            case VK_TAB:
            case VK_ESCAPE:
                return true;
            case VK_F1:
                return !keyboard.Shift();
            default:
                return false;
        }
    }
    if (message == WM_CHAR) {
        switch (code) {
            case 'S':
            case 'D':
            case '?':
            case 'l':
            case 'L':
                return true;
            default:
                break;
        }
        // E.g. after a recorded '3', another '3' is dropped but '4' is kept; the first digit of a
        // recording is always kept, because the count is still 0.
        const bool digit = code >= '0' && code <= '9';
        return digit && state.keystrokeCount > 0 &&
               state.keystrokes[state.keystrokeCount - 1].code == code;
    }
    return false;
}

void KillReplayTimer(AppState& state) {
    // Zero means no timer is armed; PauseReplay and ResumeReplay read it to tell a running replay
    // from a paused one, so it is cleared here.
    if (state.replayTimer != 0) {
        KillTimer(state.hwnd, state.replayTimer);
        state.replayTimer = 0;
    }
}

// Arms timer 1 for the waiting record. The whole 32-bit delay is used: window timers take 32
// bits, so a pause of more than 65.5 seconds in a performance is replayed as long as it was.
void StartReplayTimer(AppState& state) {
    // replayIndex must name a record below keystrokeCount; every caller in this file checks or
    // guarantees that first.
    const uint32_t delay = state.keystrokes[state.replayIndex].delay;
    state.replayTimer = static_cast<uint16_t>(SetTimer(state.hwnd, kReplayTimerId, delay));
    // The arming time is what PauseReplay subtracts from to find how much of the delay has passed.
    state.lastKeystrokeTime = timeGetTime();
}

}  // namespace

bool KeyboardState::Shift() const {
    return Down(VK_SHIFT);
}
bool KeyboardState::Ctrl() const {
    return Down(VK_CONTROL);
}
bool KeyboardState::Space() const {
    return Down(VK_SPACE);
}
bool KeyboardState::Tab() const {
    return Down(VK_TAB);
}

std::string KeystrokeFileProblem(const std::string& path) {
    // A read failure is checked first, so an unreadable file is reported as unreadable rather than
    // as lacking the header.
    const std::optional<std::string> bytes = ReadKeystrokeBytes(path);
    if (!bytes) {
        return "cannot read the keystroke file " + path;
    }
    if (!HasKeystrokeHeader(*bytes)) {
        return path + " is not a keystroke file (it does not start with \"" +
               std::string(kKeystrokeHeader) + "\")";
    }
    return {};
}

void BeginKeystrokes(AppState& state) {
    LoadKeystrokes(state);
    if (state.keystrokeCount > 0) {
        state.replaying = 1;
        state.recording = 0;
        state.replayIndex = 0;
        StartReplayTimer(state);
    } else {
        state.recording = 1;
        state.replaying = 0;
    }
    // In either mode, gaps are measured from this moment, so the first recorded delay is the time
    // since the song opened.
    state.lastKeystrokeTime = timeGetTime();
}

void LoadKeystrokes(AppState& state) {
    // Cleared first, so a missing or unreadable file leaves none of the previous song's records.
    state.keystrokeCount = 0;
    const std::optional<std::string> bytes = ReadKeystrokeBytes(KeystrokeFilePath(state));
    if (bytes) {
        state.keystrokeCount = DecodeKeystrokes(*bytes, state.keystrokes);
    }
}

bool SaveKeystrokes(AppState& state) {
    // Having nothing to write counts as success, so only a failed write returns false.
    if (state.keystrokeCount <= 0 || state.offline) {
        return true;
    }
    const std::string path = KeystrokeFilePath(state);
    if (path.empty()) {
        std::cerr << "sonovis: the keystrokes are not saved: only a song whose file name holds "
                     "\".mid\" can keep keystrokes\n";
        return false;
    }
    if (!WriteFileAtomically(path,
                             EncodeKeystrokes(state.keystrokes.data(), state.keystrokeCount))) {
        std::cerr << "sonovis: cannot save the keystrokes in " << path
                  << "; check that its folder can be written\n";
        return false;
    }
    return true;
}

void RecordKeystroke(AppState& state, uint32_t message, uint16_t code) {
    // Recording stops quietly at kMaxKeystrokes, the same limit ReadKeystrokeBytes reads up to.
    if (!state.recording || state.keystrokeCount >= kMaxKeystrokes) {
        return;
    }
    // The real keyboard is read once and used both to filter Shift+F1 and to stamp the record's
    // modifiers.
    const KeyboardState keyboard = RealKeyboardState();
    if (LeftOutOfRecording(state, message, code, keyboard)) {
        return;
    }
    const uint32_t now = timeGetTime();
    KeystrokeRecord& record = state.keystrokes[state.keystrokeCount++];
    // Unsigned subtraction keeps the gap right across a wrap of timeGetTime, e.g. last 10000, now
    // 10450 gives 450. Left-out keys do not move lastKeystrokeTime, so their time is added to the
    // next kept record's delay.
    record.delay = now - state.lastKeystrokeTime;
    record.message = static_cast<uint16_t>(message);
    record.code = code;
    record.modifiers = ModifiersOf(keyboard);
    state.lastKeystrokeTime = now;
}

void ReplayStep(AppState& state) {
    // The timer is killed on every tick and armed again only when a next record waits.
    KillReplayTimer(state);
    // A tick that outlived its replay (the song changed, "D") posts nothing.
    if (!state.replaying || state.replayIndex < 0 || state.replayIndex >= state.keystrokeCount) {
        return;
    }
    const KeystrokeRecord& record = state.keystrokes[state.replayIndex];
    // lParam 0 is what KeyboardStateFor takes as the mark of a replayed message.
    PostMessage(state.hwnd, record.message, record.code, 0);
    // The index advances after posting, so while the message is handled, replayIndex - 1 names its
    // record.
    ++state.replayIndex;
    if (state.replayIndex < state.keystrokeCount) {
        StartReplayTimer(state);
    }
}

KeyboardState KeyboardStateFor(const AppState& state, intptr_t lParam) {
    // Real messages use the physical keyboard, and so does a replay that has posted nothing yet
    // (index 0).
    if (!state.replaying || lParam != 0 || state.replayIndex <= 0) {
        return RealKeyboardState();
    }
    // Only the four modifier keys are set; every other key reads as up.
    const uint16_t modifiers = state.keystrokes[state.replayIndex - 1].modifiers;
    KeyboardState keyboard;
    keyboard.keys[VK_SHIFT] = (modifiers & kShiftBit) != 0 ? kKeyDown : 0;
    keyboard.keys[VK_CONTROL] = (modifiers & kCtrlBit) != 0 ? kKeyDown : 0;
    keyboard.keys[VK_SPACE] = (modifiers & kSpaceBit) != 0 ? kKeyDown : 0;
    keyboard.keys[VK_TAB] = (modifiers & kTabBit) != 0 ? kKeyDown : 0;
    return keyboard;
}

void PauseReplay(AppState& state) {
    // With no timer armed there is nothing to pause, which also makes a second pause harmless.
    if (!state.replaying || state.replayTimer == 0) {
        return;
    }
    KillReplayTimer(state);
    KeystrokeRecord& waiting = state.keystrokes[state.replayIndex];
    // E.g. a waiting delay of 3000 ms, paused 1200 ms after arming, leaves 1800 ms for
    // ResumeReplay to arm.
    const uint32_t elapsed = timeGetTime() - state.lastKeystrokeTime;
    if (elapsed < waiting.delay) {
        waiting.delay -= elapsed;
    } else {
        ++state.replayIndex;
    }
}

void ResumeReplay(AppState& state) {
    // The replayTimer == 0 test keeps a resume during a running replay from arming a second timer.
    if (state.replaying && state.replayTimer == 0 && state.replayIndex < state.keystrokeCount) {
        StartReplayTimer(state);
    }
}

// Unlike PauseReplay, this keeps the waiting delay as it was and leaves replaying set, so
// ResumeReplay starts that record's full delay over.
void InterruptReplay(AppState& state) {
    KillReplayTimer(state);
}

void DeleteKeystrokes(AppState& state) {
    // Killing the timer and clearing replaying first makes any tick still queued post nothing.
    if (state.replaying) {
        KillReplayTimer(state);
        state.replaying = 0;
    }
    // Offline, the replay still ends but no file is touched.
    if (state.offline) {
        return;
    }
    const std::string path = KeystrokeFilePath(state);
    std::error_code error;
    // remove returns false with no error when the file is already absent; only a real failure is
    // reported.
    if (!path.empty() && !std::filesystem::remove(path, error) && error) {
        std::cerr << "sonovis: cannot delete the keystroke file " << path << ": " << error.message()
                  << "\n";
    }
}

}  // namespace sv
