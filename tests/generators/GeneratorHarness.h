// A test fixture that binds one generator through its nine entry points and draws it on a
// small framebuffer, with the checks most generator tests share: lit pixels, a drawing
// recorder, the key table, the random show that must end on a black screen, and the
// plug-in's exports.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "platform/Gdi.h"
#include "tests/imagelib/ImageTestDirs.h"
#include "tests/imagelib/PluginLoader.h"

namespace svtest {

// A generator's nine entry points.
struct EntryPoints {
    void (*init)();
    void (*assignColors)(int16_t selector);
    void (*displaySize)(int16_t width, int16_t height, int16_t dc);
    int16_t (*key)(int16_t argument);
    void (*idle)(int16_t dc);
    void (*noteOn)(int16_t dc, int16_t channel, int16_t note, int16_t velocity);
    void (*noteOff)(int16_t dc, int16_t channel, int16_t note);
    void (*allNotesOff)(int16_t dc);
    void (*deInit)();
};

// Every drawing call on a device context, with the selected pen and brush as they were.
struct CallRecorder : sv::DrawRecorder {
    void OnDraw(sv::DcHandle, const sv::DrawCall& call) override {
        calls.push_back(call);
        pens.push_back(sv::DescribeObject(call.pen));
        brushes.push_back(sv::DescribeObject(call.brush));
    }
    void Clear() {
        calls.clear();
        pens.clear();
        brushes.clear();
    }
    std::vector<sv::DrawCall> calls;
    std::vector<sv::ObjectInfo> pens;
    std::vector<sv::ObjectInfo> brushes;
};

// The numbers the plug-in's random generator gives after being seeded with `seed`.
inline std::vector<int16_t> RandomDraws(uint32_t seed, int count) {
    sv::SeedImageRandomWith(seed);
    std::vector<int16_t> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(sv::ImageRandom());
    }
    return draws;
}
// r × n / 32768 for a drawn r, as the generators scale it.
inline int32_t Scaled(int16_t r, int32_t n) {
    return static_cast<int32_t>(static_cast<int64_t>(r) * n / 32768);
}
// The first seed whose first `count` draws satisfy `accept`.
inline uint32_t SeedWhere(int count,
                          const std::function<bool(const std::vector<int16_t>&)>& accept) {
    for (uint32_t seed = 1; seed < 1000000; ++seed) {
        if (accept(RandomDraws(seed, count))) {
            return seed;
        }
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

class GeneratorHarness : public ::testing::Test {
  protected:
    explicit GeneratorHarness(EntryPoints entry) : entry_(entry) {}

    void SetUp() override {
        sv::ReadImageInstallPath();
        dirs_.Write("Colors", "random", "0");  // every channel in its own default colour
    }
    void TearDown() override { Stop(); }

    // Init and DisplaySize on a fresh black framebuffer, as the host binds a generator.
    void Start(int width, int height) {
        Stop();
        surface_ = std::make_unique<sv::Framebuffer>(width, height);
        dc_ = sv::CreateSurfaceDC(surface_.get());
        ASSERT_NE(dc_, 0);
        entry_.init();
        entry_.displaySize(static_cast<int16_t>(width), static_cast<int16_t>(height), Dc());
    }
    // DeInit, as the host unbinds a generator, and the device context goes.
    void Stop() {
        if (dc_ != 0) {
            sv::SetDrawRecorder(dc_, nullptr);
            entry_.deInit();
            sv::DeleteDC(dc_);
            dc_ = 0;
        }
    }

    int16_t Dc() const { return static_cast<int16_t>(dc_); }
    void On(int channel, int note, int velocity = 100) {
        entry_.noteOn(Dc(), static_cast<int16_t>(channel), static_cast<int16_t>(note),
                      static_cast<int16_t>(velocity));
    }
    void Off(int channel, int note) {
        entry_.noteOff(Dc(), static_cast<int16_t>(channel), static_cast<int16_t>(note));
    }
    void Idle(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            entry_.idle(Dc());
        }
    }
    int16_t Key(int argument) { return entry_.key(static_cast<int16_t>(argument)); }
    void Record() { sv::SetDrawRecorder(dc_, &recorder_); }

    uint32_t At(int x, int y) const { return surface_->At(x, y); }
    int LitPixels() const {
        int lit = 0;
        const uint32_t* p = surface_->Pixels();
        const size_t count = static_cast<size_t>(surface_->Width()) * surface_->Height();
        for (size_t i = 0; i < count; ++i) {
            lit += p[i] != 0 ? 1 : 0;
        }
        return lit;
    }
    std::vector<uint32_t> Pixels() const {
        const uint32_t* p = surface_->Pixels();
        return {p, p + static_cast<size_t>(surface_->Width()) * surface_->Height()};
    }

    // Key codes the generator handles, each with what it does to the selected channels:
    // toggles the erase flag, or steps parameter `param` by `step`.
    struct KeyAction {
        uint8_t code;
        int param;  // -1: the erase toggle
        int step;
    };
    // Every code with selectors 0, 1, 4, 16 and 17 (which names no channel): handled codes
    // return 1 and change only the selected channels, all others return 0 and change nothing.
    // `base[p]` is a start value of parameter p that no step pushes past its range.
    void CheckKeyTable(int16_t generator, int16_t* toggles, const std::vector<KeyAction>& actions,
                       const std::array<int, 3>& base) {
        sv::GeneratorSettings& settings = sv::SettingsOf(generator);
        const int params = sv::FindGenerator(generator)->paramCount;
        for (int selector : {0, 1, 4, 16, 17}) {
            for (int code = 0; code < 256; ++code) {
                for (int c = 0; c < 16; ++c) {
                    for (int p = 0; p < params; ++p) {
                        settings.values[p][c] = static_cast<int16_t>(base[p] + c % 4);
                    }
                    toggles[c] = 1;
                }
                const KeyAction* action = nullptr;
                for (const KeyAction& a : actions) {
                    action = a.code == code ? &a : action;
                }
                ASSERT_EQ(Key(selector << 8 | code), action != nullptr ? 1 : 0)
                    << "code " << code << " selector " << selector;
                for (int c = 0; c < 16; ++c) {
                    const bool selected = action != nullptr && (selector == 0 || selector == c + 1);
                    for (int p = 0; p < params; ++p) {
                        const int change = selected && action->param == p ? action->step : 0;
                        ASSERT_EQ(settings.values[p][c], base[p] + c % 4 + change)
                            << "code " << code << " selector " << selector << " channel " << c
                            << " parameter " << p;
                    }
                    const int toggle = selected && action->param < 0 ? 0 : 1;
                    ASSERT_EQ(toggles[c], toggle)
                        << "code " << code << " selector " << selector << " channel " << c;
                }
            }
        }
    }

    // A random show with the erase toggles on: notes on and off, idle steps, key changes
    // (every code but 0x71, which would switch erasing off), colour re-assignments and, with
    // `resize`, size changes; then every note ends. The exclusive-or bookkeeping is exact when
    // the screen is black again and every drawing object is released by DeInit.
    void RandomShowEndsBlack(bool resize) {
        dirs_.Write("Colors", "random", "1");
        std::mt19937 random(20240611);
        const auto below = [&random](int n) {
            return static_cast<int>(random() % static_cast<uint32_t>(n));
        };
        const int liveBefore = sv::LiveObjectCount();
        const std::pair<int, int> sizes[] = {{200, 150}, {97, 150}, {160, 60}};
        for (const auto& [width, height] : sizes) {
            Start(width, height);
            std::vector<std::pair<int, int>> sounding;  // (channel, note), may repeat
            for (int step = 0; step < 3000; ++step) {
                // At most about 32 notes sound at once, as in real songs.
                const int action = sounding.size() < 32 ? below(100) : 35 + below(65);
                if (action < 35) {
                    sounding.emplace_back(below(16), below(109));
                    On(sounding.back().first, sounding.back().second, 1 + below(127));
                } else if (action < 65) {
                    if (!sounding.empty() && action < 60) {
                        const size_t which =
                            static_cast<size_t>(below(static_cast<int>(sounding.size())));
                        Off(sounding[which].first, sounding[which].second);
                        sounding.erase(sounding.begin() + static_cast<std::ptrdiff_t>(which));
                    } else {
                        Off(below(16), below(109));
                    }
                } else if (action < 90) {
                    Idle();
                } else if (action < 97) {
                    int code = 0x71;
                    while (code == 0x71) {
                        code = below(256);
                    }
                    Key(below(18) << 8 | code);
                } else if (action < 99 || !resize) {
                    entry_.assignColors(static_cast<int16_t>(below(17)));
                } else {
                    // A later size change: the drawing area only (device context 0).
                    entry_.displaySize(static_cast<int16_t>(width - below(40)),
                                       static_cast<int16_t>(height - below(40)), 0);
                }
            }
            for (int channel = 0; channel < 16; ++channel) {
                for (int note = 0; note <= 108; ++note) {
                    Off(channel, note);
                }
            }
            EXPECT_EQ(LitPixels(), 0) << width << " x " << height;
            Stop();
            EXPECT_EQ(sv::LiveObjectCount(), liveBefore) << width << " x " << height;
        }
    }

    // Looks up the nine entry points in the built SV_IMG2.so the way the host does ("%sInit"
    // and so on from the prefix, any letter case) and runs a note through them.
    void CheckPluginExports(int16_t generator, const std::string& prefix) {
        Plugin plugin(2);
        const auto describe = plugin.Get<const char* (*)(int16_t)>("Image_Prefix");
        ASSERT_NE(describe, nullptr);
        ASSERT_EQ(std::string(describe(generator)), prefix);
        const auto name = [&prefix](const char* suffix) { return prefix + suffix; };
        EntryPoints bound{
            plugin.Get<void (*)()>(name("Init")),
            plugin.Get<void (*)(int16_t)>(name("AssignColors")),
            plugin.Get<void (*)(int16_t, int16_t, int16_t)>(name("DisplaySize")),
            plugin.Get<int16_t (*)(int16_t)>(name("Key")),
            plugin.Get<void (*)(int16_t)>(name("Idle")),
            plugin.Get<void (*)(int16_t, int16_t, int16_t, int16_t)>(name("NoteOn")),
            plugin.Get<void (*)(int16_t, int16_t, int16_t)>(name("NoteOff")),
            plugin.Get<void (*)(int16_t)>(name("AllNotesOff")),
            plugin.Get<void (*)()>(name("DeInit")),
        };
        ASSERT_NE(bound.deInit, nullptr);
        // A fixed seed: with some seeds the object lands where three idle steps carry it to the
        // very edge, where only its (invisible, black) outline is left inside the area.
        ::setenv("SONOVIS_IMAGE_SEED", "2", 1);
        const int liveBefore = sv::LiveObjectCount();
        std::swap(entry_, bound);
        Start(200, 150);
        On(0, 40, 120);
        Idle(3);
        EXPECT_GT(LitPixels(), 0);
        Off(0, 40);
        EXPECT_EQ(LitPixels(), 0);
        EXPECT_EQ(Key(0x0071), 1);
        EXPECT_EQ(Key(0x0070), 0);
        Stop();
        ::unsetenv("SONOVIS_IMAGE_SEED");
        std::swap(entry_, bound);
        EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    }

    EntryPoints entry_;
    ImageTestDirs dirs_;
    std::unique_ptr<sv::Framebuffer> surface_;
    sv::DcHandle dc_ = 0;
    CallRecorder recorder_;
};

}  // namespace svtest
