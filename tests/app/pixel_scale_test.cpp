// The show's pixel scale: how it is written and chosen, the command line that carries it, and
// the render at a scale, which must be the smaller render enlarged pixel for pixel.
#include <QImage>
#include <filesystem>
#include <sstream>

#include "HostFixture.h"
#include "app/CommandLine.h"
#include "app/OfflineRender.h"
#include "app/PixelScale.h"
#include "app/Program.h"
#include "app/SettingsTable.h"
#include "platform/files/Profile.h"

namespace {

using svtest::HostTest;
namespace fs = std::filesystem;

// Only a whole number from 1 to 16, or the exact lowercase word "auto", is a choice, and "auto"
// comes back as 0. Zero, 17, a sign, a fraction, a blank, a suffix, other casing and empty text
// all give no value.
TEST(PixelScaleTest, ParsesWholeNumbersAndAuto) {
    struct Case {
        const char* text;
        std::optional<int> choice;
    };
    const Case cases[] = {
        {"1", 1},   {"2", 2},    {"16", 16}, {"auto", 0}, {"0", {}},  {"17", {}},
        {"-2", {}}, {"2.5", {}}, {"", {}},   {" 2", {}},  {"2x", {}}, {"AUTO", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sv::ParsePixelScale(c.text), c.choice) << '"' << c.text << '"';
    }
}

// With 0 (auto) the result is the largest scale at which width and height, each divided by the
// scale and rounded up, still reach 640 by 480, and never less than 1. For 1920x1080, scale 3
// gives 640 by 360, too short, so 2 is chosen. For 7680x4320, scale 9 gives 854 by 480. For
// 1920x958, scale 2 gives 960 by 479, so 1 is chosen. For 320x200 no scale fits, yet the result is
// still 1.
TEST(PixelScaleTest, AutoIsTheLargestScaleThatStillDraws640By480) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        // The drawing area rounds up as the window's client area does: 1279 / 2 gives 640.
        {640, 480, 1},   {1024, 768, 1},  {1278, 960, 1},  {1279, 960, 2},
        {1280, 960, 2},  {1920, 1080, 2}, {2560, 1440, 3}, {3840, 2160, 4},
        {7680, 4320, 9}, {320, 200, 1},   {1920, 958, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sv::ResolvePixelScale(0, c.width, c.height), c.scale)
            << c.width << "x" << c.height;
    }
    // A number is taken as it is, whatever the size.
    EXPECT_EQ(sv::ResolvePixelScale(3, 640, 480), 3);
}

// Only "--scale" takes the next argument as its value, and the other arguments are joined with
// single blanks into one song path, so "/my" and "music.mid" on either side of the option become
// "/my music.mid". After "--" even "--scale" is part of the path. A missing or unparsable value
// makes the line invalid, and so does "--scale" beside "--scan".
TEST(PixelScaleTest, TheCommandLineTakesAScaleAndTheRestIsOneSongPath) {
    using Mode = sv::CommandLine::Mode;
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::string songPath;
        std::string scale;
    };
    const Case cases[] = {
        // What a file manager starts: "sonovis %f", the path as one argument.
        {{"/home/u/My Music/a song.mid"}, Mode::Show, "/home/u/My Music/a song.mid", ""},
        {{"--scale", "2", "/m/song.mid"}, Mode::Show, "/m/song.mid", "2"},
        {{"/my", "--scale", "auto", "music.mid"}, Mode::Show, "/my music.mid", "auto"},
        {{"--scale", "auto"}, Mode::Show, "", "auto"},
        {{"--scale"}, Mode::Invalid, "", ""},
        {{"--scale", "0", "a.mid"}, Mode::Invalid, "", ""},
        {{"--scale", "big"}, Mode::Invalid, "", ""},
        {{"--scan", "--scale", "2", "a.mid"}, Mode::Invalid, "", "2"},
        {{"--", "--scale", "2"}, Mode::Show, "--scale 2", ""},
    };
    for (const Case& c : cases) {
        const sv::CommandLine parsed = sv::ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << ::testing::PrintToString(c.arguments);
        // Invalid lines are checked only for a non-empty error, so the scale column of those rows
        // is never compared.
        if (c.mode == Mode::Show) {
            EXPECT_EQ(parsed.songPath, c.songPath) << ::testing::PrintToString(c.arguments);
            EXPECT_EQ(parsed.scale, c.scale) << ::testing::PrintToString(c.arguments);
        } else {
            EXPECT_FALSE(parsed.error.empty()) << ::testing::PrintToString(c.arguments);
        }
    }
}

