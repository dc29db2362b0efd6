// The Dance drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generators1/Generators1.h"
#include "generators1/TheDance.h"
#include "imagelib/ChannelColors.h"
#include "tests/generators/GeneratorHarness.h"

SV_DECLARE_GENERATOR_EXPORTS(DANCE_);

namespace {

using Points = std::vector<sv::Point>;

class TheDanceTest : public svtest::GeneratorHarness {
  protected:
    TheDanceTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(DANCE_)) {}

    void SetUp() override {
        GeneratorHarness::SetUp();
        // As when the library has just been loaded: no dancer has a size yet.
        State() = sv::DanceState{};
    }

    static sv::DanceState& State() { return sv::DanceStateForTests(); }
    static sv::Dancer& DancerOf(int channel) { return State().dancers[channel]; }
    static sv::ChannelValues& Speed() { return sv::SettingsOf(sv::kTheDance).values[0]; }
    static Points Box(int x, int y, int size) { return {{x, y}, {x + size, y + size}}; }

    // Draws every moving dancer once more, as the generator draws it: with exact
    // exclusive-or bookkeeping that leaves a black screen.
    void EraseMovingDancersByHand() {
        sv::SetROP2(dc_, sv::R2_XORPEN);
        for (const sv::Dancer& dancer : State().dancers) {
            if (dancer.IsMoving()) {
                sv::SelectObject(dc_, dancer.brush);
                sv::Ellipse(dc_, dancer.x, dancer.y, dancer.x + dancer.size,
                            dancer.y + dancer.size);
            }
        }
        sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_BRUSH));
    }
};

TEST_F(TheDanceTest, DancersLineUpAcrossTheMiddleWithoutDrawing) {
    surface_ = std::make_unique<sv::Framebuffer>(640, 480);
    dc_ = sv::CreateSurfaceDC(surface_.get());
    DANCE_INIT();
    const auto calls = Record([&] { DANCE_DISPLAYSIZE(640, 480, Dc()); });
    EXPECT_TRUE(calls.empty());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(DancerOf(i).x, 20 + 40 * i) << i;
        EXPECT_EQ(DancerOf(i).y, 240) << i;
        EXPECT_FALSE(DancerOf(i).IsMoving()) << i;
    }
    // Standing dancers are not drawn by idle steps either.
    EXPECT_TRUE(Record([&] { Idle(5); }).empty());
    EXPECT_EQ(DancerOf(15).x, 620);
}

TEST_F(TheDanceTest, TheNoteModulo8ChoosesTheCompassDirection) {
    struct Case {
        int note;
        int dx;
        int dy;
    };
    // Up-left, left, down-left, up, down, up-right, right, down-right at speed 3.
    const Case cases[] = {{56, -3, -3}, {57, -3, 0}, {58, -3, 3}, {59, 0, -3},
                          {60, 0, 3},   {61, 3, -3}, {62, 3, 0},  {63, 3, 3}};
    for (const Case& c : cases) {
        Start(640, 480);
        const auto start = Record([&] { On(4, c.note, 1); });
        ASSERT_EQ(start.size(), 1u) << c.note;
        EXPECT_EQ(start[0].call.kind, sv::DrawCall::Kind::Ellipse);
        EXPECT_EQ(start[0].call.rop, sv::R2_XORPEN);
        EXPECT_EQ(start[0].call.points, Box(180 + c.dx, 240 + c.dy, 25)) << c.note;
        EXPECT_EQ(start[0].brush.colour, sv::Rgb(0, 0, 255));  // channel 5
        const auto step = Record([&] { Idle(); });
        ASSERT_EQ(step.size(), 2u) << c.note;
        EXPECT_EQ(step[0].call.points, Box(180 + c.dx, 240 + c.dy, 25)) << c.note;
        EXPECT_EQ(step[1].call.points, Box(180 + 2 * c.dx, 240 + 2 * c.dy, 25)) << c.note;
        EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::BLACK_BRUSH)),
                  sv::GetStockObject(sv::WHITE_BRUSH));
    }
}

TEST_F(TheDanceTest, AfterTheSongsEndTheLastDancerStartsLeftWithoutANote) {
    Start(640, 480);
    On(15, 60, 100);  // size 25
    Idle(10);
    AllNotesOff();
    surface_->Fill(0);  // the host repaints the background
    EXPECT_EQ(DancerOf(15).x, 620);
    EXPECT_EQ(DancerOf(15).size, 25);
    const auto step = Record([&] { Idle(); });  // 620 ≥ 640 − 25
    ASSERT_EQ(step.size(), 1u);
    EXPECT_EQ(step[0].call.points, Box(617, 240, 25));
    EXPECT_EQ(DancerOf(15).dx, -3);
    EXPECT_EQ(DancerOf(15).dy, 0);
}

