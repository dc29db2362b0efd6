#include "player/EventCounter.h"

#include "smf/MidiFileReader.h"

namespace sv {
namespace {

uint64_t counted = 0;

void CountOne() {
    ++counted;
}

}  // namespace

uint64_t CountSongEvents(int (*nextByte)()) {
    counted = 0;
    // Every handler the loader sets is set here too, so that none of the loader's (which send
    // and store) is left in place from an earlier song.
    Mf_getc = nextByte;
    Mf_onerror = nullptr;
    Mf_onheader = nullptr;
    Mf_onsysexmessage = nullptr;
    Mf_onnoteon = [](int16_t, int16_t, int16_t) { CountOne(); };
    Mf_onnoteoff = [](int16_t, int16_t, int16_t) { CountOne(); };
    Mf_onkeypressure = [](int16_t, int16_t, int16_t) { CountOne(); };
    Mf_oncontroller = [](int16_t, int16_t, int16_t) { CountOne(); };
    Mf_onpitchwheel = [](int16_t, int16_t, int16_t) { CountOne(); };
    Mf_onprogramchange = [](int16_t, int16_t) { CountOne(); };
    Mf_onchannelpressure = [](int16_t, int16_t) { CountOne(); };
    Mf_ontempochange = [](uint32_t) { CountOne(); };
    mfread();
    return counted;
}

}  // namespace sv
