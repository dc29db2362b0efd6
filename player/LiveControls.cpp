// The live controls and the message queue exports: mute, octave, volume, program, note mask,
// drum mapping, put and get. Main thread; each control writes single words that the playback
// timer reads.
#include <algorithm>

#include "platform/MidiOut.h"
#include "player/MidiPacking.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerState.h"

namespace sv {
namespace {

constexpr int16_t kHighestTranspose = 24;
constexpr uint8_t kChannelVolume = 7;
constexpr uint8_t kAllNotesOff = 123;
constexpr uint8_t kSustainPedal = 64;

bool IsChannel(int16_t channel) {
    return channel >= 0 && channel < 16;
}

// The fields are 16-bit: the sum wraps as 16-bit arithmetic does before it is held in range.
int16_t Add16(int16_t value, int32_t delta) {
    return static_cast<int16_t>(value + delta);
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
    const auto c = static_cast<uint8_t>(channel);
    midiOutShortMsg(player.device, sv::PackMessage(0xB0, c, sv::kAllNotesOff, 0));
    midiOutShortMsg(player.device, sv::PackMessage(0xB0, c, sv::kSustainPedal, 0));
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
    std::atomic<int16_t>& volume = player.channels[channel].volume;
    const auto value = std::clamp<int16_t>(sv::Add16(volume.load(), delta), 0, 127);
    volume.store(value);
    return midiOutShortMsg(player.device,
                           sv::PackMessage(0xB0, static_cast<uint8_t>(channel), sv::kChannelVolume,
                                           static_cast<uint8_t>(value)));
}

uint16_t MP_CHANGEPROGRAM(int16_t channel, int16_t delta) {
    if (!sv::IsChannel(channel)) {
        return sv::MMSYSERR_ERROR;
    }
    sv::PlayerState& player = Player();
    std::atomic<int16_t>& program = player.channels[channel].program;
    const auto value = std::clamp<int16_t>(sv::Add16(program.load(), delta), 0, 127);
    program.store(value);
    return midiOutShortMsg(player.device, sv::PackMessage(0xC0, static_cast<uint8_t>(channel),
                                                          static_cast<uint8_t>(value), 0));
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
