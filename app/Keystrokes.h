// Recording and replay of the keyboard commands given during a song.
//
// Every song without a keystroke file records the commands typed (or clicked on the control
// bar) with their gaps; "S" saves them beside the song, and the next start of that song posts
// them back to the main window at the same moments, where the ordinary command handlers run
// them. The replay timer is the main window's timer 1 (WM_TIMER runs ReplayStep).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/AppState.h"
#include "app/KeystrokeFile.h"

namespace sv {

inline constexpr uint32_t kReplayTimerId = 1;

// Modifier bits of a KeystrokeRecord.
inline constexpr uint16_t kShiftBit = 1;
inline constexpr uint16_t kCtrlBit = 2;
inline constexpr uint16_t kSpaceBit = 4;
inline constexpr uint16_t kTabBit = 8;

// The state of the 256 virtual keys as a command handler must see it: bit 7 set = down.
struct KeyboardState {
    std::array<uint8_t, 256> keys{};
    bool Down(int virtualKey) const { return (keys[virtualKey & 0xFF] & 0x80) != 0; }
    bool Shift() const;
    bool Ctrl() const;
    bool Space() const;
    bool Tab() const;
};

// Called right after a song opened: replays the song's keystrokes when it has any, otherwise
// starts recording.
void BeginKeystrokes(AppState& state);
// Reads the song's keystroke file into state.keystrokes (or the file chosen for the render,
// AppState::keystrokeFile); a missing, foreign or unreadable file gives no records.
void LoadKeystrokes(AppState& state);
// Writes the records beside the song (atomically); nothing when there are none or the show
// is offline. False when the file could not be written.
bool SaveKeystrokes(AppState& state);
// Appends a typed command to the recording, leaving out what is never recorded.
void RecordKeystroke(AppState& state, uint32_t message, uint16_t code);
// The main window's WM_TIMER handler for the replay timer: posts the next recorded keystroke.
void ReplayStep(AppState& state);
// The keyboard a handler must use for a message with this lParam: the real one, or for a
// replayed message (lParam 0 while replaying) the modifiers recorded with it.
KeyboardState KeyboardStateFor(const AppState& state, intptr_t lParam);

// Why the file at `path` cannot be replayed (unreadable, or no keystroke file), or the empty
// text when it can. For a file the user named explicitly; a song's own file that fails is
// quietly treated as absent.
std::string KeystrokeFileProblem(const std::string& path);

// "s": pauses a running replay, keeping the time left for the waiting record.
void PauseReplay(AppState& state);
// "p": resumes a paused replay with the waiting record's (remaining) delay.
void ResumeReplay(AppState& state);
// "?": stops the replay timer without keeping the time left.
void InterruptReplay(AppState& state);
// "D": ends a replay and deletes the song's keystroke file (not while offline).
void DeleteKeystrokes(AppState& state);

}  // namespace sv
