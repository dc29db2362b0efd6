// The player on the real clock: the timer thread plays a dense song while the main thread
// hammers every control. Run under the thread sanitizer, this is what shows that the timer
// callback and the main thread share only what they may. Timing itself is not asserted here
// (the machines are noisy); the benchmarks measure it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/player/PlayerHarness.h"

namespace sv::test {
namespace {

using namespace std::chrono_literals;

class PlayerStressTest : public PlayerTest {
  protected:
    PlayerStressTest() : PlayerTest(/*realClock=*/true) {}

    // 16 tracks, one per channel, a note on every tick (about a millisecond apart), with
    // tempo changes: a group of 16 notes per callback.
    static Bytes DenseSong(int ticks) {
        std::vector<Bytes> tracks;
        for (uint8_t channel = 0; channel < 16; ++channel) {
            Bytes events = channel == 0 ? TempoEvent(500000) : Bytes{};
            for (int t = 0; t < ticks; ++t) {
                const auto key = static_cast<uint8_t>(36 + (t + channel) % 48);
                Append(events, Event(t == 0 ? 0 : 1, uint8_t(0x90 | channel), key, 90));
                if (channel == 0 && t % 100 == 50) {
                    Append(events, TempoEvent(t % 200 == 50 ? 400000 : 600000));
                }
                Append(events, Event(0, uint8_t(0x80 | channel), key, 0));
            }
            tracks.push_back(events);
        }
        return Song(tracks);
    }

    // After a stop nothing sounds, no timer is pending and nothing more reaches the device.
    void ExpectSilentAndIdle() {
        EXPECT_EQ(capture_->SoundingNoteCount(), 0);
        // The timer service's pending count covers the real clock as well.
        EXPECT_EQ(VirtualClock{}.PendingCount(), 0);
        const size_t calls = capture_->Calls().size();
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(capture_->Calls().size(), calls) << "the device was used after the stop";
    }
};

TEST_F(PlayerStressTest, ControlsHammeredWhileADenseSongPlays) {
    Open(DenseSong(600));
    std::mt19937 random(12345);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const auto end = std::chrono::steady_clock::now() + 3s;
    int operations = 0;
    player().MP_START();
    while (std::chrono::steady_clock::now() < end) {
        const auto channel = static_cast<int16_t>(pick(16));
        switch (pick(12)) {
            case 0:
                player().MP_STOP();
                break;
            case 1:
            case 2:
                player().MP_START();
                break;
            case 3:
                player().MP_MOVE(static_cast<int16_t>(pick(3) - 1));
                player().MP_START();
                break;
            case 4:
                player().MP_SETTEMPO(static_cast<int16_t>(60 + pick(400)));
                break;
            case 5:
                player().MP_TOGGLEMUTE(channel);
                break;
            case 6:
                player().MP_CHANGEOCTAVE(channel, static_cast<int16_t>(pick(3) - 1));
                break;
            case 7:
                player().MP_CHANGEVOLUME(channel, static_cast<int16_t>(pick(11) - 5));
                break;
            case 8:
                player().MP_CHANGEPROGRAM(channel, static_cast<int16_t>(pick(3) - 1));
                break;
            case 9:
                player().MP_CHANNELMASK(static_cast<uint16_t>(random()));
                break;
            case 10:
                player().MP_REWIND();
                player().MP_START();
                break;
            default:
                player().MP_GETTEMPO();
                break;
        }
        player().DrainQueue();
        ++operations;
        std::this_thread::sleep_for(std::chrono::microseconds(pick(3000)));
    }
    player().MP_STOP();
    ExpectSilentAndIdle();
    EXPECT_GT(operations, 100);
}

// The song ends on the timer thread (which stops itself and empties the queue) while the main
// thread keeps taking messages: the end-of-song message must arrive every time.
TEST_F(PlayerStressTest, EndOfSongArrivesWhileTheMainThreadTakesMessages) {
    Open(DenseSong(40));
    for (int round = 0; round < 15; ++round) {
        player().MP_START();
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            const uint32_t message = player().MP_GETMIDIMSG();
            ended = message == kEndOfSongMessage;
            if (message == 0) {
                std::this_thread::yield();
            }
        }
        ASSERT_TRUE(ended) << "round " << round;
    }
    ExpectSilentAndIdle();
}

// Closing while playing: the chain ends before the song is freed.
TEST_F(PlayerStressTest, CloseWhilePlaying) {
    for (int round = 0; round < 20; ++round) {
        Open(DenseSong(200));
        player().MP_START();
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + round * 3));
        EXPECT_EQ(player().MP_CLOSE(), 0);
    }
    ExpectSilentAndIdle();
}

}  // namespace
}  // namespace sv::test
