// Rain drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "generators2/Generators2.h"
#include "generators2/Rain.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "platform/draw/Gdi.h"
#include "tests/generators/GeneratorHarness.h"

SV_DECLARE_GENERATOR_EXPORTS(RAIN_);

namespace {

using svtest::RandomDraws;
using svtest::Scaled;

constexpr uint32_t kGrey = 0x808080;   // channel 1's default colour
constexpr uint32_t kWhite = 0xFFFFFF;  // channel 2's

class RainTest : public svtest::GeneratorHarness {
  protected:
    RainTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(RAIN_)) {}

    static sv::Raindrop& Drop(int channel, int note) { return sv::RainDrops().At(channel, note); }
    static sv::ChannelValues& Param(int p) { return sv::SettingsOf(sv::kRain).values[p]; }

    // The pixels a drop of `diameter` at (x, y) covers in `colour` when drawn alone with
    // exclusive-or on a black framebuffer of the test's size, through the same drawing layer.
    std::vector<uint32_t> Reference(const std::vector<sv::Point>& corners, int diameter,
                                    uint32_t colour) const {
        sv::Framebuffer reference(surface_->Width(), surface_->Height());
        const sv::DcHandle dc = sv::CreateSurfaceDC(&reference);
        sv::SetROP2(dc, sv::R2_XORPEN);
        const sv::GdiHandle brush = sv::CreateSolidBrush(colour);
        sv::SelectObject(dc, brush);
        for (const sv::Point& p : corners) {
            sv::Ellipse(dc, p.x, p.y, p.x + diameter, p.y + diameter);
        }
        sv::SelectObject(dc, sv::GetStockObject(sv::BLACK_BRUSH));
        sv::DeleteObject(brush);
        sv::DeleteDC(dc);
        const uint32_t* p = reference.Pixels();
        return {p, p + static_cast<size_t>(reference.Width()) * reference.Height()};
    }
};

TEST_F(RainTest, ADropStartsAtTheRandomPlaceItsHalfAllows) {
    // The random numbers are drawn x first, then y; a note above 60 starts in the right half,
    // never right of width − diameter.
    struct Case {
        int note;
        bool right;
    };
    const Case cases[] = {{0, false}, {60, false}, {61, true}, {108, true}};
    for (const Case& c : cases) {
        dirs_.Write("Rain", "objectsize3", "20");
        Start(641, 480);
        for (uint32_t seed : {1u, 77u, 4242u}) {
            const std::vector<int16_t> r = RandomDraws(seed, 2);
            sv::SeedImageRandomWith(seed);
            On(2, c.note);
            const int x = Scaled(r[0], 320) + (c.right ? 320 - 20 : 0);
            const int y = Scaled(r[1], 480 - 20);
            const sv::Raindrop& drop = Drop(2, c.note);
            EXPECT_EQ(drop.active, 1);
            EXPECT_EQ(drop.x, x) << "note " << c.note << " seed " << seed;
            EXPECT_EQ(drop.y, y) << "note " << c.note << " seed " << seed;
            EXPECT_EQ(drop.diameter, 20);
            EXPECT_EQ(drop.brush, sv::RainBrushes()[sv::ChannelColorSlot()[2]]);
            Off(2, c.note);
        }
        EXPECT_EQ(LitPixels(), 0);
    }
    // Whatever the draw, a right-half drop lies in 300..619 (320 − 20 + 0..319) and a
    // left-half one in 0..319.
    for (int i = 0; i < 300; ++i) {
        On(2, 61 + i % 48);
        On(2, i % 61);
        EXPECT_LE(Drop(2, 61 + i % 48).x, 641 - 20);
        EXPECT_GE(Drop(2, 61 + i % 48).x, 300);
        EXPECT_LT(Drop(2, i % 61).x, 320);
        Off(2, 61 + i % 48);
        Off(2, i % 61);
    }
}

TEST_F(RainTest, ADropIsOneXorEllipseWithItsBrushAndTheDeviceContextsPen) {
    Start(200, 100);
    Record();
    On(1, 30);  // channel 2: white, diameter 15
    const sv::Raindrop drop = Drop(1, 30);
    Off(1, 30);
    ASSERT_EQ(recorder_.calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const sv::DrawCall& call = recorder_.calls[i];
        EXPECT_EQ(call.kind, sv::DrawCall::Kind::Ellipse);
        EXPECT_EQ(call.rop, sv::R2_XORPEN);
        EXPECT_EQ(call.points,
                  (std::vector<sv::Point>{{drop.x, drop.y}, {drop.x + 15, drop.y + 15}}));
        EXPECT_EQ(call.pen, sv::GetStockObject(sv::BLACK_PEN));
        EXPECT_EQ(call.brush, sv::RainBrushes()[1]);
        EXPECT_EQ(recorder_.brushes[i].colour, kWhite);
    }
    // The stock black brush is selected back.
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_BRUSH)),
              sv::GetStockObject(sv::BLACK_BRUSH));
}

