// A generator of SV_IMG1 driven through its nine entry points on a small framebuffer, as
// the host drives it: Init and DisplaySize with a real device context, then notes, idle steps
// and keys, DeInit last. Shared by the generator tests that link the generators and the
// framework into their own executable.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "platform/DynamicLibrary.h"
#include "platform/Gdi.h"
#include "tests/imagelib/ImageTestDirs.h"
#include "tests/imagelib/PluginLoader.h"

// Declares the nine exports of prefix P (e.g. SVTEST_DECLARE_ENTRY_POINTS(BLOBS_)).
#define SVTEST_DECLARE_ENTRY_POINTS(P)                                                     \
    SV_EXPORT void P##INIT();                                                              \
    SV_EXPORT void P##ASSIGNCOLORS(int16_t selector);                                      \
    SV_EXPORT void P##DISPLAYSIZE(int16_t width, int16_t height, int16_t dc);              \
    SV_EXPORT int16_t P##KEY(int16_t argument);                                            \
    SV_EXPORT void P##IDLE(int16_t dc);                                                    \
    SV_EXPORT void P##NOTEON(int16_t dc, int16_t channel, int16_t note, int16_t velocity); \
    SV_EXPORT void P##NOTEOFF(int16_t dc, int16_t channel, int16_t note);                  \
    SV_EXPORT void P##ALLNOTESOFF(int16_t dc);                                             \
    SV_EXPORT void P##DEINIT()

// An svtest::EntryPoints value of the nine exports of prefix P.
#define SVTEST_ENTRY_POINTS(P)                                                            \
    svtest::EntryPoints {                                                                 \
        P##INIT, P##ASSIGNCOLORS, P##DISPLAYSIZE, P##KEY, P##IDLE, P##NOTEON, P##NOTEOFF, \
            P##ALLNOTESOFF, P##DEINIT                                                     \
    }

namespace svtest {

struct EntryPoints {
    void (*init)();
    void (*assignColors)(int16_t);
    void (*displaySize)(int16_t, int16_t, int16_t);
    int16_t (*key)(int16_t);
    void (*idle)(int16_t);
    void (*noteOn)(int16_t, int16_t, int16_t, int16_t);
    void (*noteOff)(int16_t, int16_t, int16_t);
    void (*allNotesOff)(int16_t);
    void (*deInit)();
};

// One drawing call with what its pen and brush were when it was made (a pen made for one
// line is deleted before the recording can be looked at).
struct RecordedCall {
    sv::DrawCall call;
    sv::ObjectInfo pen;
    sv::ObjectInfo brush;
};

struct CallRecorder : sv::DrawRecorder {
    void OnDraw(sv::DcHandle, const sv::DrawCall& call) override {
        calls.push_back({call, sv::DescribeObject(call.pen), sv::DescribeObject(call.brush)});
    }
    std::vector<RecordedCall> calls;
};

class GeneratorFixture : public ::testing::Test {
  protected:
    explicit GeneratorFixture(EntryPoints entry) : entry_(entry) {}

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
            entry_.deInit();
            sv::DeleteDC(dc_);
            dc_ = 0;
        }
    }

    int16_t Dc() const { return static_cast<int16_t>(dc_); }
    void On(int channel, int note, int velocity) {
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
    int16_t Key(int selector, int code) {
        return entry_.key(static_cast<int16_t>(selector << 8 | code));
    }
    void AllNotesOff() { entry_.allNotesOff(Dc()); }

    uint32_t At(int x, int y) const { return surface_->At(x, y); }
    int LitPixels() const {
        int lit = 0;
        for (int y = 0; y < surface_->Height(); ++y) {
            for (int x = 0; x < surface_->Width(); ++x) {
                lit += At(x, y) != 0 ? 1 : 0;
            }
        }
        return lit;
    }
    std::vector<uint32_t> Pixels() const {
        const uint32_t* p = surface_->Pixels();
        return {p, p + static_cast<size_t>(surface_->Width()) * surface_->Height()};
    }

    // The next `count` random integers (0..32767) the generator will draw, after seeding it
    // with `seed`: the generator is seeded again so that it draws exactly these.
    static std::vector<int> UpcomingRandoms(uint32_t seed, int count) {
        sv::SeedImageRandomWith(seed);
        std::vector<int> values;
        for (int i = 0; i < count; ++i) {
            values.push_back(sv::ImageRandom());
        }
        sv::SeedImageRandomWith(seed);
        return values;
    }
    // A random integer r scaled to n, as the generators scale them.
    static int Scaled(int r, int n) { return r * n / 32768; }

    // Records the drawing calls `action` makes.
    std::vector<RecordedCall> Record(const std::function<void()>& action) {
        CallRecorder recorder;
        sv::SetDrawRecorder(dc_, &recorder);
        action();
        sv::SetDrawRecorder(dc_, nullptr);
        return recorder.calls;
    }

    // A random stretch of show: notes on (velocity 1..127) and off, idle steps, key codes
    // from `keys` for random channel selectors, and colour re-assignments.
    void PlayRandomShow(std::mt19937& random, int steps, const std::vector<int>& keys) {
        const auto below = [&random](int n) {
            return static_cast<int>(random() % static_cast<uint32_t>(n));
        };
        for (int step = 0; step < steps; ++step) {
            const int action = below(100);
            if (action < 35) {
                On(below(16), below(109), 1 + below(127));
            } else if (action < 60) {
                Off(below(16), below(109));
            } else if (action < 92) {
                Idle();
            } else if (action < 98) {
                Key(below(17), keys[static_cast<size_t>(below(static_cast<int>(keys.size())))]);
            } else {
                entry_.assignColors(static_cast<int16_t>(below(17)));
            }
        }
    }

    svtest::ImageTestDirs dirs_;
    EntryPoints entry_;
    std::unique_ptr<sv::Framebuffer> surface_;
    sv::DcHandle dc_ = 0;
};

