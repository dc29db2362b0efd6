// Every key of the main settings file (the install directory's "sonovis.ini", section
// "SonoVis"), with its type and default, and the typed reads and writes that go through it.
// No other code names a key of that file: a key is added here or not at all.
#pragma once

#include <cstddef>
#include <string>

namespace sv {

// Each key with who writes it. Integers are written as decimal text.
enum class Setting {
    // "file": the song list, full paths separated by blanks (a path with a blank quoted).
    // Written by start-up (a song named on the command line) and by the configuration
    // dialog's OK.
    File,
    // "igen": catalogue position of the current generator. Written by the configuration
    // dialog's OK, the generator keys, the random generator at a song change and a song's own
    // settings when it starts.
    Generator,
    // "chan1-8": graphics enabled for channels 1..8, bit n = channel n+1. Written by the
    // configuration dialog's OK, the "g" key and a song's own settings when it starts.
    Channels1To8,
    Channels9To16,  // "chan9-16": the same for channels 9..16, by the same writers
    // "port": position of the MIDI output in the configuration dialog's device list (with the
    // mapper listed, 0 = the mapper and n = device n-1). Written by the dialog's OK.
    Port,
    ControlBar,  // "controlbar": 1 = show the control bar; by the configuration dialog's OK
    // "totaltime": the total playing time text the configuration dialog shows, so that it
    // need not read every song when it opens; by the dialog's OK.
    TotalTime,
    FilePath,     // "filepath": folder of the last song selection; by the file selection
    IdleRate,     // "idlerate": animation steps per second, 0 = unpaced; only read
    SoundFont,    // "soundfont": the built-in synthesizer's SoundFont, empty = default; read
    AudioDriver,  // "audiodriver": its audio driver, empty = PulseAudio, ALSA, none; read
    MaxEvents,    // "maxevents": the most events a song may have; only read
    // "midiin": the ALSA sequencer port the MIDI input connects to at start ("20:0" or a
    // client's name), empty = none (other programs may still connect to "SONOVIS Input");
    // only read.
    MidiIn,
    // "scale": the main window's pixel scale, a whole number or "auto" (PixelScale.h); only
    // read, and --scale wins over it.
    Scale,
};

enum class SettingType { Text, Integer };

struct SettingRow {
    Setting setting;
    const char* key;
    SettingType type;
    // The value a missing key reads as. For Setting::File it names a file in the install
    // directory (the demo song), which ReadTextSetting turns into a full path.
    const char* defaultValue;
    // The longest value a read returns, in characters; std::string::npos = no limit.
    size_t maxChars;
};

// The row of a setting (every Setting has exactly one).
const SettingRow& SettingInfo(Setting setting);
// The key as written in the file, e.g. "chan1-8".
const char* SettingKey(Setting setting);

// Reads from the main settings file; a missing key gives the row's default.
std::string ReadTextSetting(Setting setting);
int ReadIntSetting(Setting setting);
// The same with another default, for the readers that need one of their own (saving a
// per-song file counts a missing channel key as no channel).
int ReadIntSetting(Setting setting, int defaultValue);

// Writes to the main settings file at once; integers as decimal text. False when the file
// cannot be written.
bool WriteTextSetting(Setting setting, const std::string& value);
// While false (the offline render), writes change nothing on disk and report success: a
// render plays with the user's settings without touching them. True at start.
void SetSettingsWritable(bool writable);
bool WriteIntSetting(Setting setting, int value);

}  // namespace sv
