// Fuzzes the Standard MIDI File reader with every handler set: each handler reads all the
// bytes it is given (so the address sanitizer sees any read outside the message), and the
// byte source traps when the reader keeps asking after the end of the input (a read that
// never ends).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "smf/MidiFileReader.h"

namespace {

// The entry point installs every reader callback, points the byte source at the fuzz input and
// runs mfread once. Getc serves bytes from input while position is below inputSize, then returns
// -1; the entry point resets these globals and callsAfterEnd before each run, because they keep
// their values from one input to the next. Every handler folds its arguments, or each byte it is
// given, into the volatile sink, so the reads it makes are not dropped by the optimiser.
const uint8_t* input = nullptr;
size_t inputSize = 0;
size_t position = 0;
int callsAfterEnd = 0;
volatile uint32_t sink = 0;

int Getc() {
    if (position < inputSize) {
        return input[position++];
    }
    // The fifth call past the end traps: a reader that heeds -1 stops within a few retries, so
    // more calls mean a read that would never end.
    if (++callsAfterEnd > 4) {
        __builtin_trap();
    }
    return -1;
}

void Touch(int16_t length, const uint8_t* data) {
    // A negative length or null data traps at once; otherwise every one of the length bytes is
    // read, so the address sanitizer checks the whole range.
    if (length < 0 || data == nullptr) {
        __builtin_trap();
    }
    for (int i = 0; i < length; ++i) {
        sink = sink + data[i];
    }
}

void Values(int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    // The zero defaults let each handler pass only its own arguments; the reader's Mf_tracktime
    // and Mf_chunkleft are added on every call.
    for (int value : {a, b, c, d, e, int{sv::Mf_tracktime}, int{sv::Mf_chunkleft}}) {
        sink = sink + static_cast<uint32_t>(value);
    }
}

void InstallHandlers() {
    using namespace sv;
    Mf_getc = Getc;
    Mf_onerror = [](const char* message) { sink = sink + static_cast<uint8_t>(message[0]); };
    Mf_onheader = [](int16_t format, int16_t tracks, int16_t division) {
        Values(format, tracks, division);
        // All-ones 32-bit arguments around the header's division run mfseconds' arithmetic on
        // whatever division the input gives, including zero or negative ones.
        sink = sink + static_cast<uint32_t>(mfseconds(0xFFFFFFFFu, division, 0xFFFFFFFFu) > 0);
    };
    Mf_ontrackbegin = [] { Values(); };
    Mf_ontrackfinish = [] { Values(); };
    Mf_onnoteoff = [](int16_t c, int16_t k, int16_t v) { Values(c, k, v); };
    Mf_onnoteon = [](int16_t c, int16_t k, int16_t v) { Values(c, k, v); };
    Mf_onkeypressure = [](int16_t c, int16_t k, int16_t v) { Values(c, k, v); };
    Mf_oncontroller = [](int16_t c, int16_t k, int16_t v) { Values(c, k, v); };
    Mf_onprogramchange = [](int16_t c, int16_t p) { Values(c, p); };
    Mf_onchannelpressure = [](int16_t c, int16_t p) { Values(c, p); };
    Mf_onpitchwheel = [](int16_t c, int16_t a, int16_t b) { Values(c, a, b); };
    Mf_onsysexmessage = Touch;
    Mf_onescape = Touch;
    Mf_onsequencenumber = [](uint16_t n) { Values(n); };
    Mf_ontextevent = [](int16_t, int16_t length, const uint8_t* data) { Touch(length, data); };
    Mf_onendoftrack = [] { Values(); };
    Mf_ontempochange = [](uint32_t tempo) { Values(static_cast<int>(tempo)); };
    Mf_onsmpteoffset = [](int16_t a, int16_t b, int16_t c, int16_t d, int16_t e) {
        Values(a, b, c, d, e);
    };
    Mf_ontimesignature = [](int16_t a, int16_t b, int16_t c, int16_t d) { Values(a, b, c, d); };
    Mf_onkeysignature = [](int16_t a, int16_t b) { Values(a, b); };
    Mf_onsequencerdata = [](int16_t, int16_t length, const uint8_t* data) { Touch(length, data); };
    Mf_onothermeta = [](int16_t, int16_t length, const uint8_t* data) { Touch(length, data); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallHandlers();
    input = data;
    inputSize = size;
    position = 0;
    callsAfterEnd = 0;
    sv::mfread();
    return 0;
}
