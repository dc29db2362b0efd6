// A test fixture for the generators of SV_IMG1 that keep their objects in the shared note
// slots: the nine entry points of one generator driven on a small black framebuffer, with
// the checks every such generator needs (its key table, and a random show that must leave
// the screen black once every object has ended).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "generators1/SharedNoteSlots.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/NoteSlot.h"
#include "platform/Gdi.h"
#include "tests/imagelib/ImageTestDirs.h"
#include "tests/imagelib/PluginLoader.h"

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

// Records every drawing call with the pen and brush as they were when it was drawn.
struct CallLog : sv::DrawRecorder {
    void OnDraw(sv::DcHandle, const sv::DrawCall& call) override {
        calls.push_back(call);
        pens.push_back(sv::DescribeObject(call.pen));
        brushes.push_back(sv::DescribeObject(call.brush));
    }
    std::vector<sv::DrawCall> calls;
    std::vector<sv::ObjectInfo> pens;
    std::vector<sv::ObjectInfo> brushes;
};

// One per-channel array that keys change: either a flag that 0x71-style codes negate, or a
// value stepped within a range.
struct KeyEffect {
    int code;
    int array;  // index into the arrays given to CheckKeyTable
    bool toggle;
    int step;
    int minimum;
    int maximum;
};

class SlotGeneratorTest : public ::testing::Test {
  protected:
    explicit SlotGeneratorTest(EntryPoints entry) : entry_(entry) {}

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
    void On(int channel, int note, int velocity = 100) {
        entry_.noteOn(Dc(), static_cast<int16_t>(channel), static_cast<int16_t>(note),
                      static_cast<int16_t>(velocity));
    }
    void Off(int channel, int note) {
        entry_.noteOff(Dc(), static_cast<int16_t>(channel), static_cast<int16_t>(note));
    }
    void Idle(int times = 1) {
        for (int i = 0; i < times; ++i) {
            entry_.idle(Dc());
        }
    }
    int16_t Key(int selector, int code) {
        return entry_.key(static_cast<int16_t>(selector << 8 | code));
    }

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

