// ALSA sequencer output ports: every port of another client that takes subscribed writes
// (hardware MIDI outputs, external synthesizers), reached through a port of our own.
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <mutex>

#include "platform/midi/AlsaSequencer.h"
#include "platform/midi/MidiDevice.h"

namespace sv {
namespace {

constexpr char kSequencerDevice[] = "/dev/snd/seq";

// Discards every ALSA library message; OpenAlsaSequencer installs it once for the whole process.
void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A port of another client that takes our output.
struct AlsaPortInfo {
    int client = 0;
    int port = 0;
    MidiOutCaps caps;
};

// Maps ALSA's port type bits to the MOD_* technology callers see: a synthesizer that is also
// software gives MOD_SWSYNTH, a hardware synthesizer or the SYNTH type gives MOD_SYNTH, anything
// else a plain MIDI port.
uint16_t TechnologyOf(unsigned int type) {
    if ((type & SND_SEQ_PORT_TYPE_SYNTHESIZER) != 0) {
        return (type & SND_SEQ_PORT_TYPE_SOFTWARE) != 0 ? MOD_SWSYNTH : MOD_SYNTH;
    }
    if ((type & SND_SEQ_PORT_TYPE_SYNTH) != 0) {
        return MOD_SYNTH;
    }
    return MOD_MIDIPORT;
}

// Both bits are needed because Open subscribes to the port with snd_seq_connect_to; a port marked
// not to be exported is left out even when it is writable.
bool AcceptsOutput(unsigned int capability) {
    const unsigned int wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    return (capability & wanted) == wanted && (capability & SND_SEQ_PORT_CAP_NO_EXPORT) == 0;
}

// One opened output port: each open makes a sequencer client of its own with one port, connected
// to the target, and sends every message through it at once.
class AlsaDevice final : public MidiDevice {
  public:
    explicit AlsaDevice(const AlsaPortInfo& target) : target_(target) {}

    ~AlsaDevice() override { Release(); }

