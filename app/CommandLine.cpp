/*
 * Splits the program's arguments into a CommandLine: a mode, flags, a song path or scan files, or
 * an error text. When "--render" comes first, the remaining arguments are handed on unparsed for
 * the renderer. Otherwise one pass sorts options from positional arguments, then the combinations
 * are checked in a fixed order and the positional arguments are joined into one song path.
 * GeneratorListText and UsageText build the help texts printed elsewhere.
 */
#include "app/CommandLine.h"

#include "app/PixelScale.h"

namespace sv {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    // "--render" counts only as the first argument; anywhere else it reaches the unknown-option
    // branch and the result is Invalid.
    if (!arguments.empty() && arguments.front() == "--render") {
        result.mode = CommandLine::Mode::Render;
        result.renderArguments.assign(arguments.begin() + 1, arguments.end());
        return result;
    }
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        // Anything that starts with "-" is an option, so a mistyped one ("-x") is never taken
        // for a song and written into the settings; "--" lets a song's name start with "-".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
        } else if (argument == "--live") {
            result.live = true;
        } else if (argument == "--midi-in") {
            // An empty next argument is rejected too. Otherwise ++k consumes the path, so it is
            // never read again as an option or a song.
            if (k + 1 == arguments.size() || arguments[k + 1].empty()) {
                result.mode = CommandLine::Mode::Invalid;
                result.error = "--midi-in needs a path (a MIDI device or a named pipe)";
                return result;
            }
            result.midiInPath = arguments[++k];
        } else if (argument == "--scale") {
            // ParsePixelScale only checks the text. The text itself is kept, so "auto" goes on
            // unchanged.
            if (k + 1 >= arguments.size() || !ParsePixelScale(arguments[k + 1])) {
                result.mode = CommandLine::Mode::Invalid;
                result.error = "--scale takes a whole number 1.." +
                               std::to_string(kLargestPixelScale) + " or auto";
                return result;
            }
            result.scale = arguments[++k];
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            // These mode options overwrite one another, so the last one wins. For example, "--help
            // --version" gives Version.
            result.mode = CommandLine::Mode::Help;
        } else if (argument == "--version") {
            result.mode = CommandLine::Mode::Version;
        } else if (argument == "--list-devices") {
            result.mode = CommandLine::Mode::ListDevices;
        } else if (argument == "--scan") {
            result.mode = CommandLine::Mode::Scan;
        } else if (argument == "--json") {
            result.json = true;
        } else {
            // The first unknown option ends parsing at once; later arguments are never looked at.
            result.mode = CommandLine::Mode::Invalid;
            result.error = "unknown option " + argument;
            return result;
        }
    }
    // This check runs before the --scan file check, so "--scan --live" reports this error rather
    // than the missing files.
    if ((result.live || !result.midiInPath.empty()) && result.mode != CommandLine::Mode::Show) {
        result.mode = CommandLine::Mode::Invalid;
        result.error = "--live and --midi-in go with the show only";
        return result;
    }
    if (!result.scale.empty() && result.mode != CommandLine::Mode::Show) {
        result.mode = CommandLine::Mode::Invalid;
        result.error = "--scale goes with the show (or --render), not with other commands";
        return result;
    }
    // With no files the mode becomes Invalid, yet files is still assigned and the function returns
    // here, before the --json check.
    if (result.mode == CommandLine::Mode::Scan) {
        if (positional.empty()) {
            result.mode = CommandLine::Mode::Invalid;
            result.error = "--scan needs at least one file";
        }
        result.files = positional;
        return result;
    }
    if (result.live && !positional.empty()) {
        result.mode = CommandLine::Mode::Invalid;
        result.error = "--live plays no song; leave out the file";
        return result;
    }
    // Every --scan command has already returned, so reaching here with --json always means it came
    // with another mode.
    if (result.json) {
        result.mode = CommandLine::Mode::Invalid;
        result.error = "--json only goes with --scan";
        return result;
    }
    // The song path is the whole rest of the command line, as one text.
    for (const std::string& piece : positional) {
        // The pieces are joined with one space each. For example, "My" and "Song.mid" give "My
        // Song.mid", which puts back a name the shell split at a blank.
        result.songPath += (result.songPath.empty() ? "" : " ") + piece;
    }
    return result;
}

