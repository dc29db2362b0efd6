#include "generators2/PaletteCycle.h"

#include <array>

#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/KeyTable.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"

namespace sv {

namespace {

// The title of the host's main window, which owns the notice and lends its device context
// for putting the default palette back.
constexpr const char* kHostTitle = "SONOVIS";

constexpr const char* kNoticeText =
    "You must install a 256 color video device driver in order to use this Image Generator.  "
    "Refer to the Trouble Shooting section in the on-line help.";
constexpr const char* kNoticeCaption = "SONOVIS Notification";

constexpr uint16_t kPaletteVersion = 0x300;

PaletteEntry BlackReserved() {
    return PaletteEntry{0, 0, 0, PC_RESERVED};
}

}  // namespace

uint8_t BandComponent(const BandShape& shape, int32_t j, float factor) {
    // A float times a small integer is exact in double precision, so the truncation sees the
    // true product (a float product could round 28.9999 up to 29).
    auto value =
        static_cast<int32_t>(static_cast<double>(shape.step * j) * static_cast<double>(factor));
    if (value < shape.lift) {
        value += shape.lift;
    }
    return static_cast<uint8_t>(value);
}

void PaletteCycle::Create() {
    Delete();
    std::array<PaletteEntry, kMaxCycleEntries> entries;
    entries.fill(BlackReserved());
    palette_ = CreatePalette(kPaletteVersion, entries.data(), shape_.entries);
    phase_ = 0;
}

void PaletteCycle::Delete() {
    if (palette_ == 0) {
        return;
    }
    RestoreDefaultPalette();
    DeleteObject(palette_);
    palette_ = 0;
}

bool PaletteCycle::DisplaySize(int16_t width, int16_t height, DcHandle dc) {
    NoticeIfNoPalette(dc);
    Area() = {width, height};
    if (dc == 0) {
        return false;
    }
    Create();
    return true;
}

void PaletteCycle::Realise(DcHandle dc) const {
    if (palette_ == 0) {
        return;
    }
    SelectPalette(dc, palette_, false);
    RealizePalette(dc);
}

void PaletteCycle::BuildEntries(PaletteEntry* out) const {
    for (uint16_t i = 0; i < shape_.entries; ++i) {
        out[i] = BlackReserved();
    }
    for (int32_t j = 0; j < shape_.length; ++j) {
        PaletteEntry& entry = out[(phase_ + j) % shape_.entries];
        entry.red = BandComponent(shape_, j, factors_.red);
        entry.green = BandComponent(shape_, j, factors_.green);
        entry.blue = BandComponent(shape_, j, factors_.blue);
    }
}

void PaletteCycle::Steps(int32_t count) {
    if (palette_ == 0) {
        return;
    }
    std::array<PaletteEntry, kMaxCycleEntries> entries;
    for (int32_t s = 0; s < count; ++s) {
        BuildEntries(entries.data());
        AnimatePalette(palette_, 0, shape_.entries, entries.data());
        phase_ = static_cast<int16_t>(phase_ + 1);
        if (phase_ >= static_cast<int16_t>(shape_.entries)) {
            phase_ = 0;
        }
    }
}

void PaletteCycle::StepsForNote(int16_t channel, const ChannelValues& cycleSpeed) {
    if (channel >= 0 && channel < static_cast<int16_t>(cycleSpeed.size())) {
        Steps(cycleSpeed[static_cast<size_t>(channel)]);
    }
}

int16_t CycleSpeedKey(int16_t argument, ChannelValues& cycleSpeed) {
    const KeyEntry keys[] = {
        StepKey(0x72, cycleSpeed.data(), -1, 1, 50),  // F3
        StepKey(0x73, cycleSpeed.data(), 1, 1, 50),   // F4
    };
    return ApplyKey(argument, keys);
}

ColourFactors DrawStartFactors() {
    // Whole hundredths: the integer quotient first, then the division in float.
    const auto draw = [] { return static_cast<float>(ScaledRandom(300)) / 100.0f; };
    ColourFactors factors;
    factors.red = draw();
    factors.green = draw();
    factors.blue = draw();
    return factors;
}

ColourFactors DrawRenewedFactors() {
    const int32_t base = ScaledRandom(800);
    const auto draw = [base] { return static_cast<float>(ScaledRandom(base) + 50) / 100.0f; };
    ColourFactors factors;
    factors.red = draw();
    factors.green = draw();
    factors.blue = draw();
    return factors;
}

void NoticeIfNoPalette(DcHandle dc) {
    if (dc == 0 || (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0) {
        return;
    }
    const WindowHandle owner = FindWindowByTitle(kHostTitle);
    if (owner == 0) {
        return;
    }
    DialogMessageBox(owner, kNoticeText, kNoticeCaption, MB_OK | MB_ICONSTOP);
}

void RestoreDefaultPalette() {
    const WindowHandle host = FindWindowByTitle(kHostTitle);
    if (host == 0) {
        return;
    }
    const DcHandle dc = GetDC(host);
    if (dc == 0) {
        return;
    }
    SelectPalette(dc, GetStockObject(DEFAULT_PALETTE), false);
    RealizePalette(dc);
    ReleaseDC(host, dc);
}

}  // namespace sv
