// The configuration dialog's working state and the song part of its procedure (shared by the
// dialog's own files only).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/AppState.h"
#include "platform/Types.h"

namespace sv {

// Filled anew each time the dialog opens.
struct ConfigDialogState {
    AppState* config = nullptr;
    WindowHandle dialog = 0;
    std::string fileList;   // the "file" value for the songs
    std::string totalTime;  // the "totaltime" value: the songs' summed length as shown
    bool mapperListed = false;
    int initialPort = 0;       // device list position when the dialog opened
    int initialGenerator = 0;  // generator list position when the dialog opened
    // From the scan of the current song, for the colour and parameter dialogs: bit k set when
    // channel k+1 has notes, and each such channel's track name (empty for the others).
    uint16_t activeChannels = 0;
    std::array<std::string, 16> channelNames;
};

// The one instance.
ConfigDialogState& CurrentConfigDialog();

// Refills the song combo box from songs[0..songCount). With `scan`, every song is read and
// their summed length becomes totalTime, shown in the total field; a busy cursor, and after a
// moment a progress window, show while that runs.
void FillSongList(ConfigDialogState& dialogState, bool scan);
// Reads the current song: its length, its channels with their track names (the list and
// activeChannels / channelNames).
void ShowCurrentSong(ConfigDialogState& dialogState);
// The file selection of "Select File(s)": at most 50 songs; the folder is remembered.
void SelectFiles(ConfigDialogState& dialogState);
// A song's entry in the combo box: its file name, then " *" when it has its own settings
// file, " ^" when it has a keystroke file, " * ^" when it has both.
std::string SongEntryText(const std::string& path);

}  // namespace sv