std::string GeneratorListText(const std::vector<std::string>& names) {
    if (names.empty()) {
        return "\nNo image generators are installed, so --generator takes none; install the\n"
               "plug-ins SV_IMG1.so and SV_IMG2.so in the install directory.\n";
    }
    std::string text = "\n--generator takes a number or a name (any case):\n";
    for (size_t k = 0; k < names.size(); ++k) {
        // Entries are numbered from 1, in the order the names are given.
        text += "  " + std::to_string(k + 1) + "  " + names[k] + "\n";
    }
    return text;
}

std::string UsageText() {
    return "Usage: sonovis [--scale N|auto] [--midi-in PATH] [FILE]\n"
           "       sonovis --live [--midi-in PATH]\n"
           "       sonovis --list-devices\n"
           "       sonovis --scan [--json] FILE...\n"
           "       sonovis --render OUTDIR|OUT.mp4|OUT.mkv|OUT.webm|OUT.y4m|- --song FILE\n"
           "               [--format png|y4m|mp4|mkv|webm] [--audio OUT.wav]\n"
           "               [--generator N|NAME] [--size WxH] [--fps N] [--start S]\n"
           "               [--seconds S] [--seed N] [--idlerate N] [--keys FILE|none]\n"
           "               [--crf N] [--preset NAME] [--scale N|auto]\n"
           "       sonovis --help | --version\n"
           "\n"
           "Plays Standard MIDI Files and fills the screen with pictures that answer every\n"
           "note. FILE becomes the song list of the configuration dialog.\n"
           "\n"
           "  --scale N|auto   draw into a framebuffer N times smaller than the window and\n"
           "                   show it N times larger, pixel for pixel (the setting \"scale\",\n"
           "                   default 1); auto: the largest N that still draws 640x480\n"
           "  --live           run the show on live MIDI input alone, without a song and\n"
           "                   without the configuration dialog (the stored choices)\n"
           "  --midi-in PATH   also read MIDI input from PATH, a MIDI device\n"
           "                   (/dev/snd/midiC*D*) or a named pipe; the ALSA sequencer\n"
           "                   port \"SONOVIS Input\" always listens, and connects at start to\n"
           "                   the port the setting \"midiin\" names (e.g. 20:0)\n"
           "  --list-devices   list the MIDI output devices (the dialog's positions) and the\n"
           "                   MIDI input ports\n"
           "  --scan           print each file's channels, track names and length\n"
           "  --json           with --scan: one JSON object per file\n"
           "  --render         play FILE in virtual time without a display and write frame k\n"
           "                   (the picture at start + k/fps) as OUTDIR/frame_000000.png ...,\n"
           "                   or, for a name ending in .y4m or - (standard output), as a\n"
           "                   YUV4MPEG2 stream (4:2:0, C420jpeg) to pipe into a video\n"
           "                   encoder; OUT.mp4 (H.264 + AAC), OUT.mkv (H.264 + FLAC) and\n"
           "                   OUT.webm (VP9 + Opus) are videos with the show's sound, in\n"
           "                   sync; --format overrides the name's choice; --audio writes\n"
           "                   the sound alone as a WAV file; --crf (18) and --preset\n"
           "                   (veryfast) tune H.264; Ctrl+C ends the file early;\n"
           "                   defaults: 640x480 at 30 fps for frames, 1920x1080 at 60 fps\n"
           "                   for videos, the whole song (with its last notes' release),\n"
           "                   the settings' generator, seed 1, the settings' idle rate\n"
           "  --keys           with --render: replay the keystrokes recorded in FILE (a .mkp\n"
           "                   file) at their moments instead of the song's own; none replays\n"
           "                   nothing. A render writes and deletes no file of the user's\n";
}

}  // namespace sv
