// The capturing MIDI device: records every call with the time of the active clock, tracks
// which notes sound, and can be told to fail.
#include "platform/midi/MidiDevice.h"
#include "platform/time/Timer.h"

namespace sv {
namespace {

// Forwards every call to the shared recorder and keeps no state of its own, so any number of open
// devices write into one list of calls.
class CapturingDevice final : public MidiDevice {
  public:
    explicit CapturingDevice(CapturingMidiDevice& capture) : capture_(capture) {}

    uint16_t Open() override {
        // A forced failure records nothing, as the device never opened.
        if (capture_.FailOpen()) {
            return MMSYSERR_ERROR;
        }
        Record(CapturedMidi::Kind::Open, 0, {});
        return MMSYSERR_NOERROR;
    }

    uint16_t Short(uint32_t message) override {
        // Recorded even when malformed, so that a test sees what the caller really sent.
        Record(CapturedMidi::Kind::Short, message, {});
        // The result follows ShortMessageLength: a message whose low byte is a data byte is an
        // error, after it has been recorded.
        return ShortMessageLength(static_cast<uint8_t>(message)) == 0 ? MMSYSERR_ERROR
                                                                      : MMSYSERR_NOERROR;
    }

    uint16_t Long(const uint8_t* data, uint32_t length) override {
        // A refused message is not recorded, so Calls shows only what was accepted.
        if (capture_.RefuseLongMessages()) {
            return MMSYSERR_ERROR;
        }
        Record(CapturedMidi::Kind::Long, 0, std::vector<uint8_t>(data, data + length));
        return MMSYSERR_NOERROR;
    }

    uint16_t Reset() override {
        Record(CapturedMidi::Kind::Reset, 0, {});
        return MMSYSERR_NOERROR;
    }

    uint16_t Close() override {
        Record(CapturedMidi::Kind::Close, 0, {});
        return MMSYSERR_NOERROR;
    }

  private:
    void Record(CapturedMidi::Kind kind, uint32_t message, std::vector<uint8_t> bytes) {
        // The time is read before the recorder's lock is taken.
        capture_.Record({kind, TimerNowMicros(), message, std::move(bytes)});
    }

    CapturingMidiDevice& capture_;
};

MidiOutCaps CapturingCaps() {
    MidiOutCaps caps;
    caps.productName = "Capturing MIDI device";
    caps.technology = MOD_SWSYNTH;
    return caps;
}

// The one recorder every capturing device reports to; Install() empties it.
CapturingMidiDevice& Recorder() {
    // Allocated once and never deleted, so devices made by the factory can still report to it
    // during exit.
    static CapturingMidiDevice& capture = *new CapturingMidiDevice;
    return capture;
}

}  // namespace

std::vector<MidiOutDeviceEntry> EnumerateCapturingDevices() {
    return {{CapturingCaps(), "capturing device",
             [] { return std::make_unique<CapturingDevice>(Recorder()); }}};
}

CapturingMidiDevice& CapturingMidiDevice::Install() {
    CapturingMidiDevice& capture = Recorder();
    {
        // The state is reset under the recorder's lock, which is released before UseMidiBackends
        // takes the selection's lock.
        std::lock_guard lock(capture.mutex_);
        capture.calls_.clear();
        capture.failOpen_ = false;
        capture.refuseLong_ = false;
        capture.sounding_ = {};
    }
    // From here on "capture" is the only active backend, so device 0 is a capturing device.
    UseMidiBackends({"capture"});
    return capture;
}

std::vector<CapturedMidi> CapturingMidiDevice::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void CapturingMidiDevice::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void CapturingMidiDevice::SetFailOpen(bool fail) {
    std::lock_guard lock(mutex_);
    failOpen_ = fail;
}

void CapturingMidiDevice::SetRefuseLongMessages(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseLong_ = refuse;
}

bool CapturingMidiDevice::FailOpen() const {
    std::lock_guard lock(mutex_);
    return failOpen_;
}

bool CapturingMidiDevice::RefuseLongMessages() const {
    std::lock_guard lock(mutex_);
    return refuseLong_;
}

int CapturingMidiDevice::SoundingNoteCount() const {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    // One bitset per channel, one bit per note number; the count is the total across all channels.
    for (const std::bitset<128>& channel : sounding_) {
        count += channel.count();
    }
    return static_cast<int>(count);
}

void CapturingMidiDevice::Record(CapturedMidi call) {
    std::lock_guard lock(mutex_);
    // A reset silences every channel at once.
    if (call.kind == CapturedMidi::Kind::Reset) {
        sounding_ = {};
    } else if (call.kind == CapturedMidi::Kind::Short) {
        const uint8_t status = static_cast<uint8_t>(call.message);
        const uint8_t data1 = static_cast<uint8_t>(call.message >> 8) & 0x7F;
        const uint8_t data2 = static_cast<uint8_t>(call.message >> 16) & 0x7F;
        // The low nibble of the status picks the channel, so 0x93 updates channel 3.
        std::bitset<128>& channel = sounding_[status & 0x0F];
        switch (status & 0xF0) {
            case 0x90:
                // A note-on with velocity 0 ends the note: 0x00003C90 clears note 60 on channel 0,
                // 0x00403C90 sets it.
                channel[data1] = data2 != 0;
                break;
            case 0x80:
                channel[data1] = false;
                break;
            case 0xB0:
                if (data1 == 120 || data1 == 123) {  // all sound off, all notes off
                    channel.reset();
                }
                break;
            default:
                break;
        }
    }
    // Appended after the note state changes and under the same lock, so Calls and
    // SoundingNoteCount agree.
    calls_.push_back(std::move(call));
}

}  // namespace sv
