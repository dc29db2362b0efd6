// The palette generators' add-on to the generator fixture: a top-level window titled "SONOVIS"
// as the host's (its device context, and the palette-index values its pixels show), and the
// fixture that drives a generator on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/draw/Gdi.h"
#include "platform/window/Window.h"
#include "tests/generators/GeneratorHarness.h"

namespace svtest {

class PaletteHost {
  public:
    PaletteHost() {
        sv::RegisterWindowClass("SVPALETTEHOST", &HostProc);  // false once registered
        window_ = sv::CreateAppWindow("SVPALETTEHOST", "SONOVIS");
        EXPECT_NE(window_, 0);
    }
    ~PaletteHost() {
        ReleaseDc();
        if (window_ != 0) {
            sv::DestroyWindow(window_);
        }
    }
    PaletteHost(const PaletteHost&) = delete;
    PaletteHost& operator=(const PaletteHost&) = delete;

    sv::WindowHandle Window() const { return window_; }

    // Sizes the window (its framebuffer becomes black) and returns a device context of it,
    // as the host lends one to the generator's calls.
    sv::DcHandle Resize(int width, int height) {
        ReleaseDc();
        EXPECT_TRUE(sv::MoveWindow(window_, 0, 0, width, height, false));
        dc_ = sv::GetDC(window_);
        EXPECT_NE(dc_, 0);
        return dc_;
    }
    sv::DcHandle Dc() const { return dc_; }
    int16_t DcWord() const { return static_cast<int16_t>(dc_); }
    sv::Framebuffer& Surface() const { return *sv::WindowFramebuffer(window_); }

    // The host's repaint: the whole window black again.
    void FillBlack() const { Surface().Fill(0); }

    std::vector<uint32_t> Pixels() const {
        const sv::Framebuffer& surface = Surface();
        const uint32_t* p = surface.Pixels();
        return {p, p + static_cast<size_t>(surface.Width()) * surface.Height()};
    }
    int LitPixels() const {
        const sv::Framebuffer& surface = Surface();
        const uint32_t* p = surface.Pixels();
        const size_t count = static_cast<size_t>(surface.Width()) * surface.Height();
        int lit = 0;
        for (size_t i = 0; i < count; ++i) {
            lit += p[i] != 0 ? 1 : 0;
        }
        return lit;
    }
    // The colour pixel (x, y) is shown in, 0xRRGGBB.
    uint32_t Shown(int x, int y) const { return sv::DisplayedPixel(Surface(), Surface().At(x, y)); }
    // Closes the window, as when the host has gone.
    void Close() {
        ReleaseDc();
        sv::DestroyWindow(window_);
        window_ = 0;
    }

  private:
    static intptr_t HostProc(sv::WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
        return sv::DefWindowProc(window, message, wParam, lParam);
    }
    void ReleaseDc() {
        if (dc_ != 0) {
            sv::ReleaseDC(window_, dc_);
            dc_ = 0;
        }
    }

    sv::WindowHandle window_ = 0;
    sv::DcHandle dc_ = 0;
};

// 0xRRGGBB of a palette entry, as presenting shows it.
inline uint32_t ShownEntry(const sv::PaletteEntry& entry) {
    return (static_cast<uint32_t>(entry.red) << 16) | (static_cast<uint32_t>(entry.green) << 8) |
           entry.blue;
}

// The palette generators' fixture: the generator drawn on the framebuffer of a host window
// titled "SONOVIS" (the generators look it up by that title to own their notice and to put
// the default palette back), whose device context Start lends it.
class PaletteHarness : public GeneratorHarness {
  protected:
    using GeneratorHarness::GeneratorHarness;

    // Init and DisplaySize with the window's device context, as the host binds a generator.
    void Start(int width, int height) override {
        Stop();
        host_.Resize(width, height);
        entry_.init();
        entry_.displaySize(static_cast<int16_t>(width), static_cast<int16_t>(height), Dc());
        started_ = true;
    }
    // DeInit, as the host unbinds a generator; the window keeps its device context.
    void Stop() override {
        if (started_) {
            entry_.deInit();
            started_ = false;
        }
    }
    int16_t Dc() const override { return host_.DcWord(); }

    // For CheckPlugin's `whileBound`: two notes on the host's window draw something in the
    // generator's realised palette, and DeInit puts the default palette back.
    void TwoNotesDrawInTheRealisedPalette() {
        Start(640, 480);
        On(0, 60, 100);
        On(0, 62, 100);
        EXPECT_GT(host_.LitPixels(), 0);
        EXPECT_NE(host_.Surface().RealisedPalette(), sv::GetStockObject(sv::DEFAULT_PALETTE));
        Stop();
        EXPECT_EQ(host_.Surface().RealisedPalette(), sv::GetStockObject(sv::DEFAULT_PALETTE));
    }

    PaletteHost host_;
    bool started_ = false;
};

}  // namespace svtest
