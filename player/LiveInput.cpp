// Live input through the player: a keyboard's messages sound through the open device with the
// channel's live controls applied, and its notes come back packed for drawing. Also the open
// of a device without a song.
#include <algorithm>
#include <array>

#include "platform/midi/MidiOut.h"
#include "player/MidiPacking.h"
#include "player/Player.h"
#include "player/PlayerState.h"
#include "player/SongLoader.h"

namespace sv {
namespace {

constexpr uint8_t kChannelVolume = 7;

// The key each input note-on sounded, plus one (0: none sounds), by channel and played key:
// the note-off releases that key even when the transposition changed in between. Main thread
// only, as MP_INPUTMSG is.
std::array<std::array<uint8_t, 128>, 16> soundingKeys{};

bool IsNote(uint8_t kind) {
    return kind == 0x90 || kind == 0x80;
}

// The key a note-on sounds: the played key moved by the channel's transposition, taking up a
// pending octave change as a played note-on does.
uint8_t NoteOnKey(ChannelState& channel, uint8_t key) {
    const int16_t pending = channel.pendingTranspose.load(std::memory_order_relaxed);
    if (pending != channel.transpose.load(std::memory_order_relaxed)) {
        channel.transpose.store(pending, std::memory_order_relaxed);
    }
    return static_cast<uint8_t>(std::clamp(int32_t{key} + pending, 0, 127));
}

// The key a note message sounds; remembers or forgets the sounding key.
uint8_t SoundedKey(ChannelState& channel, uint8_t channelNumber, uint8_t kind, uint8_t key,
                   uint8_t velocity) {
    uint8_t& remembered = soundingKeys[channelNumber][key];
    if (kind == 0x90 && velocity != 0) {
        const uint8_t sounded = NoteOnKey(channel, key);
        remembered = static_cast<uint8_t>(sounded + 1);
        return sounded;
    }
    // A note-off (or a note-on with velocity 0) releases what its note-on sounded.
    if (remembered != 0) {
        const auto sounded = static_cast<uint8_t>(remembered - 1);
        remembered = 0;
        return sounded;
    }
    const int16_t transpose = channel.transpose.load(std::memory_order_relaxed);
    return static_cast<uint8_t>(std::clamp(int32_t{key} + transpose, 0, 127));
}

}  // namespace
}  // namespace sv

using sv::Player;

int16_t MP_OPENLIVE(uint16_t window, uint16_t port) {
    sv::soundingKeys = {};
    return sv::OpenLive(window, port);
}

uint32_t MP_INPUTMSG(uint32_t message) {
    const auto status = static_cast<uint8_t>(message);
    if (status < 0x80 || status >= 0xF0) {
        return 0;  // only channel messages come from the inputs
    }
    sv::PlayerState& player = Player();
    const uint8_t kind = status & 0xF0;
    const uint8_t channelNumber = status & 0x0F;
    uint8_t data1 = (message >> 8) & 0x7F;
    const uint8_t data2 = (message >> 16) & 0x7F;
    sv::ChannelState& channel = player.channels[channelNumber];
    if (sv::IsNote(kind)) {
        data1 = sv::SoundedKey(channel, channelNumber, kind, data1, data2);
    } else if (kind == 0xB0 && data1 == sv::kChannelVolume) {
        channel.volume.store(data2);
    } else if (kind == 0xC0) {
        channel.program.store(data1);
    }
    const uint32_t packed = sv::PackMessage(kind, channelNumber, data1, data2);
    if (player.device != nullptr && channel.muted.load(std::memory_order_relaxed) == 0) {
        midiOutShortMsg(player.device, packed);
    }
    // A muted channel still draws, as a played one does.
    const bool drawn =
        sv::IsNote(kind) &&
        ((player.noteMask.load(std::memory_order_relaxed) >> channelNumber) & 1) != 0;
    return drawn ? packed : 0;
}
