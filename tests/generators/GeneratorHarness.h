// The fixture of every generator test: one generator bound through its nine entry points and
// drawn on a small black framebuffer as the host drives it (Init and DisplaySize with a device
// context, then notes, idle steps and keys, DeInit last), with the checks the generators share:
// pixels, a drawing recorder, the random numbers a generator will draw, the key table, a random
// show whose exclusive-or drawing must undo itself exactly, and the built plug-in's exports.
// The palette generators drive it on a host window instead (PaletteHarness.h).
//
// The tests link the generators and the framework into their own executable, one plug-in's
// generators at a time; the note-slot helpers are for SV_IMG1's generators only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "generators1/SharedNoteSlots.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/NoteSlot.h"
#include "platform/draw/Gdi.h"
#include "platform/files/DynamicLibrary.h"
#include "tests/imagelib/ImageTestDirs.h"
#include "tests/imagelib/PluginLoader.h"

// An svtest::EntryPoints value of the nine exports of prefix P. A test whose generator's header
// does not declare them declares them with SV_DECLARE_GENERATOR_EXPORTS(P), included here.
#define SVTEST_ENTRY_POINTS(P)                                                            \
    svtest::EntryPoints {                                                                 \
        P##INIT, P##ASSIGNCOLORS, P##DISPLAYSIZE, P##KEY, P##IDLE, P##NOTEON, P##NOTEOFF, \
            P##ALLNOTESOFF, P##DEINIT                                                     \
    }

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

// Every drawing call on a device context, with the pen and brush as they were when it was
// made (a pen made for one line is deleted before the recording can be looked at).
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

// One recorded drawing call with its pen and brush.
struct RecordedCall {
    sv::DrawCall call;
    sv::ObjectInfo pen;
    sv::ObjectInfo brush;
};

// The first `count` numbers the plug-in's random generator gives after being seeded with
// `seed`. The generator is seeded with `seed` again afterwards, so a generator under test
// draws exactly these.
inline std::vector<int16_t> RandomDraws(uint32_t seed, int count) {
    sv::SeedImageRandomWith(seed);
    std::vector<int16_t> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(sv::ImageRandom());
    }
    sv::SeedImageRandomWith(seed);
    return draws;
}
// r × n / 32768 for a drawn r, as the generators scale it.
inline int32_t Scaled(int32_t r, int32_t n) {
    return static_cast<int32_t>(static_cast<int64_t>(r) * n / 32768);
}
// The first seed whose first `count` draws satisfy `accept`, so a test can pick a random
// place without reaching into the generator.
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

// One key code a generator handles, for CheckKeyTable: it steps parameter `param` by `step`
// within minimum..maximum, toggles the erase flags (kToggleKey) or changes no per-channel
// value (kNoChannelValue; the caller's `extra` check looks at what it changes).
inline constexpr int kToggleKey = -1;
inline constexpr int kNoChannelValue = -2;

struct KeyAction {
    int code;
    int param;
    int step = 0;
    int minimum = 0;
    int maximum = 0;
};

// Size changes (device context 0) a random show makes now and then: none, an area up to 40
// pixels smaller than the surface, or any area from 50 x 50 to 449 x 349.
enum class ShowResize { None, Smaller, Any };

// What a random show plays, for RandomShowEndsBlack and PlayRandomShow.
struct RandomShow {
    uint32_t seed = 20240611;
    int steps = 3000;  // per drawing area
    std::vector<std::pair<int, int>> sizes = {{200, 150}, {97, 150}, {160, 60}};
    // The key codes sent, with random selectors 0..17; empty: any code but 0x71 (which would
    // switch erasing off).
    std::vector<int> keys = {};
    int idleBurst = 1;  // idle steps come in runs of 1..idleBurst
    ShowResize resize = ShowResize::None;
    // The objects still live once every note has ended; when given, Idle runs until there are
    // none (for generators whose objects outlive their notes).
    std::function<int()> liveObjects = nullptr;
    // Checks of the generator's own once every object has ended, before DeInit.
    std::function<void()> atEnd = nullptr;
};

class GeneratorHarness : public ::testing::Test {
  protected:
    explicit GeneratorHarness(EntryPoints entry) : entry_(entry) {}