// One key code a generator handles: it steps parameter `param` by `step` within
// minimum..maximum, toggles the erase flags (kToggleKey) or changes no per-channel value
// (kNoChannelValue; the caller's `extra` check looks at what it changes).
inline constexpr int kToggleKey = -1;
inline constexpr int kNoChannelValue = -2;

struct KeyAction {
    int code;
    int param;
    int step = 0;
    int minimum = 0;
    int maximum = 0;
};

// Every key code 0..255 under selectors 0, 1, 4, 16 and 17 (beyond the channels): a code
// from `actions` returns 1 and changes exactly the selected channels' value (or toggle) as
// the action says, any other code returns 0 and changes nothing. `extra` checks what else a
// code must (or must not) have changed; it runs after every call.
inline void CheckKeyTable(int16_t (*key)(int16_t), sv::GeneratorSettings& settings, int paramCount,
                          int16_t* toggles, const std::vector<KeyAction>& actions,
                          const std::function<void(int code, int selector)>& extra = {}) {
    // Start values spread over each parameter's range, its ends included, so clamping shows.
    std::vector<int> low(static_cast<size_t>(paramCount), 0);
    std::vector<int> high(static_cast<size_t>(paramCount), 0);
    for (const KeyAction& action : actions) {
        if (action.param >= 0 && action.param < paramCount) {
            low[static_cast<size_t>(action.param)] = action.minimum;
            high[static_cast<size_t>(action.param)] = action.maximum;
        }
    }
    const auto start = [&](int p, int c) {
        const int span = high[static_cast<size_t>(p)] - low[static_cast<size_t>(p)] + 1;
        return low[static_cast<size_t>(p)] + (c * 7) % span;
    };
    for (int selector : {0, 1, 4, 16, 17}) {
        for (int code = 0; code < 256; ++code) {
            for (int c = 0; c < 16; ++c) {
                for (int p = 0; p < paramCount; ++p) {
                    settings.values[p][c] = static_cast<int16_t>(start(p, c));
                }
                toggles[c] = static_cast<int16_t>(c % 2);
            }
            const KeyAction* action = nullptr;
            for (const KeyAction& candidate : actions) {
                action = candidate.code == code ? &candidate : action;
            }
            const std::string where =
                "code " + std::to_string(code) + " selector " + std::to_string(selector);
            ASSERT_EQ(key(static_cast<int16_t>(selector << 8 | code)), action ? 1 : 0) << where;
            for (int c = 0; c < 16; ++c) {
                const bool selected = action != nullptr && (selector == 0 || selector == c + 1);
                for (int p = 0; p < paramCount; ++p) {
                    int expected = start(p, c);
                    if (selected && action->param == p) {
                        expected =
                            std::clamp(expected + action->step, action->minimum, action->maximum);
                    }
                    ASSERT_EQ(settings.values[p][c], expected)
                        << where << " param " << p << " channel " << c;
                }
                const int toggle = selected && action->param == kToggleKey ? 1 - c % 2 : c % 2;
                ASSERT_EQ(toggles[c], toggle) << where << " channel " << c;
            }
            if (extra) {
                extra(code, selector);
            }
        }
    }
}

// The generator with `prefix` as the host finds it in the built SV_IMG1.so: all nine entry
// points answer to their names in any letter case, and a binding (Init, DisplaySize, a few
// notes and idle steps, DeInit), done twice, leaves no drawing object behind.
inline void CheckPluginBinding(const std::string& prefix) {
    Plugin plugin(1);
    const char* suffixes[] = {"Init",   "AssignColors", "DisplaySize", "Key",   "Idle",
                              "NoteOn", "NoteOff",      "AllNotesOff", "DeInit"};
    std::string lower = prefix;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* suffix : suffixes) {
        EXPECT_NE(sv::FindExport(plugin.Handle(), prefix + suffix), nullptr) << suffix;
        EXPECT_NE(sv::FindExport(plugin.Handle(), lower + suffix), nullptr) << suffix;
    }
    const auto init = plugin.Get<void (*)()>(prefix + "Init");
    const auto displaySize =
        plugin.Get<void (*)(int16_t, int16_t, int16_t)>(prefix + "DisplaySize");
    const auto noteOn = plugin.Get<void (*)(int16_t, int16_t, int16_t, int16_t)>(prefix + "NoteOn");
    const auto noteOff = plugin.Get<void (*)(int16_t, int16_t, int16_t)>(prefix + "NoteOff");
    const auto idle = plugin.Get<void (*)(int16_t)>(prefix + "Idle");
    const auto deInit = plugin.Get<void (*)()>(prefix + "DeInit");
    ASSERT_TRUE(init && displaySize && noteOn && noteOff && idle && deInit);

    sv::Framebuffer surface(160, 120);
    const sv::DcHandle dc = sv::CreateSurfaceDC(&surface);
    ASSERT_NE(dc, 0);
    const auto dcWord = static_cast<int16_t>(dc);
    const int before = sv::LiveObjectCount();
    for (int binding = 0; binding < 2; ++binding) {
        init();
        displaySize(160, 120, dcWord);
        for (int16_t channel = 0; channel < 16; ++channel) {
            noteOn(dcWord, channel, static_cast<int16_t>(40 + 3 * channel), 100);
        }
        for (int step = 0; step < 3; ++step) {
            idle(dcWord);
        }
        noteOff(dcWord, 3, 49);
        deInit();
        EXPECT_EQ(sv::LiveObjectCount(), before) << "binding " << binding;
    }
    sv::DeleteDC(dc);
}

}  // namespace svtest
