// Sparks drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generators1/Generators1.h"
#include "generators1/Sparks.h"
#include "imagelib/DegreeTable.h"
#include "tests/generators/GeneratorHarness.h"

SV_DECLARE_GENERATOR_EXPORTS(SPARKS_);

namespace {

constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kRadius = 3;
constexpr int kSize = 4;
constexpr int kStepBase = 8;
constexpr int kDirection = 9;

using Points = std::vector<sv::Point>;

class SparksTest : public svtest::GeneratorHarness {
  protected:
    SparksTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(SPARKS_)) {}

    static sv::SparksState& State() { return sv::SparksStateForTests(); }
    static sv::ChannelValues& Speed() { return sv::SettingsOf(sv::kSparks).values[0]; }
    static Points Box(int x, int y, int size) { return {{x, y}, {x + size, y + size}}; }
};

TEST_F(SparksTest, Note24LeavesTheCentreToTheRight) {
    Start(640, 480);
    const auto start = Record([&] { On(0, 24, 100); });
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].call.kind, sv::DrawCall::Kind::Ellipse);
    EXPECT_EQ(start[0].call.rop, sv::R2_XORPEN);
    EXPECT_EQ(start[0].call.points, Box(320, 225, 25));
    EXPECT_EQ(start[0].brush.colour, sv::Rgb(128, 128, 128));
    EXPECT_EQ(Slot(0, 24).words[kRadius], 10);
    EXPECT_EQ(Slot(0, 24).words[kStepBase], 10);

    const auto step = Record([&] { Idle(); });
    ASSERT_EQ(step.size(), 2u);
    EXPECT_EQ(step[0].call.points, Box(320, 225, 25));  // erased where it was
    EXPECT_EQ(step[1].call.points, Box(330, 225, 25));  // rotation 0.1: angle 0
    EXPECT_EQ(Slot(0, 24).words[kRadius], 20);
    EXPECT_FLOAT_EQ(State().rotation, 0.1f);
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::BLACK_BRUSH)),
              sv::GetStockObject(sv::WHITE_BRUSH));
}

TEST_F(SparksTest, TheNoteChoosesTheDirection) {
    struct Case {
        int note;
        int direction;
    };
    const Case cases[] = {{24, 0}, {25, 4}, {60, 154}, {107, 355}, {108, 360}, {23, -4}, {0, -102}};
    Start(640, 480);
    for (const Case& c : cases) {
        On(0, c.note, 100);
        EXPECT_EQ(Slot(0, c.note).words[kDirection], c.direction) << c.note;
    }
    Idle();
    // Direction 360 flies as direction 0 does. Direction −102 turned by 0.1 is −101.9, which
    // truncates to −101 and flies as 101 does: up and to the left.
    EXPECT_EQ(Slot(0, 108).words[kX], Slot(0, 24).words[kX]);
    EXPECT_EQ(Slot(0, 108).words[kY], Slot(0, 24).words[kY]);
    EXPECT_EQ(Slot(0, 0).words[kX], 320 + 10 * sv::DegCos(101) / 10000);
    EXPECT_EQ(Slot(0, 0).words[kY], 225 - 10 * sv::DegSin(101) / 10000);
    EXPECT_LT(Slot(0, 0).words[kX], 320);
    EXPECT_LT(Slot(0, 0).words[kY], 225);
}

