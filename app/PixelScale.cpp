/*
 * Turns the user's pixel-scale choice into the window's scale: ParsePixelScale reads the text
 * ("auto" as 0), ChosenPixelScale prefers the command line over the setting, ResolvePixelScale
 * turns auto into a number for the window size, and ApplyPixelScale hands the result to the
 * window.
 */
#include "app/PixelScale.h"

#include <charconv>
#include <iostream>

#include "app/Program.h"
#include "app/SettingsTable.h"
#include "platform/window/Window.h"

namespace sv {

std::optional<int> ParsePixelScale(const std::string& text) {
    if (text == "auto") {
        return 0;
    }
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // Trailing characters ("2x"), signs or values outside 1..kLargestPixelScale are all rejected,
    // so "0" cannot pass for "auto".
    if (text.empty() || error != std::errc() || stop != end || value < 1 ||
        value > kLargestPixelScale) {
        return std::nullopt;
    }
    return value;
}

int ResolvePixelScale(int choice, int width, int height) {
    if (choice >= 1) {
        return choice;
    }
    int scale = 1;
    // For 1920 x 1080, scale 2 gives 960 x 540, which is kept; scale 3 gives 640 x 360, which is
    // below 480 high, so the result is 2.
    for (int next = 2; next <= kLargestPixelScale; ++next) {
        // The same rounding as the window's client area.
        if ((width + next - 1) / next < kAutoScaleMinWidth ||
            (height + next - 1) / next < kAutoScaleMinHeight) {
            break;
        }
        scale = next;
    }
    return scale;
}

int ChosenPixelScale() {
    const std::string& option = Program().scaleOption;
    if (!option.empty()) {
        // The command line was checked when it was read.
        return ParsePixelScale(option).value_or(1);
    }
    const std::string setting = ReadTextSetting(Setting::Scale);
    if (std::optional<int> choice = ParsePixelScale(setting)) {
        return *choice;
    }
    // The bad setting is reported on each call.
    std::cerr << "sonovis: the setting scale=" << setting << " in " << Program().settingsFile
              << " is not a pixel scale (1.." << kLargestPixelScale
              << " or auto); drawing at scale 1. Correct or remove it.\n";
    return 1;
}

void ApplyPixelScale(WindowHandle window, int width, int height) {
    SetWindowScale(window, ResolvePixelScale(ChosenPixelScale(), width, height));
}

}  // namespace sv
