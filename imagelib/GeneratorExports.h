// The nine C entry points of a generator, written once for every generator of every plug-in.
// A generator implements them as nine C++ functions of its own namespace (or static members of
// a class), named Init, AssignColors, DisplaySize, Key, Idle, NoteOn, NoteOff, AllNotesOff and
// DeInit, and exports them with one SV_GENERATOR_EXPORTS line under its catalogue prefix.
//
// The prefix is the catalogue's (IMAGE_PREFIX) in upper case, underscore included: "Grid_"
// gives GRID_INIT ... GRID_DEINIT, the names the host looks up. Argument meanings are listed
// in imagelib/ImageExports.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/Export.h"

namespace sv {

// The type of each entry point as the host calls it: every argument and the key's result are
// signed 16-bit values.
struct GeneratorEntryShapes {
    using Init = void();
    using AssignColors = void(int16_t selector);
    using DisplaySize = void(int16_t width, int16_t height, int16_t dc);
    using Key = int16_t(int16_t argument);
    using Idle = void(int16_t dc);
    using NoteOn = void(int16_t dc, int16_t channel, int16_t note, int16_t velocity);
    using NoteOff = void(int16_t dc, int16_t channel, int16_t note);
    using AllNotesOff = void(int16_t dc);
    using DeInit = void();
};

// `function` itself, accepted only when its type is exactly `Shape`. A generator function
// that took other argument types would otherwise be reached through a silent conversion of
// the host's 16-bit values; this makes it a compile error instead.
template <class Shape>
constexpr Shape& MatchingEntry(std::type_identity_t<Shape>& function) {
    return function;
}

}  // namespace sv

// Declares the nine entry points of prefix P, for a header or a test that calls them directly.
#define SV_DECLARE_GENERATOR_EXPORTS(P)                                                    \
    SV_EXPORT void P##INIT();                                                              \
    SV_EXPORT void P##ASSIGNCOLORS(int16_t selector);                                      \
    SV_EXPORT void P##DISPLAYSIZE(int16_t width, int16_t height, int16_t dc);              \
    SV_EXPORT int16_t P##KEY(int16_t argument);                                            \
    SV_EXPORT void P##IDLE(int16_t dc);                                                    \
    SV_EXPORT void P##NOTEON(int16_t dc, int16_t channel, int16_t note, int16_t velocity); \
    SV_EXPORT void P##NOTEOFF(int16_t dc, int16_t channel, int16_t note);                  \
    SV_EXPORT void P##ALLNOTESOFF(int16_t dc);                                             \
    SV_EXPORT void P##DEINIT()

// Generator's function `Name`, checked against the entry point's shape.
#define SV_GENERATOR_ENTRY(Generator, Name) \
    sv::MatchingEntry<sv::GeneratorEntryShapes::Name>(Generator::Name)

// Defines the nine entry points of prefix P, each passing its arguments unchanged to the
// function of the same name in `Generator` (a namespace or a class) and returning its result.
// Use it at file scope after the nine functions, ended with a semicolon.
#define SV_GENERATOR_EXPORTS(P, Generator)                                                  \
    SV_EXPORT void P##INIT() {                                                              \
        SV_GENERATOR_ENTRY(Generator, Init)();                                              \
    }                                                                                       \
    SV_EXPORT void P##ASSIGNCOLORS(int16_t selector) {                                      \
        SV_GENERATOR_ENTRY(Generator, AssignColors)(selector);                              \
    }                                                                                       \
    SV_EXPORT void P##DISPLAYSIZE(int16_t width, int16_t height, int16_t dc) {              \
        SV_GENERATOR_ENTRY(Generator, DisplaySize)(width, height, dc);                      \
    }                                                                                       \
    SV_EXPORT int16_t P##KEY(int16_t argument) {                                            \
        return SV_GENERATOR_ENTRY(Generator, Key)(argument);                                \
    }                                                                                       \
    SV_EXPORT void P##IDLE(int16_t dc) {                                                    \
        SV_GENERATOR_ENTRY(Generator, Idle)(dc);                                            \
    }                                                                                       \
    SV_EXPORT void P##NOTEON(int16_t dc, int16_t channel, int16_t note, int16_t velocity) { \
        SV_GENERATOR_ENTRY(Generator, NoteOn)(dc, channel, note, velocity);                 \
    }                                                                                       \
    SV_EXPORT void P##NOTEOFF(int16_t dc, int16_t channel, int16_t note) {                  \
        SV_GENERATOR_ENTRY(Generator, NoteOff)(dc, channel, note);                          \
    }                                                                                       \
    SV_EXPORT void P##ALLNOTESOFF(int16_t dc) {                                             \
        SV_GENERATOR_ENTRY(Generator, AllNotesOff)(dc);                                     \
    }                                                                                       \
    SV_EXPORT void P##DEINIT() {                                                            \
        SV_GENERATOR_ENTRY(Generator, DeInit)();                                            \
    }                                                                                       \
    static_assert(true)
