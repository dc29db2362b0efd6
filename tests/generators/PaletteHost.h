// The host side of the palette generators' tests: a top-level window titled "SONOVIS" (the
// generators look it up by that title to own their notice and to put the default palette
// back), its device context, and the palette-index values its pixels show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Types.h"
#include "platform/Window.h"
#include "tests/imagelib/PluginLoader.h"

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
        int lit = 0;
        for (uint32_t pixel : Pixels()) {
            lit += pixel != 0 ? 1 : 0;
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

// Every drawing call on a device context, with the pen and brush it was drawn with.
struct CallRecorder : sv::DrawRecorder {
    void OnDraw(sv::DcHandle, const sv::DrawCall& call) override {
        calls.push_back(call);
        pens.push_back(sv::DescribeObject(call.pen));
        brushes.push_back(sv::DescribeObject(call.brush));
    }
    std::vector<sv::DrawCall> calls;
    std::vector<sv::ObjectInfo> pens;
    std::vector<sv::ObjectInfo> brushes;
};

// 0xRRGGBB of a palette entry, as presenting shows it.
inline uint32_t ShownEntry(const sv::PaletteEntry& entry) {
    return (static_cast<uint32_t>(entry.red) << 16) | (static_cast<uint32_t>(entry.green) << 8) |
           entry.blue;
}

// Binds the generator with entry-point prefix `prefix` from the built SV_IMG2.so, looking its
// entry points up by their mixed-case names as the host does, and plays two notes on the
// host's window: something is drawn in the generator's realised palette, DeInit puts the
// default palette back, and nothing leaks.
inline void DriveThePlugIn(PaletteHost& host, const std::string& prefix) {
    using Plain = void (*)();
    using Size = void (*)(int16_t, int16_t, int16_t);
    using Note = void (*)(int16_t, int16_t, int16_t, int16_t);
    const int liveBefore = sv::LiveObjectCount();
    {
        Plugin plugin(2);
        const auto init = plugin.Get<Plain>(prefix + "Init");
        const auto displaySize = plugin.Get<Size>(prefix + "DisplaySize");
        const auto noteOn = plugin.Get<Note>(prefix + "NoteOn");
        const auto deInit = plugin.Get<Plain>(prefix + "DeInit");
        for (const char* name : {"AssignColors", "Key", "Idle", "NoteOff", "AllNotesOff"}) {
            EXPECT_NE(sv::FindExport(plugin.Handle(), prefix + name), nullptr) << name;
        }
        ASSERT_TRUE(init && displaySize && noteOn && deInit);
        host.Resize(640, 480);
        init();
        displaySize(640, 480, host.DcWord());
        noteOn(host.DcWord(), 0, 60, 100);
        noteOn(host.DcWord(), 0, 62, 100);
        EXPECT_GT(host.LitPixels(), 0);
        EXPECT_NE(host.Surface().RealisedPalette(), sv::GetStockObject(sv::DEFAULT_PALETTE));
        deInit();
        EXPECT_EQ(host.Surface().RealisedPalette(), sv::GetStockObject(sv::DEFAULT_PALETTE));
    }
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
}

}  // namespace svtest