    void SetUp() override {
        sv::ReadImageInstallPath();
        dirs_.Write("Colors", "random", "0");  // every channel in its own default colour
    }
    void TearDown() override { Stop(); }

    // Init and DisplaySize on a fresh black framebuffer, as the host binds a generator.
    virtual void Start(int width, int height) {
        Stop();
        surface_ = std::make_unique<sv::Framebuffer>(width, height);
        dc_ = sv::CreateSurfaceDC(surface_.get());
        ASSERT_NE(dc_, 0);
        entry_.init();
        entry_.displaySize(static_cast<int16_t>(width), static_cast<int16_t>(height), Dc());
    }
    // DeInit, as the host unbinds a generator, and the device context goes.
    virtual void Stop() {
        if (dc_ != 0) {
            sv::SetDrawRecorder(dc_, nullptr);
            entry_.deInit();
            sv::DeleteDC(dc_);
            dc_ = 0;
        }
    }

    // The device context the generator's calls get, as the 16-bit word the host passes.
    virtual int16_t Dc() const { return static_cast<int16_t>(dc_); }
    void On(int channel, int note, int velocity = 100) {
        entry_.noteOn(Dc(), static_cast<int16_t>(channel), static_cast<int16_t>(note),
                      static_cast<int16_t>(velocity));
    }
    void Off(int channel, int note) {
        entry_.noteOff(Dc(), static_cast<int16_t>(channel), static_cast<int16_t>(note));
    }
    // A note-off for every channel and note.
    void EndEveryNote() {
        for (int channel = 0; channel < 16; ++channel) {
            for (int note = 0; note <= 108; ++note) {
                Off(channel, note);
            }
        }
    }
    void Idle(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            entry_.idle(Dc());
        }
    }
    int16_t Key(int argument) { return entry_.key(static_cast<int16_t>(argument)); }
    int16_t Key(int selector, int code) { return Key(selector << 8 | code); }
    void AllNotesOff() { entry_.allNotesOff(Dc()); }

    uint32_t At(int x, int y) const { return surface_->At(x, y); }
    std::vector<uint32_t> Pixels() const {
        const uint32_t* p = surface_->Pixels();
        return {p, p + static_cast<size_t>(surface_->Width()) * surface_->Height()};
    }
    int LitPixels() const {
        const uint32_t* p = surface_->Pixels();
        const size_t count = static_cast<size_t>(surface_->Width()) * surface_->Height();
        int lit = 0;
        for (size_t i = 0; i < count; ++i) {
            lit += p[i] != 0 ? 1 : 0;
        }
        return lit;
    }

    // Records every drawing call into recorder_ from now until Stop.
    void Record() { sv::SetDrawRecorder(dc_, &recorder_); }
    // The drawing calls `action` makes.
    std::vector<RecordedCall> Record(const std::function<void()>& action) {
        CallRecorder recorder;
        sv::SetDrawRecorder(dc_, &recorder);
        action();
        sv::SetDrawRecorder(dc_, nullptr);
        std::vector<RecordedCall> calls;
        for (size_t i = 0; i < recorder.calls.size(); ++i) {
            calls.push_back({recorder.calls[i], recorder.pens[i], recorder.brushes[i]});
        }
        return calls;
    }

    // SV_IMG1's shared note slots.
    static sv::NoteSlot& Slot(int channel, int note) {
        return sv::SharedNoteSlots().At(channel, note);
    }
    static int ActiveSlots() {
        int active = 0;
        for (const auto& channel : sv::SharedNoteSlots().slots) {
            for (const sv::NoteSlot& slot : channel) {
                active += slot.IsActive() ? 1 : 0;
            }
        }
        return active;
    }

    // Every key code 0..255 under selectors 0, 1, 4, 16 and 17 (beyond the channels), each
    // from the same start: parameter values spread over each parameter's range, its ends
    // included (so clamping shows), and erase toggles alternating 0 and 1. A code of
    // `actions` returns 1 and changes exactly the selected channels' value (or toggle) as the
    // action says; any other code returns 0 and changes nothing. `toggles` is the generator's
    // 16 erase toggles (nullptr: it has none). `extra` checks what else a code must (or must
    // not) have changed; it runs after every call.
    void CheckKeyTable(int16_t generator, int16_t* toggles, const std::vector<KeyAction>& actions,
                       const std::function<void(int code, int selector)>& extra = {}) {
        sv::GeneratorSettings& settings = sv::SettingsOf(generator);
        const int paramCount = sv::FindGenerator(generator)->paramCount;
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
                    if (toggles != nullptr) {
                        toggles[c] = static_cast<int16_t>(c % 2);
                    }
                }
                const KeyAction* action = nullptr;
                for (const KeyAction& candidate : actions) {
                    action = candidate.code == code ? &candidate : action;
                }
                const std::string where =
                    "code " + std::to_string(code) + " selector " + std::to_string(selector);
                ASSERT_EQ(Key(selector, code), action ? 1 : 0) << where;
                for (int c = 0; c < 16; ++c) {
                    const bool selected = action != nullptr && (selector == 0 || selector == c + 1);
                    for (int p = 0; p < paramCount; ++p) {
                        int expected = start(p, c);
                        if (selected && action->param == p) {
                            expected = std::clamp(expected + action->step, action->minimum,
                                                  action->maximum);
                        }
                        ASSERT_EQ(settings.values[p][c], expected)
                            << where << " param " << p << " channel " << c;
                    }
                    if (toggles != nullptr) {
                        const int toggle =
                            selected && action->param == kToggleKey ? 1 - c % 2 : c % 2;
                        ASSERT_EQ(toggles[c], toggle) << where << " channel " << c;
                    }
                }
                if (extra) {
                    extra(code, selector);
                }
            }
        }
    }

    // A random stretch of show on the started generator: notes on (velocity 1..127, at most
    // about 32 sounding at once, as in real songs) and off (mostly notes that sound, sometimes
    // a slot that may be free), idle steps, keys for random selectors, colour re-assignments
    // and, when the show says so, size changes.
    void PlayRandomShow(std::mt19937& random, int steps, const RandomShow& show) {
        const auto below = [&random](int n) {
            return static_cast<int>(random() % static_cast<uint32_t>(n));
        };
        const int width = surface_ != nullptr ? surface_->Width() : 200;
        const int height = surface_ != nullptr ? surface_->Height() : 150;
        std::vector<std::pair<int, int>> sounding;  // (channel, note), may repeat
        for (int step = 0; step < steps; ++step) {
            const int action = sounding.size() < 32 ? below(100) : 35 + below(65);
            if (action < 35) {
                const int channel = below(16);
                const int note = below(109);
                sounding.emplace_back(channel, note);
                On(channel, note, 1 + below(127));
            } else if (action < 65) {
                if (!sounding.empty() && action < 60) {
                    const auto which =
                        static_cast<size_t>(below(static_cast<int>(sounding.size())));
                    Off(sounding[which].first, sounding[which].second);
                    sounding.erase(sounding.begin() + static_cast<std::ptrdiff_t>(which));
                } else {
                    const int channel = below(16);
                    Off(channel, below(109));
                }
            } else if (action < 90) {
                Idle(1 + below(show.idleBurst));
            } else if (action < 97) {
                int code = 0x71;
                if (!show.keys.empty()) {
                    code =
                        show.keys[static_cast<size_t>(below(static_cast<int>(show.keys.size())))];
                }
                while (code == 0x71) {
                    code = below(256);
                }
                Key(below(18), code);
            } else if (action < 99 || show.resize == ShowResize::None) {
                entry_.assignColors(static_cast<int16_t>(below(17)));
            } else {
                const bool smaller = show.resize == ShowResize::Smaller;
                const int newWidth = smaller ? width - below(40) : 50 + below(400);
                const int newHeight = smaller ? height - below(40) : 50 + below(300);
                entry_.displaySize(static_cast<int16_t>(newWidth), static_cast<int16_t>(newHeight),
                                   0);
            }
        }
    }

    // The exclusive-or bookkeeping is exact: with shuffled channel colours and the erase
    // toggles on, a random show on each of the show's sizes, then every note ended (and every
    // object that outlives its note gone), leaves a black screen, and DeInit releases every
    // drawing object.
    void RandomShowEndsBlack(const RandomShow& show) {
        dirs_.Write("Colors", "random", "1");
        std::mt19937 random(show.seed);
        const int liveBefore = sv::LiveObjectCount();
        for (const auto& [width, height] : show.sizes) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            Start(width, height);
            PlayRandomShow(random, show.steps, show);
            EndEveryNote();
            if (show.liveObjects) {
                for (int i = 0; i < 100000 && show.liveObjects() > 0; ++i) {
                    Idle();
                }
                EXPECT_EQ(show.liveObjects(), 0);
            }
            EXPECT_EQ(LitPixels(), 0);
            if (show.atEnd) {
                show.atEnd();
            }
            Stop();
            EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
        }
    }

    // The generator numbered `number` as the host finds it in the built SV_IMG<library>.so:
    // its catalogue gives `prefix`, all nine entry points answer to their names in any letter
    // case, and a binding (Init, DisplaySize, a note on every channel, idle steps, a note-off,
    // DeInit), done twice, leaves no drawing object behind. `whileBound`, when given, then
    // runs with this fixture driving the plug-in's entry points instead of the linked ones.
    void CheckPlugin(int library, int16_t number, const std::string& prefix,
                     const std::function<void()>& whileBound = {}) {
        Stop();
        Plugin plugin(library);
        const auto describe = plugin.Get<const char* (*)(int16_t)>("Image_Prefix");
        ASSERT_NE(describe, nullptr);
        ASSERT_EQ(std::string(describe(number)), prefix);
        std::string lower = prefix;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const char* suffix : {"Init", "AssignColors", "DisplaySize", "Key", "Idle", "NoteOn",
                                   "NoteOff", "AllNotesOff", "DeInit"}) {
            EXPECT_NE(sv::FindExport(plugin.Handle(), prefix + suffix), nullptr) << suffix;
            EXPECT_NE(sv::FindExport(plugin.Handle(), lower + suffix), nullptr) << suffix;
        }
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
        ASSERT_TRUE(bound.init && bound.assignColors && bound.displaySize && bound.key &&
                    bound.idle && bound.noteOn && bound.noteOff && bound.allNotesOff &&
                    bound.deInit);
        const int liveBefore = sv::LiveObjectCount();
        std::swap(entry_, bound);
        for (int binding = 0; binding < 2; ++binding) {
            Start(160, 120);
            for (int channel = 0; channel < 16; ++channel) {
                On(channel, 40 + 3 * channel, 100);
            }
            Idle(3);
            Off(3, 49);
            Stop();
            EXPECT_EQ(sv::LiveObjectCount(), liveBefore) << "binding " << binding;
        }
        if (whileBound) {
            // The plug-in draws with its own library's random numbers, not the test's copy of
            // them: fix its seed through its own export. A fixed seed: with some seeds the
            // object lands where three idle steps carry it to the very edge, where only its
            // (invisible, black) outline is left inside the area.
            const auto setSeed = plugin.Get<sv::ImageSetSeedFunction>("IMAGE_SETSEED");
            ASSERT_NE(setSeed, nullptr);
            setSeed(2, 1);
            whileBound();
            Stop();
            setSeed(0, 0);
        }
        std::swap(entry_, bound);
        EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    }

    // For CheckPlugin's `whileBound`: one note drawn and idled on shows, its end erases it,
    // and the erase toggle key is handled while an unused code is not.
    void OneNoteShowsAndItsEndErases() {
        Start(200, 150);
        On(0, 40, 120);
        Idle(3);
        EXPECT_GT(LitPixels(), 0);
        Off(0, 40);
        EXPECT_EQ(LitPixels(), 0);
        EXPECT_EQ(Key(0x0071), 1);
        EXPECT_EQ(Key(0x0070), 0);
        Stop();
    }

    ImageTestDirs dirs_;
    EntryPoints entry_;
    std::unique_ptr<sv::Framebuffer> surface_;
    sv::DcHandle dc_ = 0;
    CallRecorder recorder_;
};

}  // namespace svtest