TEST_F(TheDanceTest, ABounceTurnsTheStepToTheChannelsSpeed) {
    dirs_.Write("The Dance", "speed1", "5");
    Start(640, 480);
    On(0, 62, 1);  // right, 5 per step
    DancerOf(0).x = 618;
    const auto step = Record([&] { Idle(); });
    ASSERT_EQ(step.size(), 2u);
    EXPECT_EQ(step[0].call.points, Box(618, 240, 25));
    EXPECT_EQ(step[1].call.points, Box(613, 240, 25));
    EXPECT_EQ(DancerOf(0).dx, -5);

    // A bounce uses the speed, whatever the step was: a dancer of the old speed moving down
    // and left turns up at the bottom with the new speed.
    ASSERT_EQ(Key(1, 0x72), 1);  // speed 4
    DancerOf(0).dy = 5;
    DancerOf(0).y = 455;
    Idle();
    EXPECT_EQ(DancerOf(0).dx, -5);
    EXPECT_EQ(DancerOf(0).dy, -4);
    // At the left edge the step turns right.
    DancerOf(0).x = 0;
    Idle();
    EXPECT_EQ(DancerOf(0).dx, 4);
}

TEST_F(TheDanceTest, ANoteAtAnEdgeReversesItsStep) {
    Start(640, 480);
    DancerOf(2).x = 640;  // standing, so not on screen
    On(2, 62, 1);         // right, but at the right edge: left
    EXPECT_EQ(DancerOf(2).dx, -3);
    EXPECT_EQ(DancerOf(2).x, 637);
    DancerOf(3).y = 0;
    On(3, 59, 1);  // up, but at the top: down
    EXPECT_EQ(DancerOf(3).dy, 3);
    EXPECT_EQ(DancerOf(3).y, 3);
}

TEST_F(TheDanceTest, WithEraseOffIdleLeavesTrailsButANoteErasesTheLatestCircle) {
    Start(640, 480);
    ASSERT_EQ(Key(1, 0x71), 1);
    On(0, 62, 1);  // x 23
    const auto steps = Record([&] { Idle(2); });
    ASSERT_EQ(steps.size(), 2u);  // draws only
    EXPECT_EQ(steps[0].call.points, Box(26, 240, 25));
    EXPECT_EQ(steps[1].call.points, Box(29, 240, 25));
    const auto note = Record([&] { On(0, 60, 1); });
    ASSERT_EQ(note.size(), 2u);
    EXPECT_EQ(note[0].call.points, Box(29, 240, 25));
    EXPECT_EQ(note[1].call.points, Box(29, 243, 25));
}

TEST_F(TheDanceTest, ANewSpeedReachesADancerAtItsNextNote) {
    Start(640, 480);
    On(1, 60, 1);  // down 3
    ASSERT_EQ(Key(2, 0x73), 1);
    EXPECT_EQ(Speed()[1], 4);
    EXPECT_EQ(State().steps[1][7].dx, 4);
    EXPECT_EQ(State().steps[0][7].dx, 3);
    Idle();
    EXPECT_EQ(DancerOf(1).dy, 3);
    On(1, 60, 1);
    EXPECT_EQ(DancerOf(1).dy, 4);
    // A new object size likewise waits for the next note.
    ASSERT_EQ(Key(2, 0x75), 1);
    Idle();
    EXPECT_EQ(DancerOf(1).size, 25);
    On(1, 60, 1);
    EXPECT_EQ(DancerOf(1).size, 27);
}