TEST_F(SparksTest, ASparkOnTheRightEdgeIsDrawnAndOneBeyondItEnds) {
    // Centre x = width / 2, velocity 100 puts the spark 10 pixels right of it.
    Start(20, 40);  // centre (10, 5): the spark reaches x = 20 = width
    On(0, 24, 100);
    const auto onEdge = Record([&] { Idle(); });
    EXPECT_TRUE(Slot(0, 24).IsActive());
    ASSERT_EQ(onEdge.size(), 2u);
    EXPECT_EQ(onEdge[1].call.points, Box(20, 5, 25));
    const auto gone = Record([&] { Idle(); });  // radius 20: x = 30
    EXPECT_FALSE(Slot(0, 24).IsActive());
    ASSERT_EQ(gone.size(), 1u);  // the erase only
    EXPECT_EQ(LitPixels(), 0);

    Start(17, 40);  // centre (8, 5): x = 18 = width + 1
    On(0, 24, 100);
    const auto beyond = Record([&] { Idle(); });
    EXPECT_FALSE(Slot(0, 24).IsActive());
    EXPECT_EQ(beyond.size(), 1u);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(SparksTest, ASparkThatShrinksAwayKeepsMovingUntilItLeaves) {
    dirs_.Write("Sparks", "sizeinc1", "-30");
    Start(640, 480);
    On(0, 24, 100);
    EXPECT_GT(LitPixels(), 0);
    Idle();  // size −5: its last image is erased and nothing new drawn
    EXPECT_EQ(LitPixels(), 0);
    EXPECT_EQ(Slot(0, 24).words[kSize], -5);
    int steps = 1;
    while (Slot(0, 24).IsActive()) {
        ASSERT_EQ(Record([&] { Idle(); }).size(), 0u);
        ++steps;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(steps, 33);  // x = 320 + 10 k first passes 640 on step 33
}

TEST_F(SparksTest, RotationIsA32BitFloatThatWrapsOnlyAbove360) {
    Start(64, 48);
    // The step at which 0.1f added up in 32-bit floats passes 360, and what it is before.
    float reference = 0.0f;
    int wrapStep = 0;
    while (reference <= 360.0f) {
        reference += 0.1f;
        ++wrapStep;
    }
    for (int step = 1; step < wrapStep; ++step) {
        Idle();
    }
    float expected = 0.0f;
    for (int step = 1; step < wrapStep; ++step) {
        expected += 0.1f;
    }
    EXPECT_EQ(State().rotation, expected);
    Idle();
    EXPECT_EQ(State().rotation, 0.0f);
    // Exactly 360.0 is not above it.
    State().rotation = 359.5f;
    State().rotationSpeed = 0.5f;
    Idle();
    EXPECT_EQ(State().rotation, 360.0f);
    Idle();
    EXPECT_EQ(State().rotation, 0.0f);
    State().rotationSpeed = 0.1f;

    // The wrapping step's sparks use 0.0; the step before uses the full angle.
    struct Case {
        float rotation;
        int x;
        int y;
    };
    // Radius 10 (velocity 100), direction 0, centre (32, 9).
    const Case cases[] = {{359.95f, 32 + 10, 9},   // 360.05 > 360: rotation 0.0, angle 0
                          {359.85f, 32 + 9, 9},    // 359.95: angle 359 (9998, −174)
                          {-0.5f, 32 + 10, 9},     // truncated toward zero: 0
                          {-1.5f, 32 + 9, 9 - 0},  // −1 gives the point of +1 (9998, 174)
                          {89.0f, 32, 9 - 9}};     // angle 89 or 90: (174 | 0, 9998 | 9999)
    for (const Case& c : cases) {
        On(0, 24, 100);
        State().rotation = c.rotation;
        Idle();
        EXPECT_EQ(Slot(0, 24).words[kX], c.x) << c.rotation;
        EXPECT_EQ(Slot(0, 24).words[kY], c.y) << c.rotation;
    }
}

TEST_F(SparksTest, ShiftF1AndShiftF2ChangeTheRotationSpeedForAllChannels) {
    Start(64, 48);
    EXPECT_EQ(State().rotationSpeed, 0.1f);
    ASSERT_EQ(Key(5, 0x79), 1);
    EXPECT_EQ(State().rotationSpeed, 0.1f + 0.1f);
    ASSERT_EQ(Key(0, 0x78), 1);
    ASSERT_EQ(Key(17, 0x78), 1);
    ASSERT_EQ(Key(3, 0x78), 1);
    float expected = 0.1f + 0.1f;
    expected -= 0.1f;
    expected -= 0.1f;
    expected -= 0.1f;
    EXPECT_EQ(State().rotationSpeed, expected);
    EXPECT_LT(State().rotationSpeed, 0.0f);
    // A negative speed lets the rotation fall below zero without wrapping.
    Idle(50);
    EXPECT_LT(State().rotation, -4.0f);
    // Init starts both again; a new song (DisplaySize, AllNotesOff) does not.
    AllNotesOff();
    SPARKS_DISPLAYSIZE(64, 48, 0);
    EXPECT_EQ(State().rotationSpeed, expected);
    SPARKS_INIT();
    EXPECT_EQ(State().rotation, 0.0f);
    EXPECT_EQ(State().rotationSpeed, 0.1f);
}

TEST_F(SparksTest, AHugeNegativeRotationStillGivesAnAngle) {
    Start(640, 480);
    On(0, 24, 100);
    State().rotation = -3.0e38f;
    State().rotationSpeed = -1.0e38f;
    Idle();
    EXPECT_TRUE(Slot(0, 24).IsActive());
    State().rotation = -1.0e9f;
    Idle(3);
}

TEST_F(SparksTest, ALiveSparkIsRestartedByItsNextNote) {
    Start(640, 480);
    On(2, 24, 100);
    Idle(3);
    const auto restart = Record([&] { On(2, 24, 60); });
    ASSERT_EQ(restart.size(), 2u);
    EXPECT_EQ(restart[0].call.points, Box(350, 225, 25));  // erased where it had flown
    EXPECT_EQ(restart[1].call.points, Box(320, 225, 25));
    EXPECT_EQ(Slot(2, 24).words[kRadius], 6);
    EXPECT_EQ(Slot(2, 24).words[kStepBase], 6);

    // With erasing off the old image stays and the restarted spark is drawn anew.
    ASSERT_EQ(Key(3, 0x71), 1);
    Idle(2);
    const auto kept = Record([&] { On(2, 24, 100); });
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].call.points, Box(320, 225, 25));
}

TEST_F(SparksTest, ANoteOffLeavesTheSparkFlying) {
    Start(640, 480);
    On(0, 60, 100);
    const std::vector<uint32_t> drawn = Pixels();
    Off(0, 60);
    EXPECT_EQ(Pixels(), drawn);
    EXPECT_TRUE(Slot(0, 60).IsActive());
}