TEST_F(RainTest, OnlyTheInsideShows) {
    Start(200, 100);
    On(0, 30);
    const sv::Raindrop drop = Drop(0, 30);
    EXPECT_EQ(Pixels(), Reference({{drop.x, drop.y}}, 15, kGrey));
    EXPECT_EQ(At(drop.x + 7, drop.y + 7), kGrey);
    EXPECT_GT(LitPixels(), 100);
}

TEST_F(RainTest, DropsWrapAroundAtTheEdges) {
    struct Case {
        int direction;
        int wind;
        int16_t x, y;        // before the idle step
        int16_t newX, newY;  // after it
    };
    // A 200 × 100 area.
    const Case cases[] = {
        {5, 0, 50, 97, 50, 0},     // the top passes the height: it re-enters at 0
        {5, 0, 50, 95, 50, 100},   // reaching the height exactly is not passing it
        {-5, 0, 50, 2, 50, 100},   // above the top: it re-enters at the height
        {-5, 0, 50, 5, 50, 0},     // reaching 0 exactly stays
        {0, 7, 195, 40, 0, 40},    // wind to the right past the width
        {0, -7, 3, 40, 200, 40},   // wind to the left past 0
        {3, -4, 2, 98, 200, 0},    // both at once
        {100, 100, 150, 20, 0, 0}  // a step larger than the area's half
    };
    for (const Case& c : cases) {
        Start(200, 100);
        Param(0)[0] = static_cast<int16_t>(c.direction);
        Param(2)[0] = static_cast<int16_t>(c.wind);
        On(0, 10);
        sv::Raindrop& drop = Drop(0, 10);
        Off(0, 10);  // erased; put it back where the case starts
        drop = {1, c.x, c.y, 15, sv::RainBrushes()[0]};
        Idle();
        EXPECT_EQ(drop.x, c.newX) << c.direction << "/" << c.wind;
        EXPECT_EQ(drop.y, c.newY) << c.direction << "/" << c.wind;
    }
}

TEST_F(RainTest, AStillChannelsDropsAreNotTouchedByIdle) {
    dirs_.Write("Rain", "direction2", "0");
    dirs_.Write("Rain", "sweep2", "0");
    for (int toggle : {1, 0}) {
        Start(200, 100);
        sv::RainEraseToggles()[1] = static_cast<int16_t>(toggle);
        On(1, 20);
        On(0, 20);  // channel 1 falls 5 pixels a step (the default)
        const sv::Raindrop still = Drop(1, 20);
        Record();
        Idle(3);
        for (const sv::DrawCall& call : recorder_.calls) {
            EXPECT_NE(call.brush, still.brush) << "toggle " << toggle;
        }
        EXPECT_EQ(recorder_.calls.size(), 6u) << "toggle " << toggle;
        EXPECT_EQ(Drop(1, 20).x, still.x);
        EXPECT_EQ(Drop(1, 20).y, still.y);
        recorder_.Clear();
    }
}

TEST_F(RainTest, WithEraseOffEachStepLeavesACopyAndACopyOverAnotherRemovesIt) {
    // Diameter = height makes every drop start at the top (y = (height − d) × r / 32768 = 0);
    // falling 10 a step on a 40-pixel-high area it is back at the top after five steps:
    // 0, 10, 20, 30, 40, 0.
    dirs_.Write("Rain", "objectsize1", "40");
    dirs_.Write("Rain", "direction1", "10");
    Start(100, 40);
    ASSERT_EQ(Key(0x0171), 1);
    On(0, 5);
    const int16_t x = Drop(0, 5).x;
    ASSERT_EQ(Drop(0, 5).y, 0);
    Idle(3);
    EXPECT_EQ(Pixels(), Reference({{x, 0}, {x, 10}, {x, 20}, {x, 30}}, 40, kGrey));
    Idle(2);
    EXPECT_EQ(Drop(0, 5).y, 0);
    EXPECT_EQ(Pixels(), Reference({{x, 10}, {x, 20}, {x, 30}, {x, 40}}, 40, kGrey));
    // The note's end leaves every copy and stops the drop.
    Off(0, 5);
    Idle();
    EXPECT_EQ(Pixels(), Reference({{x, 10}, {x, 20}, {x, 30}, {x, 40}}, 40, kGrey));
}

TEST_F(RainTest, WithEraseOnADropMovesAndItsNoteEndErasesIt) {
    Start(200, 100);
    On(0, 20);
    int y = Drop(0, 20).y;
    for (int step = 0; step < 30; ++step) {
        Idle();
        y = y + 5 > 100 ? 0 : y + 5;
        ASSERT_EQ(Drop(0, 20).y, y);
        ASSERT_EQ(Pixels(), Reference({{Drop(0, 20).x, y}}, 15, kGrey)) << "step " << step;
    }
    Off(0, 20);
    EXPECT_EQ(LitPixels(), 0);
    EXPECT_EQ(Drop(0, 20).active, 0);
}

