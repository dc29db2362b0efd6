// The live controls and the message queue exports: mute, octave, volume, program, note mask,
// drum mapping, put and get. Main thread; each control writes single words that the playback
// timer reads.
#include <algorithm>

#include "platform/midi/MidiOut.h"
#include "player/MidiPacking.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerState.h"

namespace sv {
namespace {

constexpr int16_t kHighestTranspose = 24;
constexpr uint8_t kChannelVolume = 7;

bool IsChannel(int16_t channel) {
    return channel >= 0 && channel < 16;
}

// The fields are 16-bit: the sum wraps as 16-bit arithmetic does before it is held in range.
int16_t Add16(int16_t value, int32_t delta) {
    return static_cast<int16_t>(value + delta);
}

// field += delta, held within 0..127; returns the new value.
uint8_t AddWithin7Bits(std::atomic<int16_t>& field, int16_t delta) {
    const int16_t value = std::clamp<int16_t>(Add16(field.load(), delta), 0, 127);
    field.store(value);
    return static_cast<uint8_t>(value);
}

}  // namespace
}  // namespace sv

using sv::Player;

uint16_t MP_CHANNELMASK(uint16_t mask) {
    Player().noteMask.store(mask);
    return mask;
}

void MP_TOGGLEMUTE(int16_t channel) {
    if (!sv::IsChannel(channel)) {
        return;
    }
    sv::PlayerState& player = Player();
    std::atomic<int16_t>& muted = player.channels[channel].muted;
    if (muted.load() == 1) {
        muted.store(0);
        return;
    }
    muted.store(1);
    sv::SilenceChannel(static_cast<uint8_t>(channel));
    midiOutReset(player.device);
}

void MP_CHANGEOCTAVE(int16_t channel, int16_t octaves) {
    if (!sv::IsChannel(channel)) {
        return;
    }
    std::atomic<int16_t>& pending = Player().channels[channel].pendingTranspose;
    // No lower limit: the key is held within 0..127 when it is sent.
    pending.store(
        std::min(sv::Add16(pending.load(), 12 * int32_t{octaves}), sv::kHighestTranspose));
}

uint16_t MP_CHANGEVOLUME(int16_t channel, int16_t delta) {
    if (!sv::IsChannel(channel)) {
        return sv::MMSYSERR_ERROR;
    }
    sv::PlayerState& player = Player();
    const uint8_t volume = sv::AddWithin7Bits(player.channels[channel].volume, delta);
    return midiOutShortMsg(player.device, sv::PackMessage(0xB0, static_cast<uint8_t>(channel),
                                                          sv::kChannelVolume, volume));
}

uint16_t MP_CHANGEPROGRAM(int16_t channel, int16_t delta) {
    if (!sv::IsChannel(channel)) {
        return sv::MMSYSERR_ERROR;
    }
    sv::PlayerState& player = Player();
    const uint8_t program = sv::AddWithin7Bits(player.channels[channel].program, delta);
    return midiOutShortMsg(player.device,
                           sv::PackMessage(0xC0, static_cast<uint8_t>(channel), program, 0));
}

int16_t MP_MAPDRUMS(int16_t flag) {
    Player().mapDrums.store(flag);
    return flag;
}

void MP_PUTMIDIMSG(uint32_t message) {
    sv::QueueMessage(message);
}

uint32_t MP_GETMIDIMSG() {
    return Player().queue.Get();
}

uint32_t MP_DROPPEDCOUNT() {
    return Player().queue.Dropped();
}
