// The host side of one image generator: its nine entry points, bound by name from its
// plug-in, and the rule that turns a played MIDI message into a generator call.
#pragma once

#include <cstdint>
#include <memory>

#include "app/AppState.h"
#include "platform/Types.h"

namespace sv {

class GeneratorProxy {
  public:
    GeneratorProxy() = default;
    // Calls the generator's DeInit when it was bound.
    virtual ~GeneratorProxy();
    GeneratorProxy(const GeneratorProxy&) = delete;
    GeneratorProxy& operator=(const GeneratorProxy&) = delete;

    // Looks up the generator's entry points (names ignore case) and calls its Init. Every
    // missing name is reported in a "GetProc Error" message box over `window`; then -1 is
    // returned and Init is not called. 0 on success.
    virtual int16_t Bind(WindowHandle window, LibraryHandle library, int16_t generatorNumber);
    // Routes one played message: 0 → Idle; status 0x1n (end of song) → AllNotesOff; notes
    // above 108 are ignored; 0x80, or 0x90 with velocity 0 → NoteOff; else NoteOn.
    virtual void Dispatch(DcHandle dc, uint32_t message);
    virtual void AssignColors(int16_t channelSelector);
    // `width` x `height` is the window's size in screen pixels; the generator is told the size
    // of its drawing area, the window's client size at that size (smaller by the window's
    // pixel scale).
    virtual void DisplaySize(int16_t width, int16_t height, DcHandle dc);
    virtual int16_t Key(int16_t keyArgument);
    virtual void AllNotesOff(DcHandle dc);
    virtual void Idle(DcHandle dc);
    virtual void NoteOn(DcHandle dc, int16_t channel, int16_t note, int16_t velocity);
    virtual void NoteOff(DcHandle dc, int16_t channel, int16_t note);

  private:
    using PrefixFunction = const char* (*)(int16_t);
    using VoidFunction = void (*)();
    using SelectorFunction = void (*)(int16_t);
    using SizeFunction = void (*)(int16_t, int16_t, int16_t);
    using KeyFunction = int16_t (*)(int16_t);
    using DcFunction = void (*)(int16_t);
    using NoteOnFunction = void (*)(int16_t, int16_t, int16_t, int16_t);
    using NoteOffFunction = void (*)(int16_t, int16_t, int16_t);

    PrefixFunction prefix_ = nullptr;
    VoidFunction init_ = nullptr;
    SelectorFunction assignColors_ = nullptr;
    SizeFunction displaySize_ = nullptr;
    KeyFunction key_ = nullptr;
    DcFunction idle_ = nullptr;
    NoteOnFunction noteOn_ = nullptr;
    NoteOffFunction noteOff_ = nullptr;
    DcFunction allNotesOff_ = nullptr;
    VoidFunction deInit_ = nullptr;
    bool bound_ = false;
    WindowHandle window_ = 0;  // the window the generator draws in
};

// Creates, binds and sizes a proxy for the catalogue entry `currentGenerator`: Bind, then
// DisplaySize with the window's size and a device context of it. nullptr when binding failed
// (its messages have been shown). The caller destroys the previous proxy first.
GeneratorProxy* CreateGeneratorProxy(AppState& state);

// Destroys a proxy (the generator's DeInit runs); nullptr is ignored.
void DestroyGeneratorProxy(GeneratorProxy* proxy);

}  // namespace sv
