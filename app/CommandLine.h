// The program's command line.
//
//   sonovis [--scale N|auto] [FILE]    start the show; FILE becomes the song list
//   sonovis --live [--midi-in PATH]    the show on live MIDI input alone
//   sonovis --list-devices             the MIDI output devices as the configuration lists them
//   sonovis --scan [--json] FILE...    track names, channels and length of songs
//   sonovis --render OUT --song FILE [...]   the show in virtual time: PNG frames, a stream
//                                            or a video file with its sound
//                                            (--keys FILE: a recorded performance replayed)
//   sonovis --help | --version
#pragma once

#include <string>
#include <vector>

namespace sv {

struct CommandLine {
    enum class Mode { Show, Help, Version, ListDevices, Scan, Render, Invalid } mode = Mode::Show;
    std::string songPath;                      // Show: the song given, or empty
    bool live = false;                         // Show: live input only, no song
    std::string midiInPath;                    // Show: a MIDI byte stream to read, or empty
    std::string scale;                         // Show: --scale as given (checked), or empty
    bool json = false;                         // Scan
    std::vector<std::string> files;            // Scan
    std::vector<std::string> renderArguments;  // Render: everything after --render
    std::string error;                         // Invalid: what was wrong
};

// Everything that is not an option (nor an option's value) is the song: the rest of the
// command line joined with blanks into one path, as a file manager's "sonovis %f" or a
// shell's unquoted path with blanks gives it.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
std::string UsageText();
// The generators --generator accepts, numbered as the configuration dialog lists them (an
// explanation instead when none are installed).
std::string GeneratorListText(const std::vector<std::string>& names);

}  // namespace sv
