// Files kept beside a song: its own settings (generator, colours, parameters, channels) in
// "song.ini" and its recorded keystrokes in "song.mkp".
//
// A song's own settings file is a copy of image.ini (colours and generator parameters) plus
// "igen", "chan1-8" and "chan9-16" in section "SonoVis". Saving it takes the current
// settings; applying it at every start of the song puts them back.
#pragma once

#include <string>

#include "app/AppState.h"

namespace sv {

inline constexpr const char* kPerSongSettingsExtension = ".INI";
inline constexpr const char* kPerSongKeystrokesExtension = ".MKP";

// The name of a per-song file: the song path with its first ".mid" (in any case) and
// everything after it replaced by `extension` (".INI" or ".MKP"), each letter in the case of
// the letter it replaces: "song.mid" gives "song.ini", "SONG.MID" gives "SONG.INI". The empty
// text when the path holds no ".mid": such a song has no per-song files.
std::string PerSongFileName(const std::string& songPath, const std::string& extension);
// The same for the current song, songs[currentSong] (the empty text without a current song).
std::string PerSongFileName(const AppState& state, const std::string& extension);

// Saves the current settings as the current song's own (OK pressed with Ctrl held): a copy of
// image.ini with the current generator and the main settings file's channel choices added.
// When the file cannot be written (a read-only music folder) or the song has no per-song
// name, a message box over the main window says so. Returns true when the file was written.
bool SavePerSongSettings(AppState& state);

// Applies the current song's own settings, if it has a settings file, before its generator is
// bound: the file replaces image.ini; its generator becomes `currentGenerator` (a position
// outside the catalogue counts as 0) and its channels `channelMask` (the player is told), and
// both are written into the main settings file. A song without such a file changes nothing.
void LoadPerSongSettings(AppState& state);

// Deletes the current song's own settings file (the "X" command). A song without one is no
// error, and the offline render deletes nothing. Returns false only when the file exists and
// cannot be removed.
bool DeletePerSongSettings(AppState& state);

enum class CopyResult {
    Copied,
    SourceUnreadable,  // the target is unchanged
    TargetUnwritable,  // the target is unchanged
};
// Copies a settings file byte for byte. The target is replaced atomically (a temporary file
// renamed over it), so a crash never leaves half a file.
CopyResult CopySettingsFile(const std::string& source, const std::string& target);

}  // namespace sv