TEST(PixelScaleTest, TheRenderTakesAScale) {
    std::string error;
    // The render's option parser takes the same scale text and keeps it as written, "auto" rather
    // than 0.
    auto options = sv::ParseRenderOptions({"out", "--song", "a.mid", "--scale", "auto"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->scale, "auto");
    // The rejected value leaves its reason in the same error string, which must mention "--scale
    // takes".
    EXPECT_FALSE(sv::ParseRenderOptions({"out", "--song", "a.mid", "--scale", "0"}, &error));
    EXPECT_NE(error.find("--scale takes"), std::string::npos) << error;
}

class PixelScaleSettingTest : public HostTest {
  protected:
    // The option lives in Program() rather than in the fixture, so it is cleared here, or a scale
    // set by one test would reach the next.
    void TearDown() override {
        sv::Program().scaleOption.clear();
        HostTest::TearDown();
    }
};

// Nothing written gives 1, a written "auto" gives 0, and the option "3" overrides that setting.
// Once the option is cleared, a setting that does not parse counts as 1 and is reported on
// standard error with its text and the settings file's path.
TEST_F(PixelScaleSettingTest, TheOptionWinsOverTheSettingAndABadSettingCountsAsOne) {
    EXPECT_EQ(sv::ChosenPixelScale(), 1) << "the default";
    sv::WriteTextSetting(sv::Setting::Scale, "auto");
    EXPECT_EQ(sv::ChosenPixelScale(), 0);
    sv::Program().scaleOption = "3";
    EXPECT_EQ(sv::ChosenPixelScale(), 3);
    sv::Program().scaleOption.clear();

    sv::WriteTextSetting(sv::Setting::Scale, "huge");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sv::ChosenPixelScale(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("scale=huge"), std::string::npos) << said;
    EXPECT_NE(said.find(sv::Program().settingsFile), std::string::npos) << said;
}

// The real plug-ins render the demo song twice: at the large size with a scale, and at the
// large size divided by the scale. Every frame of the first must be the second's enlarged.
class ScaledRenderTest : public HostTest {
  protected:
    // The base set-up runs first, then the real plug-ins and the demo song are installed; song_
    // holds the path every render uses.
    void SetUp() override {
        HostTest::SetUp();
        InstallRealPluginsForCommandLine();
        song_ = InstallDemoSong();
    }

    void Render(const std::vector<std::string>& extra, const std::string& outputName) {
        // Every render shares the song, start, seed 11 and one second at 3 frames per second
        // (frames 0 to 2), so two renders differ only in the extra arguments appended after these.
        // An options error, a non-zero exit or any standard error output fails the test.
        std::vector<std::string> all = {(root_ / outputName).string(),
                                        "--song",
                                        song_,
                                        "--start",
                                        "20",
                                        "--seconds",
                                        "1",
                                        "--fps",
                                        "3",
                                        "--seed",
                                        "11"};
        all.insert(all.end(), extra.begin(), extra.end());
        std::string error;
        auto options = sv::ParseRenderOptions(all, &error);
        ASSERT_TRUE(options.has_value()) << error;
        std::ostringstream out, err;
        ASSERT_EQ(sv::RunOfflineRender(*options, out, err), 0) << err.str();
        EXPECT_EQ(err.str(), "");
    }
    QImage Frame(const std::string& outputName, int index) {
        char name[32];
        // Index 2 names frame_000002.png; a missing or unreadable file gives a null QImage.
        std::snprintf(name, sizeof name, "frame_%06d.png", index);
        return QImage(QString::fromStdString((root_ / outputName / name).string()));
    }
    // The first pixel where `large` is not `small` enlarged `scale` times, or "" when none.
    static std::string FirstDifference(const QImage& large, const QImage& small, int scale) {
        if (large.width() != small.width() * scale || large.height() != small.height() * scale) {
            return "sizes differ";
        }
        for (int y = 0; y < large.height(); ++y) {
            for (int x = 0; x < large.width(); ++x) {
                // Integer division maps each large pixel to the small pixel it must copy: at scale
                // 3, columns 0 to 2 read column 0 and columns 3 to 5 read column 1.
                if (large.pixel(x, y) != small.pixel(x / scale, y / scale)) {
                    return std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        return "";
    }
    static bool AllBlack(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The mask drops the alpha byte of the QRgb value, so only the colour decides.
                if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    std::string song_;
};

TEST_F(ScaledRenderTest, EveryGeneratorAtScaleThreeIsTheThirdSizeRenderEnlarged) {
    // At 1920x1080 with scale 3 the drawing area is 640 by 360, the size of the small render, for
    // each generator numbered 1 to 13.
    for (int generator = 1; generator <= 13; ++generator) {
        SCOPED_TRACE("generator " + std::to_string(generator));
        const std::string number = std::to_string(generator);
        Render({"--generator", number, "--size", "1920x1080", "--scale", "3"}, "large" + number);
        Render({"--generator", number, "--size", "640x360"}, "small" + number);
        bool drew = false;
        for (int k = 0; k < 3; ++k) {
            const QImage small = Frame("small" + number, k);
            ASSERT_FALSE(small.isNull()) << "frame " << k;
            drew = drew || !AllBlack(small);
            EXPECT_EQ(FirstDifference(Frame("large" + number, k), small, 3), "") << "frame " << k;
        }
        EXPECT_TRUE(drew) << "a comparison of black frames would prove nothing";
    }
}

TEST_F(ScaledRenderTest, AutoAndTheSettingChooseTheScaleToo) {
    // 1280x960 with "auto" resolves to 2, since halving gives exactly 640 by 480. The setting
    // written next yields the same 2 when the command line names no scale. The small render must
    // therefore say "--scale 1", or it too would take the setting's 2.
    Render({"--generator", "Rain", "--size", "1280x960", "--scale", "auto"}, "auto");
    sv::WriteProfileString(sv::Program().settingsFile, "SonoVis", "scale", "2");
    Render({"--generator", "Rain", "--size", "1280x960"}, "setting");
    Render({"--generator", "Rain", "--size", "640x480", "--scale", "1"}, "small");
    for (int k = 0; k < 3; ++k) {
        const QImage small = Frame("small", k);
        EXPECT_EQ(FirstDifference(Frame("auto", k), small, 2), "") << "frame " << k;
        EXPECT_EQ(FirstDifference(Frame("setting", k), small, 2), "") << "frame " << k;
    }
}

}  // namespace