TEST_F(SparksTest, WithEraseOffSparksLeaveTrails) {
    Start(640, 480);
    ASSERT_EQ(Key(0, 0x71), 1);
    On(0, 24, 100);
    const auto steps = Record([&] { Idle(3); });
    ASSERT_EQ(steps.size(), 3u);  // no erases
    EXPECT_EQ(steps[0].call.points, Box(330, 225, 25));
    EXPECT_EQ(steps[1].call.points, Box(340, 225, 25));
    EXPECT_EQ(steps[2].call.points, Box(350, 225, 25));
}

TEST_F(SparksTest, SpeedAndSizeIncActFromTheNextIdleStep) {
    Start(640, 480);
    On(0, 24, 100);
    Idle();                      // radius 10 → 20
    ASSERT_EQ(Key(1, 0x73), 1);  // speed 12
    ASSERT_EQ(Key(1, 0x77), 1);  // sizeinc 1
    Idle();                      // at radius 20, then 20 + 10 + 12 − 10
    EXPECT_EQ(Slot(0, 24).words[kX], 340);
    EXPECT_EQ(Slot(0, 24).words[kSize], 26);
    EXPECT_EQ(Slot(0, 24).words[kRadius], 32);
    // Slow speeds and soft notes move inward, through the centre and out the other side.
    for (int i = 0; i < 6; ++i) {
        Key(1, 0x72);
    }
    ASSERT_EQ(Speed()[0], 0);
    On(0, 25, 30);  // direction 4, step 3 + 0 − 10 = −7
    Idle(3);
    EXPECT_LT(Slot(0, 25).words[kRadius], 0);
    EXPECT_LT(Slot(0, 25).words[kX], 320);
}

TEST_F(SparksTest, DisplaySizeMovesTheCentreAndForgetsEverySpark) {
    Start(640, 480);
    On(0, 24, 100);
    On(5, 70, 100);
    const std::vector<uint32_t> drawn = Pixels();
    SPARKS_DISPLAYSIZE(300, 101, 0);
    EXPECT_EQ(ActiveSlots(), 0);
    EXPECT_EQ(Pixels(), drawn);
    EXPECT_EQ(State().centreX, 150);
    EXPECT_EQ(State().centreY, 35);
    SPARKS_DISPLAYSIZE(20, 20, 0);
    EXPECT_EQ(State().centreY, -5);
}

TEST_F(SparksTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    CheckKeyTable(
        sv::kSparks, State().eraseToggle,
        {{0x71, svtest::kToggleKey},
         {0x72, 0, -2, 0, 60},
         {0x73, 0, 2, 0, 60},
         {0x74, 1, -2, 4, 120},
         {0x75, 1, 2, 4, 120},
         {0x76, 2, -1, -30, 30},
         {0x77, 2, 1, -30, 30},
         {0x78, svtest::kNoChannelValue},
         {0x79, svtest::kNoChannelValue}},
        [](int code, int selector) {
            const float expected = code == 0x78 ? 0.1f - 0.1f : code == 0x79 ? 0.1f + 0.1f : 0.1f;
            ASSERT_EQ(State().rotationSpeed, expected)
                << "code " << code << " selector " << selector;
            State().rotationSpeed = 0.1f;
        });
}

TEST_F(SparksTest, BrushesAreMadeByInitAndGoneAfterDeInit) {
    const int before = sv::LiveObjectCount();
    Start(64, 48);
    EXPECT_EQ(sv::LiveObjectCount(), before + 16);
    SPARKS_INIT();
    EXPECT_EQ(sv::LiveObjectCount(), before + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), before);
}

TEST_F(SparksTest, ThePluginExportsItAndReleasesWhatItMade) {
    CheckPlugin(1, sv::kSparks, "Sparks_");
}

// Note-offs do not end sparks: after the show every channel is sped up and the sparks are
// left to fly out of the area.
TEST_F(SparksTest, RandomShowWithEraseOnEndsBlackOnceEverySparkHasLeft) {
    dirs_.Write("Colors", "random", "1");
    for (int c = 1; c <= 16; ++c) {
        dirs_.Write("Sparks", "sizeinc" + std::to_string(c), std::to_string(c % 3 - 1));
        dirs_.Write("Sparks", "speed" + std::to_string(c), std::to_string(6 + 2 * (c % 8)));
    }
    std::mt19937 random(20240614);
    const svtest::RandomShow show{
        .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7F, 0x10}};
    const int sizes[][2] = {{200, 150}, {97, 61}, {320, 240}};
    for (const auto& size : sizes) {
        Start(size[0], size[1]);
        PlayRandomShow(random, 4000, show);
        EXPECT_GT(ActiveSlots(), 0);
        for (int i = 0; i < 30; ++i) {
            Key(0, 0x73);
        }
        int steps = 0;
        while (ActiveSlots() > 0) {
            Idle();
            ASSERT_LT(++steps, 1000) << ActiveSlots() << " sparks left";
        }
        EXPECT_EQ(LitPixels(), 0) << size[0] << " x " << size[1];
    }
}

}  // namespace