TEST_F(TheDanceTest, ADancerSetOffByAnEdgeBeforeItsFirstNoteGetsItsChannelsCurrentBrush) {
    Start(640, 480);
    On(15, 60, 1);  // size 25 from this binding
    const sv::GdiHandle oldBrush = DancerOf(15).brush;
    Stop();  // DeInit deletes that brush
    EXPECT_EQ(sv::DescribeObject(oldBrush).kind, sv::ObjectInfo::Kind::None);

    Start(640, 480);
    EXPECT_EQ(DancerOf(15).size, 25);
    for (int i = 0; i < 5; ++i) {
        DANCE_ASSIGNCOLORS(16);  // channel 16 may now share another channel's colour
    }
    const auto step = Record([&] { Idle(); });
    ASSERT_EQ(step.size(), 1u);
    EXPECT_EQ(step[0].call.points, Box(617, 240, 25));
    EXPECT_EQ(step[0].brush.kind, sv::ObjectInfo::Kind::Brush);
    EXPECT_FALSE(step[0].brush.stock);
    EXPECT_EQ(step[0].brush.colour, sv::ChannelColour(15));
    // It keeps that brush until its next note, whatever the colours do.
    const sv::GdiHandle brush = DancerOf(15).brush;
    DANCE_ASSIGNCOLORS(0);
    Idle(3);
    EXPECT_EQ(DancerOf(15).brush, brush);
    EraseMovingDancersByHand();
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(TheDanceTest, AllNotesOffLinesUpAgainKeepingSizeAndBrush) {
    Start(640, 480);
    On(3, 63, 1);
    Idle(7);
    const sv::Dancer before = DancerOf(3);
    const std::vector<uint32_t> drawn = Pixels();
    const auto calls = Record([&] { AllNotesOff(); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Pixels(), drawn);
    EXPECT_EQ(DancerOf(3).x, 140);
    EXPECT_EQ(DancerOf(3).y, 240);
    EXPECT_FALSE(DancerOf(3).IsMoving());
    EXPECT_EQ(DancerOf(3).size, before.size);
    EXPECT_EQ(DancerOf(3).brush, before.brush);
    // A new size lines them up on the new middle line.
    DANCE_DISPLAYSIZE(320, 100, 0);
    EXPECT_EQ(DancerOf(3).x, 70);
    EXPECT_EQ(DancerOf(3).y, 50);
}

TEST_F(TheDanceTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    // Sentinel steps: a speed key must rebuild exactly the selected channels' tables.
    const auto fill = [] {
        for (auto& table : State().steps) {
            for (sv::DanceStep& step : table) {
                step = {111, 111};
            }
        }
    };
    fill();
    CheckKeyTable(
        sv::kTheDance, State().eraseToggle,
        {{0x71, svtest::kToggleKey},
         {0x72, 0, -1, 1, 30},
         {0x73, 0, 1, 1, 30},
         {0x74, 1, -2, 4, 100},
         {0x75, 1, 2, 4, 100}},
        [&fill](int code, int selector) {
            for (int c = 0; c < 16; ++c) {
                const bool rebuilt =
                    (code == 0x72 || code == 0x73) && (selector == 0 || selector == c + 1);
                const int16_t s = Speed()[c];
                const int16_t n = static_cast<int16_t>(-s);
                const sv::DanceStep expected[8] = {{n, n}, {n, 0}, {n, s}, {0, n},
                                                   {0, s}, {s, n}, {s, 0}, {s, s}};
                for (int i = 0; i < 8; ++i) {
                    const sv::DanceStep want = rebuilt ? expected[i] : sv::DanceStep{111, 111};
                    ASSERT_EQ(State().steps[c][i].dx, want.dx)
                        << "code " << code << " selector " << selector << " channel " << c;
                    ASSERT_EQ(State().steps[c][i].dy, want.dy)
                        << "code " << code << " selector " << selector << " channel " << c;
                }
            }
            fill();
        });
}

TEST_F(TheDanceTest, BrushesAreMadeByInitAndGoneAfterDeInit) {
    const int before = sv::LiveObjectCount();
    Start(64, 48);
    EXPECT_EQ(sv::LiveObjectCount(), before + 16);
    DANCE_INIT();
    EXPECT_EQ(sv::LiveObjectCount(), before + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), before);
}

TEST_F(TheDanceTest, ThePluginExportsItAndReleasesWhatItMade) {
    CheckPlugin(1, sv::kTheDance, "Dance_");
}

// Dancers never end, so the show's bookkeeping is checked by drawing every moving dancer
// once more: what is on screen must be exactly the dancers the generator believes it shows.
TEST_F(TheDanceTest, RandomShowWithEraseOnShowsExactlyTheMovingDancers) {
    dirs_.Write("Colors", "random", "1");
    for (int c = 1; c <= 16; ++c) {
        dirs_.Write("The Dance", "speed" + std::to_string(c), std::to_string(1 + c % 9));
        dirs_.Write("The Dance", "objectsize" + std::to_string(c), std::to_string(4 + 6 * c));
    }
    std::mt19937 random(20240615);
    const svtest::RandomShow show{
        .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7F, 0x10}};
    const int sizes[][2] = {{200, 150}, {97, 61}, {640, 480}};
    for (const auto& size : sizes) {
        Start(size[0], size[1]);
        for (int song = 0; song < 3; ++song) {
            PlayRandomShow(random, 3000, show);
            EraseMovingDancersByHand();
            EXPECT_EQ(LitPixels(), 0) << size[0] << " x " << size[1] << " song " << song;
            EraseMovingDancersByHand();
            // The song ends: dancers stand again and the host repaints.
            AllNotesOff();
            surface_->Fill(0);
        }
    }
}

}  // namespace
