// MIDI output: device enumeration and capabilities, open / short / long / reset / close.
//
// Devices, in order: device 0 is the built-in software synthesizer (FluidSynth with the
// TimGM6mb soundfont, technology MOD_SWSYNTH); then every ALSA sequencer port that accepts
// output (none, quietly, when there is no sequencer). The MIDI mapper (-1 / 0xFFFF) is the
// built-in synthesizer. On a machine without an audio device the synthesizer runs silently.
//
// Tests and the offline renderer replace the device table with a capturing device that
// records every call on the active clock (Timer.h), or with a silent null device.
//
// Short messages may be sent from the timer thread and the user-interface thread at the same
// time; each message goes out whole.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Types.h"

namespace sv {

inline constexpr uint16_t MIDI_MAPPER = 0xFFFF;

// Results.
inline constexpr uint16_t MMSYSERR_NOERROR = 0;
inline constexpr uint16_t MMSYSERR_ERROR = 1;
inline constexpr uint16_t MMSYSERR_BADDEVICEID = 2;
inline constexpr uint16_t MMSYSERR_ALLOCATED = 4;
inline constexpr uint16_t MMSYSERR_INVALHANDLE = 5;
inline constexpr uint16_t MMSYSERR_NOTSUPPORTED = 8;
inline constexpr uint16_t MIDIERR_UNPREPARED = 64;

// Technology codes.
inline constexpr uint16_t MOD_MIDIPORT = 1;
inline constexpr uint16_t MOD_SYNTH = 2;
inline constexpr uint16_t MOD_SQSYNTH = 3;
inline constexpr uint16_t MOD_FMSYNTH = 4;
inline constexpr uint16_t MOD_MAPPER = 5;
inline constexpr uint16_t MOD_WAVETABLE = 6;
inline constexpr uint16_t MOD_SWSYNTH = 7;

// Notifications posted to the window given to midiOutOpen (when it is not 0).
inline constexpr uint32_t MM_MOM_OPEN = 0x3C7;
inline constexpr uint32_t MM_MOM_CLOSE = 0x3C8;
inline constexpr uint32_t MM_MOM_DONE = 0x3C9;

struct MidiOutCaps {
    std::string productName;
    uint16_t technology = 0;
    uint16_t voices = 0;
    uint16_t notes = 0;
    uint16_t channelMask = 0xFFFF;
};

// A system-exclusive message to send: the caller owns the bytes.
inline constexpr uint32_t MHDR_DONE = 0x01;
inline constexpr uint32_t MHDR_PREPARED = 0x02;
struct MidiHeader {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t flags = 0;
};

struct MidiOutPort;  // opaque
using MidiOutHandle = MidiOutPort*;

SV_PLATFORM_API uint16_t midiOutGetNumDevs();
// `deviceId` -1 (or 0xFFFF) asks for the mapper. Returns MMSYSERR_NOERROR and fills `caps`,
// or an error.
SV_PLATFORM_API uint16_t midiOutGetDevCaps(int32_t deviceId, MidiOutCaps* caps);
SV_PLATFORM_API uint16_t midiOutOpen(MidiOutHandle* handle, uint32_t deviceId,
                                     WindowHandle notifyWindow);
SV_PLATFORM_API uint16_t midiOutShortMsg(MidiOutHandle handle, uint32_t message);
SV_PLATFORM_API uint16_t midiOutPrepareHeader(MidiOutHandle handle, MidiHeader* header);
// Sends the bytes; MHDR_DONE is set in header->flags once they are out. A device that cannot
// take the message returns an error and never sets MHDR_DONE.
SV_PLATFORM_API uint16_t midiOutLongMsg(MidiOutHandle handle, MidiHeader* header);
SV_PLATFORM_API uint16_t midiOutUnprepareHeader(MidiOutHandle handle, MidiHeader* header);
// Every sounding note on every channel stops (all-notes-off and reset-controllers on all
// sixteen channels).
SV_PLATFORM_API uint16_t midiOutReset(MidiOutHandle handle);
SV_PLATFORM_API uint16_t midiOutClose(MidiOutHandle handle);

// One call as the capturing device saw it.
struct CapturedMidi {
    enum class Kind { Open, Short, Long, Reset, Close } kind;
    int64_t timeMicros;          // TimerNowMicros() when the call was made
    uint32_t message;            // Short: the packed message
    std::vector<uint8_t> bytes;  // Long: the message bytes
};

class SV_PLATFORM_API CapturingMidiDevice {
public:
    // Replaces the device table with this one device (device 0, also the mapper), empty.
    static CapturingMidiDevice& Install();

    std::vector<CapturedMidi> Calls() const;  // a copy, in call order
    void Clear();
    // Failure injection: midiOutOpen fails; long messages are refused (error, no MHDR_DONE).
    void SetFailOpen(bool fail);
    void SetRefuseLongMessages(bool refuse);
    // Which notes sound now on each channel, from the short messages, resets and
    // all-notes-off controllers seen so far: lets tests check that a stop silenced everything.
    int SoundingNoteCount() const;

    // Internal: called by the device implementation.
    void Record(CapturedMidi call);
    bool FailOpen() const;
    bool RefuseLongMessages() const;

private:
    mutable std::mutex mutex_;
    std::vector<CapturedMidi> calls_;
    bool failOpen_ = false;
    bool refuseLong_ = false;
};

// Replaces the device table with one silent device that accepts everything (the offline
// renderer uses it).
SV_PLATFORM_API void InstallNullMidiDevice();
// Restores the real devices: the built-in synthesizer and the ALSA sequencer ports.
SV_PLATFORM_API void UseSystemMidiDevices();

}  // namespace sv