    uint16_t Open() override {
        sequencer_ = OpenAlsaSequencer(SND_SEQ_OPEN_OUTPUT, 0);
        if (sequencer_ == nullptr) {
            return MMSYSERR_ERROR;
        }
        port_ = snd_seq_create_simple_port(
            sequencer_, "SONOVIS output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // Any failing step releases the sequencer and encoder made so far; the encoder's 3-byte
        // buffer fits the longest short message.
        if (port_ < 0 || snd_seq_connect_to(sequencer_, port_, target_.client, target_.port) < 0 ||
            snd_midi_event_new(3, &encoder_) < 0) {
            Release();
            return MMSYSERR_ERROR;
        }
        return MMSYSERR_NOERROR;
    }

    uint16_t Short(uint32_t message) override {
        // Data bytes are cut to seven bits, so 0x00FF3C90 sends note-on 60 with velocity 0x7F.
        const uint8_t bytes[3] = {static_cast<uint8_t>(message),
                                  static_cast<uint8_t>((message >> 8) & 0x7F),
                                  static_cast<uint8_t>((message >> 16) & 0x7F)};
        const int length = ShortMessageLength(bytes[0]);
        if (length == 0) {
            return MMSYSERR_ERROR;
        }
        // Every message carries its own status byte: no running status between calls.
        snd_midi_event_reset_encode(encoder_);
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // The encoder must take every byte and yield a real event; a status it does not turn into
        // an event fails rather than sending nothing.
        if (snd_midi_event_encode(encoder_, bytes, length, &event) != length ||
            event.type == SND_SEQ_EVENT_NONE) {
            return MMSYSERR_ERROR;
        }
        return Send(&event);
    }

    uint16_t Long(const uint8_t* data, uint32_t length) override {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // The event points at the caller's bytes rather than holding a copy; Send outputs it
        // before Long returns.
        snd_seq_ev_set_sysex(&event, length, const_cast<uint8_t*>(data));
        return Send(&event);
    }

    uint16_t Reset() override {
        // Sixteen channels times two controllers make 32 events; the first failed send stops the
        // loop and leaves later channels untouched.
        for (uint8_t channel = 0; channel < 16; ++channel) {
            for (uint8_t controller : {123, 121}) {  // all notes off, reset all controllers
                snd_seq_event_t event;
                snd_seq_ev_clear(&event);
                snd_seq_ev_set_controller(&event, channel, controller, 0);
                if (Send(&event) != MMSYSERR_NOERROR) {
                    return MMSYSERR_ERROR;
                }
            }
        }
        return MMSYSERR_NOERROR;
    }

    uint16_t Close() override {
        Release();
        return MMSYSERR_NOERROR;
    }

  private:
    // Straight to the connected port, bypassing the sequencer's queues: the timer already
    // decided when the message is due.
    uint16_t Send(snd_seq_event_t* event) {
        snd_seq_ev_set_source(event, port_);
        // Addressed to the subscribers of our port, which is the one connection made in Open.
        snd_seq_ev_set_subs(event);
        snd_seq_ev_set_direct(event);
        return snd_seq_event_output_direct(sequencer_, event) >= 0 ? MMSYSERR_NOERROR
                                                                   : MMSYSERR_ERROR;
    }

    // Each pointer is cleared after freeing, so the call from the destructor after Close or a
    // failed Open does nothing more.
    void Release() {
        if (encoder_ != nullptr) {
            snd_midi_event_free(encoder_);
            encoder_ = nullptr;
        }
        if (sequencer_ != nullptr) {
            snd_seq_close(sequencer_);  // also removes our port and its connection
            sequencer_ = nullptr;
        }
    }

    AlsaPortInfo target_;
    snd_seq_t* sequencer_ = nullptr;
    // -1 until Open creates the port.
    int port_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
};

// In client and port order; empty (and silent) when there is no sequencer.
std::vector<AlsaPortInfo> EnumerateAlsaOutputPorts() {
    std::vector<AlsaPortInfo> ports;
    // A short-lived client of its own, closed again before returning; the info objects live on the
    // stack.
    snd_seq_t* sequencer = OpenAlsaSequencer(SND_SEQ_OPEN_OUTPUT, 0);
    if (sequencer == nullptr) {
        return ports;
    }
    const int ownClient = snd_seq_client_id(sequencer);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Starting from -1 makes the first query return the lowest client; each query then moves to
    // the next one.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(sequencer, client) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client);
        // The system client holds only the timer and announce ports.
        if (clientId == ownClient || clientId == SND_SEQ_CLIENT_SYSTEM) {
            continue;
        }
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(sequencer, port) >= 0) {
            if (!AcceptsOutput(snd_seq_port_info_get_capability(port))) {
                continue;
            }
            AlsaPortInfo info;
            info.client = clientId;
            info.port = snd_seq_port_info_get_port(port);
            info.caps.productName = snd_seq_port_info_get_name(port);
            info.caps.technology = TechnologyOf(snd_seq_port_info_get_type(port));
            // The voice count ALSA reports is narrowed to 16 bits.
            info.caps.voices = static_cast<uint16_t>(snd_seq_port_info_get_synth_voices(port));
            ports.push_back(info);
        }
    }
    snd_seq_close(sequencer);
    return ports;
}

}  // namespace

snd_seq_t* OpenAlsaSequencer(int streams, int mode) {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(DropAlsaError); });
    // Checked before snd_seq_open, so ALSA is not tried when the sequencer node is missing or not
    // writable.
    if (access(kSequencerDevice, W_OK) != 0) {
        return nullptr;
    }
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", streams, mode) < 0) {
        return nullptr;
    }
    // The name other clients list for us; a failure to set it is ignored.
    snd_seq_set_client_name(sequencer, "SONOVIS");
    return sequencer;
}

std::vector<MidiOutDeviceEntry> EnumerateAlsaDevices() {
    std::vector<MidiOutDeviceEntry> devices;
    for (const AlsaPortInfo& port : EnumerateAlsaOutputPorts()) {
        devices.push_back(
            {port.caps,
             "ALSA sequencer port " + std::to_string(port.client) + ":" + std::to_string(port.port),
             [port] { return std::make_unique<AlsaDevice>(port); }});
    }
    return devices;
}

}  // namespace sv
