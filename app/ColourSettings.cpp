/*
 * Reads and writes the sixteen channel keys and the "random" key of section Colors in the image
 * settings file. That file is Program().imageSettingsFile when one is set, and otherwise image.ini
 * in the install directory. Reading falls back key by key to kDefaultColorIndex. Writing tries
 * every key and reports whether all of them succeeded.
 */
#include "app/ColourSettings.h"

#include <charconv>
#include <optional>

#include "app/Program.h"
#include "platform/files/Profile.h"

namespace sv {
namespace {

constexpr const char* kColorsSection = "Colors";
// The value is read as into a 20-character buffer (terminator included).
constexpr size_t kValueChars = 19;

std::string ChannelKey(int channel) {
    return "channel" + std::to_string(channel);
}

// The number at the start of `text` as "%d" reads it: leading blanks, an optional sign, digits.
std::optional<int32_t> LeadingNumber(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return std::nullopt;
    }
    // A single '+' is skipped because from_chars rejects it; for example, " +7" reads 7. "+-" is
    // left alone so that from_chars fails and "+-5" does not read as -5.
    if (text[start] == '+' && text.compare(start, 2, "+-") != 0) {
        ++start;  // from_chars takes a minus sign only
    }
    int32_t value = 0;
    const char* first = text.data() + start;
    // Trailing text is ignored, so "12abc" reads 12. A value too large for int32_t sets an error
    // and gives no number, so the channel default is used.
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc{} || end == first) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string ImageIniFile() {
    const std::string& chosen = Program().imageSettingsFile;
    return chosen.empty() ? InstallFilePath("image.ini") : chosen;
}

ColourSettings ReadColourSettings() {
    const std::string path = ImageIniFile();
    ColourSettings settings;
    for (int channel = 1; channel <= kChannels; ++channel) {
        const int16_t fallback = kDefaultColorIndex[channel - 1];
        const std::string text = ReadProfileString(path, kColorsSection, ChannelKey(channel),
                                                   std::to_string(fallback), kValueChars);
        // The default is used twice: ReadProfileString returns its text when the key is missing,
        // and value_or applies it when the text is not a number.
        settings.channelIndex[channel - 1] = LeadingNumber(text).value_or(fallback);
    }
    settings.random = ReadProfileInt(path, kColorsSection, "random", 1);
    return settings;
}

bool WriteColourSettings(const ColourSettings& settings) {
    const std::string path = ImageIniFile();
    bool written = true;
    for (int channel = 1; channel <= kChannels; ++channel) {
        // The write comes before "&& written", so it still runs after an earlier key has failed.
        written = WriteProfileString(path, kColorsSection, ChannelKey(channel),
                                     std::to_string(settings.channelIndex[channel - 1])) &&
                  written;
    }
    return WriteProfileString(path, kColorsSection, "random", std::to_string(settings.random)) &&
           written;
}

}  // namespace sv
