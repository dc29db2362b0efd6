// MIDI output: device enumeration and capabilities, open / short / long / reset / close.
//
// The devices come from backends, chosen by name: "synth" (the built-in software synthesizer,
// FluidSynth with the TimGM6mb soundfont, technology MOD_SWSYNTH, one device), "alsa" (every
// ALSA sequencer port that accepts output; none, quietly, when there is no sequencer),
// "capture" (a device that records every call on the active clock, Timer.h), "null" (a
// silent device that accepts everything) and "offline" (the built-in synthesizer rendered
// into samples on the active clock, for exporting a show with its sound). The devices are numbered
// across the active backends; the MIDI mapper (-1 / 0xFFFF) is device 0.
//
// The program uses the system set, "synth" then "alsa": device 0 is the built-in synthesizer,
// then the ALSA ports follow in client and port order. On a machine without an audio device
// the synthesizer runs silently. Tests select the capturing device, the offline renderer the
// null one, or the offline synthesizer when it writes the show's sound.
//
// Short messages may be sent from the timer thread and the user-interface thread at the same
// time; each message goes out whole (one lock per open device). Every operation is
// thread-safe; a closed or unknown handle gives MMSYSERR_INVALHANDLE.
//
// The MM_MOM_* notifications are not posted: nothing acts on them, and a long message is out
// (MHDR_DONE set) by the time midiOutLongMsg returns.
#pragma once

#include <array>
#include <bitset>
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

// Notification ids of the classic interface, kept for callers; never posted here.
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

// Number of devices (the mapper not counted). Enumerates the sequencer on every call.
SV_PLATFORM_API uint16_t midiOutGetNumDevs();
// `deviceId` -1 (or 0xFFFF) asks for the mapper, which always answers (technology
// MOD_MAPPER). Returns MMSYSERR_NOERROR and fills `caps`, or MMSYSERR_BADDEVICEID.
SV_PLATFORM_API uint16_t midiOutGetDevCaps(int32_t deviceId, MidiOutCaps* caps);
// Opens device `deviceId` (0xFFFF: the mapper, i.e. device 0). On success *handle is the
// open device, to be closed with midiOutClose; on failure *handle is null and the result is
// MMSYSERR_BADDEVICEID or MMSYSERR_ERROR (e.g. the soundfont cannot be loaded, the sequencer
// port is gone). `notifyWindow` is accepted and ignored (see above). The first open of the
// built-in synthesizer loads its soundfont and may take a moment; later opens are quick.
SV_PLATFORM_API uint16_t midiOutOpen(MidiOutHandle* handle, uint32_t deviceId,
                                     WindowHandle notifyWindow);
// Sends one packed short message at once. A data byte in the status position gives
// MMSYSERR_ERROR; system real-time and common messages are passed on where the device
// understands them.
SV_PLATFORM_API uint16_t midiOutShortMsg(MidiOutHandle handle, uint32_t message);
// Marks the header prepared (MHDR_PREPARED); MMSYSERR_ERROR without data.
SV_PLATFORM_API uint16_t midiOutPrepareHeader(MidiOutHandle handle, MidiHeader* header);
// Sends the bytes (a whole F0 ... F7 message); MHDR_DONE is set in header->flags once they
// are out, before the call returns. An unprepared header gives MIDIERR_UNPREPARED. A device
// that cannot take the message returns an error and never sets MHDR_DONE.
SV_PLATFORM_API uint16_t midiOutLongMsg(MidiOutHandle handle, MidiHeader* header);
SV_PLATFORM_API uint16_t midiOutUnprepareHeader(MidiOutHandle handle, MidiHeader* header);
// Every sounding note on every channel stops (all-notes-off and reset-controllers on all
// sixteen channels).
SV_PLATFORM_API uint16_t midiOutReset(MidiOutHandle handle);
// Releases the device; the handle is invalid afterwards. Closing the built-in synthesizer
// silences it at once, also for another handle open on it (its controllers and programs
// persist to the next open, like a real device's).
SV_PLATFORM_API uint16_t midiOutClose(MidiOutHandle handle);

// The soundfont the built-in synthesizer loads at its next open; empty selects the default
// (SV_DEFAULT_SOUNDFONT, Debian's TimGM6mb). Called with the "soundfont" setting before the
// first open; a later change takes effect at the next open. If the file cannot be loaded,
// opening the synthesizer fails and standard error says so (once per file).
SV_PLATFORM_API void SetSynthesizerSoundfont(const std::string& path);
// Why the built-in synthesizer's last open failed, as a sentence for the user (the SoundFont
// and the setting that names it); empty when it opened or was never opened.
SV_PLATFORM_API std::string SynthesizerProblem();

