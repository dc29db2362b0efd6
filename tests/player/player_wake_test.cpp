// Queued notes wake the program's main loop: with idle steps paced at one a second, each
// played note is still taken from the queue moments after it was sent, not at the next idle
// step.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"
#include "tests/player/PlayerHarness.h"

namespace sv::test {
namespace {

class PlayerWakeTest : public PlayerTest {
  protected:
    PlayerWakeTest() : PlayerTest(/*realClock=*/true) {}
};

TEST_F(PlayerWakeTest, QueuedNotesWakeTheMainLoop) {
    // Notes 100 ms apart, the first 100 ms after the start: all before the second idle step.
    Open(Song({Concat({Event(0, 0x90, 60, 9), Event(96, 0x90, 61, 9), Event(96, 0x90, 62, 9)})},
              /*division=*/480));
    std::map<uint32_t, int64_t> takenAt;  // message -> when the main loop took it
    const int64_t start = TimerNowMicros();
    bool ended = false;
    MainLoopOptions options;
    options.idleRate = 1;
    options.step = [&](bool) {
        if (!ended && TimerNowMicros() - start > 10'000'000) {
            ADD_FAILURE() << "the song did not end";
            ended = true;
            PostQuitMessage(1);
        }
        const uint32_t message = player().MP_GETMIDIMSG();
        if (message == 0) {
            return false;
        }
        takenAt.emplace(message, TimerNowMicros());
        if (message == kEndOfSongMessage && !ended) {
            ended = true;
            PostQuitMessage(0);
        }
        return true;
    };
    player().MP_SETWAKEUP(&WakeMainLoop);
    player().MP_START();
    RunMainLoop(options);

    int notes = 0;
    for (const Sent& sent : NotesSent()) {
        const auto taken = takenAt.find(sent.message);
        if (taken == takenAt.end()) {
            continue;  // the end of the song may empty the queue before the last note is taken
        }
        // Far below the second between idle steps, and tolerant of this machine's pauses.
        EXPECT_LT(taken->second - sent.micros, 400'000) << std::hex << sent.message;
        ++notes;
    }
    EXPECT_GE(notes, 2);
}

}  // namespace
}  // namespace sv::test