    uint32_t At(int x, int y) const { return surface_->At(x, y); }
    int LitPixels() const {
        const std::vector<uint32_t> pixels = Pixels();
        return static_cast<int>(
            std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; }));
    }
    std::vector<uint32_t> Pixels() const {
        const uint32_t* p = surface_->Pixels();
        return {p, p + static_cast<size_t>(surface_->Width()) * surface_->Height()};
    }

    // The first seed from `from` on whose first random number `wanted` holds, so a test can
    // pick a random place without reaching into the generator.
    static uint32_t SeedWhoseFirstDraw(const std::function<bool(int16_t)>& wanted,
                                       uint32_t from = 1) {
        for (uint32_t seed = from;; ++seed) {
            sv::SeedImageRandomWith(seed);
            if (wanted(sv::ImageRandom())) {
                return seed;
            }
        }
    }
    // The next `count` random numbers after seeding with `seed` (the generator is seeded
    // again afterwards, so the generator under test draws the same numbers).
    static std::vector<int16_t> DrawsOf(uint32_t seed, int count) {
        sv::SeedImageRandomWith(seed);
        std::vector<int16_t> draws;
        for (int i = 0; i < count; ++i) {
            draws.push_back(sv::ImageRandom());
        }
        sv::SeedImageRandomWith(seed);
        return draws;
    }

    // Every key code with selectors 0, one channel, and out-of-range 17: a code of `effects`
    // returns 1 and changes only its array, only for the selected channels; every other code
    // returns 0 and changes nothing. `arrays` are the generator's 16-entry arrays.
    void CheckKeyTable(const std::vector<int16_t*>& arrays, const std::vector<KeyEffect>& effects) {
        // Values inside each array's range, so that no step reaches a limit.
        std::vector<std::vector<int16_t>> start(arrays.size());
        for (size_t a = 0; a < arrays.size(); ++a) {
            for (int c = 0; c < 16; ++c) {
                int16_t value = static_cast<int16_t>(c % 2);  // flags: both values
                for (const KeyEffect& e : effects) {
                    if (e.array == static_cast<int>(a) && !e.toggle) {
                        value = static_cast<int16_t>((e.minimum + e.maximum) / 2 + c % 3 - 1);
                    }
                }
                start[a].push_back(value);
            }
        }
        for (int selector : {0, 1, 4, 16, 17}) {
            for (int code = 0; code < 256; ++code) {
                for (size_t a = 0; a < arrays.size(); ++a) {
                    std::copy(start[a].begin(), start[a].end(), arrays[a]);
                }
                const auto effect =
                    std::find_if(effects.begin(), effects.end(),
                                 [code](const KeyEffect& e) { return e.code == code; });
                const bool handled = effect != effects.end();
                ASSERT_EQ(Key(selector, code), handled ? 1 : 0)
                    << "code " << code << " selector " << selector;
                for (size_t a = 0; a < arrays.size(); ++a) {
                    for (int c = 0; c < 16; ++c) {
                        int expected = start[a][c];
                        const bool selected = handled && effect->array == static_cast<int>(a) &&
                                              (selector == 0 || selector == c + 1);
                        if (selected && effect->toggle) {
                            expected = expected == 0 ? 1 : 0;
                        } else if (selected) {
                            expected = std::clamp(expected + effect->step, effect->minimum,
                                                  effect->maximum);
                        }
                        ASSERT_EQ(arrays[a][c], expected)
                            << "code " << code << " selector " << selector << " array " << a
                            << " channel " << c;
                    }
                }
            }
        }
    }

    // A random show with the erase toggles on: notes on and off, idle steps, key codes from
    // `keys` (never the erase toggle) for random selectors, colour re-assignments, and
    // `resize` (when given) now and then; idle steps come in bursts of up to `idleBurst`; then
    // every note ends and, for generators whose objects outlive their notes, Idle runs until every
    // object is gone. The screen must be black: every drawing was undone exactly.
    void RandomShowEndsBlack(uint32_t seed, const std::vector<int>& keys, int steps, int idleBurst,
                             const std::function<void(std::mt19937&)>& resize = nullptr) {
        std::mt19937 random(seed);
        const auto below = [&random](int n) {
            return static_cast<int>(random() % static_cast<uint32_t>(n));
        };
        std::vector<std::pair<int, int>> sounding;  // (channel, note), may repeat
        for (int step = 0; step < steps; ++step) {
            const int action = below(200);
            if (action < 70) {
                sounding.emplace_back(below(16), below(109));
                On(sounding.back().first, sounding.back().second, 1 + below(127));
            } else if (action < 130) {
                // Mostly notes that sound, sometimes a slot that may be free.
                if (!sounding.empty() && action < 120) {
                    const auto which =
                        static_cast<size_t>(below(static_cast<int>(sounding.size())));
                    Off(sounding[which].first, sounding[which].second);
                    sounding.erase(sounding.begin() + static_cast<std::ptrdiff_t>(which));
                } else {
                    Off(below(16), below(109));
                }
            } else if (action < 180) {
                Idle(1 + below(idleBurst));
            } else if (action < 193) {
                Key(below(18), keys[static_cast<size_t>(below(static_cast<int>(keys.size())))]);
            } else if (action < 198 || !resize) {
                entry_.assignColors(static_cast<int16_t>(below(17)));
            } else {
                resize(random);
            }
        }
        for (int channel = 0; channel < 16; ++channel) {
            for (int note = 0; note <= 108; ++note) {
                Off(channel, note);
            }
        }
        for (int i = 0; i < 100000 && ActiveSlots() > 0; ++i) {
            Idle();
        }
        EXPECT_EQ(ActiveSlots(), 0);
        EXPECT_EQ(LitPixels(), 0);
    }

    // The built SV_IMG1.so exports the nine entry points under `prefix` ("Drops_Init" …),
    // found the way the host asks for them.
    static void ExpectEntryPointsExported(const std::string& prefix) {
        Plugin plugin(1);
        for (const char* name : {"Init", "AssignColors", "DisplaySize", "Key", "Idle", "NoteOn",
                                 "NoteOff", "AllNotesOff", "DeInit"}) {
            EXPECT_NE(sv::FindExport(plugin.Handle(), prefix + name), nullptr) << prefix << name;
        }
    }

    EntryPoints entry_;
    ImageTestDirs dirs_;
    std::unique_ptr<sv::Framebuffer> surface_;
    sv::DcHandle dc_ = 0;
};

}  // namespace svtest