// The audio driver the built-in synthesizer plays through (the "audiodriver" setting). Empty
// tries "pulseaudio", then "alsa"; a name tries that FluidSynth driver alone (this is the only
// way "jack" is tried). When no driver starts, the synthesizer plays silently and one line on
// standard error names the drivers tried and the setting that chooses another. Called before
// the first open; a later change restarts the audio output at the next open.
SV_PLATFORM_API void SetSynthesizerAudioDriver(const std::string& name);
// The drivers the synthesizer's audio output tried at its last start, in order; empty before
// the synthesizer's first open.
SV_PLATFORM_API std::vector<std::string> SynthesizerAudioDriversTried();
// The driver the synthesizer plays through; empty while it plays silently or before its first
// open.
SV_PLATFORM_API std::string SynthesizerAudioDriver();

// One line of a device listing (the program's --list-devices): the mapper first (id -1),
// then every device by number. `location` says where the device is, e.g. "FluidSynth,
// soundfont /usr/share/sounds/sf2/TimGM6mb.sf2" or "ALSA sequencer port 128:0".
struct MidiOutDeviceInfo {
    int32_t deviceId = 0;
    MidiOutCaps caps;
    std::string location;
};
SV_PLATFORM_API std::vector<MidiOutDeviceInfo> ListMidiOutDevices();

// One call as the capturing device saw it.
struct CapturedMidi {
    enum class Kind { Open, Short, Long, Reset, Close } kind;
    int64_t timeMicros;          // TimerNowMicros() when the call was made
    uint32_t message;            // Short: the packed message
    std::vector<uint8_t> bytes;  // Long: the message bytes
};

// Records every call made on the devices opened from it, on the active clock. Failed opens
// and refused long messages are not recorded (nothing reached the device).
class SV_PLATFORM_API CapturingMidiDevice {
  public:
    // Makes "capture" the only active backend, so that this is device 0 and the mapper, and
    // empties it: no calls, no failure injection, no sounding notes. Handles opened before
    // stay valid.
    static CapturingMidiDevice& Install();

    std::vector<CapturedMidi> Calls() const;  // a copy, in call order
    // Forgets the recorded calls; the sounding notes are kept (they are the device's state).
    void Clear();
    // Failure injection: midiOutOpen fails (MMSYSERR_ERROR); long messages are refused
    // (MMSYSERR_ERROR, no MHDR_DONE).
    void SetFailOpen(bool fail);
    void SetRefuseLongMessages(bool refuse);
    // How many notes sound now over all channels, from the short messages, resets and
    // all-notes-off / all-sound-off controllers seen so far: lets tests check that a stop
    // silenced everything. A note-on with velocity 0 ends a note; the sustain pedal is not
    // modelled; closing the device changes nothing.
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
    std::array<std::bitset<128>, 16> sounding_{};
};

// Every backend name, in the order the backends are defined: "synth", "alsa", "capture",
// "null", "offline".
SV_PLATFORM_API std::vector<std::string> MidiBackendNames();
// Makes the named backends the active ones: their devices are numbered in the order the names
// are given, each backend's devices in its own order. Returns false and changes nothing when
// the list is empty or holds an unknown or repeated name. Handles opened before stay valid.
SV_PLATFORM_API bool UseMidiBackends(const std::vector<std::string>& names);
// The names of the active backends, in their order.
SV_PLATFORM_API std::vector<std::string> ActiveMidiBackends();

// Makes "null" the only active backend: one silent device that accepts everything (the
// offline renderer uses it when it writes no sound).
SV_PLATFORM_API void InstallNullMidiDevice();
// The offline synthesizer: the built-in synthesizer (same SoundFont, same settings) rendered
// in blocks, with no audio device, on the active clock (usually the virtual one). Every
// message reaches it at its instant on that clock, TimerNowNanos(), and sample n sounds at
// n / kOfflineSampleRate seconds of that clock: nothing can drift from pictures drawn on the
// same clock. Messages take effect on FluidSynth's 64-sample grid, at the grid point that
// makes a note heard within 32 samples (0.73 ms) of its instant, early or late.
inline constexpr int kOfflineSampleRate = 44100;
// Makes "offline" the only active backend (one device, the mapper too) with a fresh, silent
// synthesizer at sample 0. False, with a sentence for the user in `problem`, when the
// SoundFont cannot be loaded or the synthesizer cannot be made.
SV_PLATFORM_API bool InstallOfflineSynthesizer(std::string* problem);
// Appends to `samples` the interleaved stereo 16-bit samples after the ones handed out
// before, up to (not including) the first sample at or after `untilNanos`. Unless `exact`,
// the last few samples before that instant (under 64) may come with the next call: a
// message still to come may change them. Call with `exact` at the end.
SV_PLATFORM_API void PullOfflineAudio(int64_t untilNanos, bool exact,
                                      std::vector<int16_t>* samples);
// From now on messages to the offline synthesizer are taken and ignored: what sounds rings
// out as it would (the end of a show whose player starts the next song).
SV_PLATFORM_API void StopOfflineSynthesizerInput();
// Frees the offline synthesizer (the devices opened from it play nothing afterwards).
SV_PLATFORM_API void ReleaseOfflineSynthesizer();

// Restores the system set, "synth" then "alsa", which is also the set at start.
SV_PLATFORM_API void UseSystemMidiDevices();

}  // namespace sv
