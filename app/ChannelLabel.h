// The label a dialog shows for a MIDI channel and its track name.
#pragma once

#include <cstddef>
#include <string>

namespace sv {

// Track names are raw bytes from the song: valid UTF-8 stays as it is, any other name is read
// as Latin-1 (the usual encoding of track names in MIDI files). The result is UTF-8.
std::string TrackNameText(const std::string& rawName);

// "NN - " and the track name padded with blanks or cut to exactly 14 characters (characters,
// not bytes, so a name is never cut inside one), e.g. "01 - Acoustic Grand" for channel 1
// named "Acoustic Grand Piano". `channel` is 1..16.
std::string ChannelLabel(int channel, const std::string& rawName);

// `utf8` cut or padded with blanks to exactly `characters` characters (never cut inside one).
std::string FitToCharacters(const std::string& utf8, size_t characters);

}  // namespace sv
