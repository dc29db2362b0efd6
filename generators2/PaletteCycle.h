// The palette animation that "Color Cube" and "Spiral Carpet" share: a logical palette of
// entries reserved for animation, shapes drawn once in palette-index colours, and a band of
// graded colours that every palette step moves one entry further, so the picture changes
// without a pixel being redrawn. Also the notice for displays without palettes and the
// default palette put back when the generator is unbound.
//
// All functions run on the host's user-interface thread.
#pragma once

#include <cstdint>

#include "imagelib/ChannelParams.h"
#include "platform/Types.h"
#include "platform/draw/Gdi.h"

namespace sv {

// The three colour factors of the band, 32-bit floats as the band arithmetic needs them.
struct ColourFactors {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// How a generator's band looks.
struct BandShape {
    uint16_t entries;  // palette size; the phase runs 0 .. entries - 1
    uint16_t length;   // band entries (at most `entries`); the rest stay black
    int32_t step;      // component growth per band entry, before the factor
    int32_t lift;      // a component value below this is raised by it (0: none)
};

// The largest palette a generator animates.
inline constexpr uint16_t kMaxCycleEntries = 256;

// An animated palette with its moving band. Owns its palette object from Create to Delete.
class PaletteCycle {
  public:
    explicit PaletteCycle(BandShape shape) : shape_(shape) {}
    PaletteCycle(const PaletteCycle&) = delete;
    PaletteCycle& operator=(const PaletteCycle&) = delete;

    // Creates the palette: every entry black and PC_RESERVED; phase 0. A palette this
    // object still holds is deleted first. The palette is 0 when the object table is full;
    // every operation below then does nothing.
    void Create();
    // Puts the default palette back on the host window (RestoreDefaultPalette), then
    // deletes the palette. Without a palette it does nothing.
    void Delete();

    GdiHandle Handle() const { return palette_; }
    int16_t Phase() const { return phase_; }
    // Tests set the phase directly; values outside 0 .. entries - 1 are not expected.
    void SetPhase(int16_t phase) { phase_ = phase; }
    ColourFactors& Factors() { return factors_; }
    const ColourFactors& Factors() const { return factors_; }

    // The palette generators' DisplaySize: shows the notice when `dc` has no palettes
    // (NoticeIfNoPalette), records the drawing area's size, and with a device context (the
    // call that follows Init; later size changes pass 0) creates the palette afresh. Returns
    // whether it did.
    bool DisplaySize(int16_t width, int16_t height, DcHandle dc);

    // Selects the palette into `dc` as a foreground palette and realises it, so that
    // palette-index pixels on that device's surface are shown through it.
    void Realise(DcHandle dc) const;

    // `count` palette steps (none when count <= 0). One step writes all entries of the
    // palette: the band starts at entry `phase` and wraps at the palette's end; entry j of
    // the band gets, for each of red, green and blue, v = trunc(step × j × factor), raised
    // by `lift` when below it, of which the low 8 bits count; every other entry is black.
    // Then the phase advances by one, wrapping to 0.
    void Steps(int32_t count);

    // The steps a note of `channel` makes: cycleSpeed[channel] (none for a channel outside
    // 0..15).
    void StepsForNote(int16_t channel, const ChannelValues& cycleSpeed);

    // The entries one step would write at the current phase, into `out[0 .. entries - 1]`.
    void BuildEntries(PaletteEntry* out) const;

  private:
    BandShape shape_;
    GdiHandle palette_ = 0;
    int16_t phase_ = 0;
    ColourFactors factors_;
};

// The cycle-speed keys both generators handle: 0x72 lowers, 0x73 raises the selected
// channels' values by 1 within 1..50. Returns 1 for these two codes, else 0 (nothing changed).
int16_t CycleSpeedKey(int16_t argument, ChannelValues& cycleSpeed);

// The value of one band component: the low 8 bits of trunc(step × j × factor) (raised by
// `lift` first when it is below `lift`). The float factor times the integer is formed
// exactly (in double precision) before it is truncated toward zero.
uint8_t BandComponent(const BandShape& shape, int32_t j, float factor);

// Factors drawn when a generator initialises: for red, green and blue in that order,
// (r × 300 / 32768) / 100, i.e. one of 0.00 .. 2.99. Draws three random numbers.
ColourFactors DrawStartFactors();
// Factors drawn when the colours are renewed: a base c = r × 800 / 32768, then for red,
// green and blue in that order ((c × r) / 32768 + 50) / 100 with a fresh r each, i.e. one of
// 0.50 .. 8.48. Draws four random numbers.
ColourFactors DrawRenewedFactors();

// When `dc` is a device context (not 0) whose raster capabilities lack RC_PALETTE, shows the
// notice that the generator needs a 256-colour display: a modal message box with a stop icon,
// owned by the top-level window titled "SONOVIS". Without such a window nothing is shown.
void NoticeIfNoPalette(DcHandle dc);

// Selects the stock default palette into a device context of the window titled "SONOVIS"
// and realises it, giving the reserved entries back. Does nothing when there is no such
// window (the host has gone, or the generator runs offline).
void RestoreDefaultPalette();

}  // namespace sv
