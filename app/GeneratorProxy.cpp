/*
 * Binds an image generator's entry points by name from a loaded library and forwards the host's
 * events to them. Bind asks the library's Image_Prefix for the generator's name prefix, looks up
 * that prefix plus each entry name, and calls Init only when all nine were found. The destructor
 * calls DeInit only after such a Bind. Dispatch decodes a packed MIDI message into a note call,
 * and CreateGeneratorProxy picks a catalogue entry, binds it and tells it its drawing size.
 */
#include "app/GeneratorProxy.h"

#include <string>

#include "platform/files/DynamicLibrary.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"

namespace sv {
namespace {

constexpr const char* kNotFound = "() function not found in Image DLL.";
constexpr size_t kMaxMessageChars = 79;

void ReportMissing(WindowHandle window, const std::string& name) {
    std::string text = name + kNotFound;
    // The text is cut to 79 characters, so a long prefix loses the end of the sentence.
    if (text.size() > kMaxMessageChars) {
        text.resize(kMaxMessageChars);
    }
    PlainMessageBox(window, text, "GetProc Error", MB_OK);
}

// Looks up prefix + entry into `slot`; reports and returns false when it is missing.
template <typename Function>
bool BindEntry(WindowHandle window, LibraryHandle library, const std::string& prefix,
               const char* entry, Function& slot) {
    std::string name = prefix + entry;
    // The found address is cast to the slot's own pointer type, so each entry is called with the
    // signature declared for it.
    slot = reinterpret_cast<Function>(FindExport(library, name));
    if (slot == nullptr) {
        ReportMissing(window, name);
        return false;
    }
    return true;
}

}  // namespace

GeneratorProxy::~GeneratorProxy() {
    if (bound_) {
        deInit_();
    }
}

int16_t GeneratorProxy::Bind(WindowHandle window, LibraryHandle library, int16_t generatorNumber) {
    window_ = window;
    prefix_ = reinterpret_cast<PrefixFunction>(FindExport(library, "Image_Prefix"));
    if (prefix_ == nullptr) {
        ReportMissing(window, "Image_Prefix");
        return -1;
    }
    const char* text = prefix_(generatorNumber);
    // A null prefix counts as empty, so the bare names "Init", "Key" and so on are looked up.
    const std::string prefix = text != nullptr ? text : "";
    // Every name is looked up, so that each missing one is reported once.
    bool ok = BindEntry(window, library, prefix, "Init", init_);
    // BindEntry stands to the left of &&, so it still runs after an earlier failure.
    ok = BindEntry(window, library, prefix, "AssignColors", assignColors_) && ok;
    ok = BindEntry(window, library, prefix, "DisplaySize", displaySize_) && ok;
    ok = BindEntry(window, library, prefix, "Key", key_) && ok;
    ok = BindEntry(window, library, prefix, "Idle", idle_) && ok;
    ok = BindEntry(window, library, prefix, "NoteOn", noteOn_) && ok;
    ok = BindEntry(window, library, prefix, "NoteOff", noteOff_) && ok;
    ok = BindEntry(window, library, prefix, "AllNotesOff", allNotesOff_) && ok;
    ok = BindEntry(window, library, prefix, "DeInit", deInit_) && ok;
    if (!ok) {
        return -1;
    }
    // bound_ is set only after Init has run, so after a failed Bind the destructor does not call
    // DeInit.
    init_();
    bound_ = true;
    return 0;
}

void GeneratorProxy::Dispatch(DcHandle dc, uint32_t message) {
    if (message == 0) {
        Idle(dc);
        return;
    }
    // Status is the low byte, the note the next byte and the velocity the third: 0x00403C90 is
    // channel 0, note 60, velocity 64, which gives NoteOn.
    const uint8_t status = static_cast<uint8_t>(message);
    const uint8_t kind = status & 0xF0;
    const int16_t channel = status & 0x0F;
    const int16_t note = static_cast<uint8_t>(message >> 8);
    const int16_t velocity = static_cast<uint8_t>(message >> 16);
    // This test comes before the note limit, so an end-of-song message is handled whatever its
    // second byte holds.
    if (kind == 0x10) {
        AllNotesOff(dc);
        return;
    }
    if (note > 108) {
        return;
    }
    if (kind == 0x80 || (kind == 0x90 && velocity == 0)) {
        NoteOff(dc, channel, note);
    } else {
        NoteOn(dc, channel, note, velocity);
    }
}

void GeneratorProxy::AssignColors(int16_t channelSelector) {
    assignColors_(channelSelector);
}

void GeneratorProxy::DisplaySize(int16_t width, int16_t height, DcHandle dc) {
    const Point drawingArea = ClientSizeAt(window_, width, height);
    displaySize_(static_cast<int16_t>(drawingArea.x), static_cast<int16_t>(drawingArea.y),
                 static_cast<int16_t>(dc));
}

int16_t GeneratorProxy::Key(int16_t keyArgument) {
    return key_(keyArgument);
}

void GeneratorProxy::AllNotesOff(DcHandle dc) {
    allNotesOff_(static_cast<int16_t>(dc));
}

void GeneratorProxy::Idle(DcHandle dc) {
    idle_(static_cast<int16_t>(dc));
}

void GeneratorProxy::NoteOn(DcHandle dc, int16_t channel, int16_t note, int16_t velocity) {
    noteOn_(static_cast<int16_t>(dc), channel, note, velocity);
}

void GeneratorProxy::NoteOff(DcHandle dc, int16_t channel, int16_t note) {
    noteOff_(static_cast<int16_t>(dc), channel, note);
}

GeneratorProxy* CreateGeneratorProxy(AppState& state) {
    if (state.generatorCount <= 0) {
        return nullptr;
    }
    // A stored position outside the catalogue (a settings file from a larger installation)
    // must never bind an entry that does not exist.
    int k = state.currentGenerator;
    // With currentGenerator 12 and generatorCount 10, entry 0 is bound.
    if (k < 0 || k >= state.generatorCount) {
        k = 0;
    }
    const LibraryHandle library = state.libraries[state.generatorLibrary[k]];
    auto proxy = std::make_unique<GeneratorProxy>();
    // On failure the unique_ptr deletes the unbound proxy, whose destructor then skips DeInit.
    if (proxy->Bind(state.hwnd, library, state.generatorIndex[k]) != 0) {
        return nullptr;
    }
    DcHandle dc = GetDC(state.hwnd);
    proxy->DisplaySize(static_cast<int16_t>(state.windowRight - state.windowLeft),
                       static_cast<int16_t>(state.windowBottom - state.windowTop), dc);
    ReleaseDC(state.hwnd, dc);
    // Ownership passes to the caller, who frees the proxy with DestroyGeneratorProxy.
    return proxy.release();
}

void DestroyGeneratorProxy(GeneratorProxy* proxy) {
    // Deleting nullptr does nothing, so a null proxy needs no check.
    delete proxy;
}

}  // namespace sv