TEST_F(RainTest, ASecondNoteOnOfALiveDropIsIgnored) {
    Start(200, 100);
    On(3, 70);
    const sv::Raindrop first = Drop(3, 70);
    const std::vector<uint32_t> once = Pixels();
    On(3, 70, 10);
    EXPECT_EQ(Pixels(), once);
    EXPECT_EQ(Drop(3, 70).x, first.x);
    EXPECT_EQ(Drop(3, 70).y, first.y);
    Off(3, 70);
    Off(3, 70);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RainTest, AllNotesOffForgetsWithoutDrawing) {
    Start(200, 100);
    On(0, 20);
    On(5, 80);
    const std::vector<uint32_t> drawn = Pixels();
    Record();
    RAIN_ALLNOTESOFF(Dc());
    Idle();
    Off(0, 20);
    EXPECT_TRUE(recorder_.calls.empty());
    EXPECT_EQ(Pixels(), drawn);
}

TEST_F(RainTest, InitCreatesABrushPerColourAndDeInitDeletesThem) {
    dirs_.Write("Colors", "channel16", "5");
    const int liveBefore = sv::LiveObjectCount();
    Start(64, 48);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 16);
    for (int i = 0; i < 16; ++i) {
        const sv::ObjectInfo brush = sv::DescribeObject(sv::RainBrushes()[i]);
        EXPECT_EQ(brush.kind, sv::ObjectInfo::Kind::Brush);
        EXPECT_EQ(brush.colour, sv::ChannelColors()[i]) << i;
    }
    EXPECT_EQ(sv::DescribeObject(sv::RainBrushes()[15]).colour, sv::Rgb(128, 0, 0));
    // A later size change creates nothing.
    RAIN_DISPLAYSIZE(80, 60, 0);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    // Bound again, it starts from the stored settings.
    Start(64, 48);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
}

TEST_F(RainTest, InitLoadsTheParametersAndResetsTogglesAndDrops) {
    dirs_.Write("Rain", "direction4", "-7");
    dirs_.Write("Rain", "objectsize4", "300");  // out of range: used as it is
    dirs_.Write("Rain", "sweep4", "9");
    Start(200, 100);
    Key(0x0071);
    On(0, 10);
    RAIN_INIT();
    EXPECT_EQ(Param(0)[3], -7);
    EXPECT_EQ(Param(1)[3], 300);
    EXPECT_EQ(Param(2)[3], 9);
    EXPECT_EQ(Param(0)[0], 5);
    EXPECT_EQ(Param(1)[0], 15);
    EXPECT_EQ(Param(2)[0], 0);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(sv::RainEraseToggles()[c], 1);
    }
    EXPECT_EQ(Drop(0, 10).active, 0);
    EXPECT_EQ(sv::SettingsOf(sv::kRain).initialised, 1);
}

TEST_F(RainTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    CheckKeyTable(sv::kRain, sv::RainEraseToggles(),
                  {{0x71, svtest::kToggleKey},
                   {0x72, 0, -1, -100, 100},
                   {0x73, 0, 1, -100, 100},
                   {0x74, 1, -1, 5, 100},
                   {0x75, 1, 1, 5, 100},
                   {0x76, 2, -1, -100, 100},
                   {0x77, 2, 1, -100, 100}});
}

TEST_F(RainTest, KeySteppingStopsAtTheRanges) {
    Start(200, 100);
    Param(1)[2] = 99;
    Key(0x0375);
    EXPECT_EQ(Param(1)[2], 100);
    Key(0x0375);
    EXPECT_EQ(Param(1)[2], 100);
    On(2, 10);
    EXPECT_EQ(Drop(2, 10).diameter, 100);
    Param(1)[2] = 6;
    Key(0x0374);
    Key(0x0374);
    EXPECT_EQ(Param(1)[2], 5);
    Param(0)[2] = -100;
    Param(2)[2] = 100;
    Key(0x0372);
    Key(0x0377);
    EXPECT_EQ(Param(0)[2], -100);
    EXPECT_EQ(Param(2)[2], 100);
    // A new size applies to drops started afterwards; the live one keeps its own.
    EXPECT_EQ(Drop(2, 10).diameter, 100);
}

TEST_F(RainTest, LiveDropsKeepTheirBrushWhenColoursAreReassigned) {
    Start(200, 100);
    On(0, 20);
    RAIN_ASSIGNCOLORS(1);
    sv::ChannelColorSlot()[0] = 3;  // whatever the draw gave, channel 1 is now red
    Idle(2);
    Off(0, 20);
    EXPECT_EQ(LitPixels(), 0);
    On(0, 20);
    EXPECT_EQ(Drop(0, 20).brush, sv::RainBrushes()[3]);
}

TEST_F(RainTest, RandomShowWithEraseOnEndsBlack) {
    RandomShowEndsBlack({.resize = svtest::ShowResize::Smaller});
}

TEST_F(RainTest, ThePluginExportsItsEntryPoints) {
    CheckPlugin(2, sv::kRain, "Rain_", [this] { OneNoteShowsAndItsEndErases(); });
}

}  // namespace
