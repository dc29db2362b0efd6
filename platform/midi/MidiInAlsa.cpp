// The "alsa" MIDI input: the sequencer port "SONOVIS Input" of our client, which any other
// client (a keyboard's port, a sequencer program) may connect to, connected at start to the
// source the "midiin" setting names.
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "platform/midi/AlsaSequencer.h"
#include "platform/midi/MidiInReader.h"

namespace sv {
namespace {

constexpr char kInputPortName[] = "SONOVIS Input";
constexpr long kLongestDecodedEvent = 16;  // a channel message is at most 3 bytes

bool OffersInput(unsigned int capability) {
    const unsigned int wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    return (capability & wanted) == wanted && (capability & SND_SEQ_PORT_CAP_NO_EXPORT) == 0;
}

class AlsaInputReader final : public MidiInReader {
  public:
    AlsaInputReader(snd_seq_t* sequencer, MidiInput& input)
        : sequencer_(sequencer), input_(input) {}

    ~AlsaInputReader() override {
        thread_.Stop();
        if (decoder_ != nullptr) {
            snd_midi_event_free(decoder_);
        }
        snd_seq_close(sequencer_);  // also removes our port and its connections
    }

    // Makes the port and the decoder. False when the sequencer refuses them.
    bool CreatePort() {
        port_ = snd_seq_create_simple_port(
            sequencer_, kInputPortName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0 || snd_midi_event_new(kLongestDecodedEvent, &decoder_) < 0) {
            return false;
        }
        // Every decoded event carries its status: the parser sees whole messages.
        snd_midi_event_no_status(decoder_, 1);
        return true;
    }

    // Connects `source` ("20:0", "20", a client name, "name:port") to our port.
    bool ConnectFrom(const std::string& source) {
        snd_seq_addr_t address{};
        return snd_seq_parse_address(sequencer_, &address, source.c_str()) >= 0 &&
               snd_seq_connect_from(sequencer_, port_, address.client, address.port) >= 0;
    }

    bool Start() {
        const int count = snd_seq_poll_descriptors_count(sequencer_, POLLIN);
        std::vector<pollfd> descriptors(static_cast<size_t>(count));
        snd_seq_poll_descriptors(sequencer_, descriptors.data(), count, POLLIN);
        std::vector<int> fds;
        for (const pollfd& descriptor : descriptors) {
            fds.push_back(descriptor.fd);
        }
        return thread_.Start(fds, [this](const std::vector<short>&) { return ReadEvents(); });
    }

    std::string Address() const {
        return std::to_string(snd_seq_client_id(sequencer_)) + ":" + std::to_string(port_);
    }

  private:
    // Takes every waiting event; queues its channel message; wakes the consumer once.
    bool ReadEvents() {
        bool queued = false;
        snd_seq_event_t* event = nullptr;
        while (snd_seq_event_input(sequencer_, &event) >= 0 && event != nullptr) {
            uint8_t bytes[kLongestDecodedEvent];
            const long length = snd_midi_event_decode(decoder_, bytes, sizeof bytes, event);
            for (long k = 0; k < length; ++k) {
                if (const uint32_t message = parser_.Feed(bytes[k])) {
                    input_.Put(message);
                    queued = true;
                }
            }
            event = nullptr;
        }
        if (queued) {
            input_.Wake();
        }
        return true;
    }

    snd_seq_t* sequencer_;
    MidiInput& input_;
    int port_ = -1;
    snd_midi_event_t* decoder_ = nullptr;
    MidiByteParser parser_;
    PollThread thread_;
};

}  // namespace

std::unique_ptr<MidiInReader> OpenAlsaInput(const std::string& address, MidiInput& input,
                                            std::string* problem, std::string* description) {
    snd_seq_t* sequencer = OpenAlsaSequencer(SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (sequencer == nullptr) {
        return nullptr;  // no sequencer: no input, quietly
    }
    auto reader = std::make_unique<AlsaInputReader>(sequencer, input);
    if (!reader->CreatePort()) {
        *problem = "the ALSA sequencer refused the port \"" + std::string(kInputPortName) +
                   "\"; MIDI input through the sequencer is off";
        return nullptr;
    }
    *description = "ALSA sequencer port " + reader->Address();
    if (!address.empty() && !reader->ConnectFrom(address)) {
        // The port stays: other programs may still connect to it.
        *problem = "cannot connect the MIDI input to \"" + address +
                   "\" (the \"midiin\" setting); name a readable sequencer port such as 20:0 "
                   "or a client's name (sonovis --list-devices shows them)";
    }
    if (!reader->Start()) {
        *problem = "cannot start reading the ALSA sequencer: " + std::string(std::strerror(errno));
        return nullptr;
    }
    return reader;
}

std::vector<MidiInPortInfo> EnumerateAlsaInputPorts() {
    std::vector<MidiInPortInfo> ports;
    snd_seq_t* sequencer = OpenAlsaSequencer(SND_SEQ_OPEN_INPUT, 0);
    if (sequencer == nullptr) {
        return ports;
    }
    const int ownClient = snd_seq_client_id(sequencer);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(sequencer, client) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client);
        // Our own clients (this program's output, another copy's ports) would feed the show
        // its own notes back.
        if (clientId == ownClient || clientId == SND_SEQ_CLIENT_SYSTEM ||
            std::strcmp(snd_seq_client_info_get_name(client), "SONOVIS") == 0) {
            continue;
        }
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(sequencer, port) >= 0) {
            if (!OffersInput(snd_seq_port_info_get_capability(port))) {
                continue;
            }
            const int portId = snd_seq_port_info_get_port(port);
            ports.push_back({"alsa", std::to_string(clientId) + ":" + std::to_string(portId),
                             std::string(snd_seq_client_info_get_name(client)) + ": " +
                                 snd_seq_port_info_get_name(port)});
        }
    }
    snd_seq_close(sequencer);
    return ports;
}

}  // namespace sv
