// The offline renderer: the real show in virtual time, written out as PNG frames.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/OfflineRender.h"
#include "app/Program.h"
#include "platform/files/Profile.h"

namespace {

using svtest::HostTest;
using svtest::MidiBytes;
namespace fs = std::filesystem;

class OfflineRenderTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        InstallRealPluginsForCommandLine();
        // Every channel keeps its configured colour: channel 1 draws in grey (128, 128, 128).
        sv::WriteProfileString((install_ / "image.ini").string(), "Colors", "random", "0");
    }

    int Render(const std::vector<std::string>& arguments, const std::string& outputName) {
        std::vector<std::string> all = {(root_ / outputName).string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::string error;
        auto options = sv::ParseRenderOptions(all, &error);
        EXPECT_TRUE(options.has_value()) << error;
        if (!options) {
            return -1;
        }
        std::ostringstream out, err;
        int code = sv::RunOfflineRender(*options, out, err);
        EXPECT_EQ(err.str(), "");
        return code;
    }
    QImage Frame(const std::string& outputName, int index) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", index);
        return QImage(QString::fromStdString((root_ / outputName / name).string()));
    }
    static int FrameCount(const fs::path& directory) {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(directory)) {
            (void)entry;
            ++count;
        }
        return count;
    }
    static bool AllBlack(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(OfflineRenderTest, OneNoteOnTheMusicalGridIsOneLineForItsDuration) {
    // Note 60 on channel 1, velocity 100, for one second (120 beats per minute, 960 ticks).
    MidiBytes song;
    song.NoteOn(0, 0, 60, 100).NoteOff(960, 0, 60);
    const std::string path = (root_ / "one.mid").string();
    song.Save(path);
    ASSERT_EQ(Render({"--song", path, "--generator", "Musical Grid", "--seconds", "1.5"}, "grid"),
              0);
    EXPECT_EQ(FrameCount(root_ / "grid"), 45);

    // At 0.5 s: a vertical line at x = 252 (7 pixels a grid step, 36 steps above note 24),
    // 12 pixels wide ((100 - 40) / 5), in the channel's grey, and nothing else.
    QImage during = Frame("grid", 15);
    ASSERT_EQ(during.size(), QSize(640, 480));
    const QRgb grey = qRgb(128, 128, 128);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool onLine = x >= 252 - 6 && x < 252 + 6;
            ASSERT_EQ(during.pixel(x, y) & 0xFFFFFF, onLine ? grey & 0xFFFFFF : 0u)
                << "at " << x << "," << y;
        }
    }
    // The note starts 100 ms after the song and ends at 1.1 s: frame 3 (0.1 s) shows it, frame
    // 33 (1.1 s) no longer does.
    EXPECT_FALSE(AllBlack(Frame("grid", 3)));
    EXPECT_FALSE(AllBlack(Frame("grid", 32)));
    EXPECT_TRUE(AllBlack(Frame("grid", 33)));
    EXPECT_TRUE(AllBlack(Frame("grid", 2)));
}

// A generator asked for by --generator draws the song again when it starts over (no random
// choice replaces it), and a render leaves the user's settings file as it was.
TEST_F(OfflineRenderTest, TheChosenGeneratorStaysAndTheSettingsAreLeftAlone) {
    MidiBytes song;
    song.NoteOn(0, 0, 60, 100).NoteOff(960, 0, 60);
    const std::string path = (root_ / "one.mid").string();
    song.Save(path);
    const fs::path settings = install_ / "sonovis.ini";
    sv::WriteProfileString(settings.string(), "SonoVis", "igen", "4");
    auto text = [&settings] {
        std::ifstream in(settings, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = text();
    for (const char* generator : {"Musical Grid", "7"}) {
        ASSERT_EQ(Render({"--song", path, "--generator", generator, "--seconds", "3.5"}, "twice"),
                  0);
        EXPECT_EQ(text(), before) << generator;
    }
    // The one note sounds from 0.1 s to 1.1 s, then again once the song has started over.
    ASSERT_EQ(
        Render({"--song", path, "--generator", "Musical Grid", "--seconds", "3.5", "--seed", "5"},
               "grid2"),
        0);
    const QImage first = Frame("grid2", 15);
    bool sameAgain = false;
    for (int k = 40; k < 100 && !sameAgain; ++k) {
        sameAgain = Frame("grid2", k) == first;
    }
    EXPECT_TRUE(sameAgain) << "the second time the song plays, another generator draws it";
}

// A song's own settings file applies to the render (here: channel 1 in red; --generator wins
// over its generator) without touching the user's colours or settings, and no file is left
// behind beside them.
TEST_F(OfflineRenderTest, ASongsOwnSettingsApplyInMemoryOnly) {
    MidiBytes song;
    song.NoteOn(0, 0, 60, 100).NoteOff(960, 0, 60);
    const std::string path = (root_ / "own.mid").string();
    song.Save(path);
    sv::WriteProfileString((root_ / "own.ini").string(), "Colors", "channel1", "3");
    sv::WriteProfileString((root_ / "own.ini").string(), "Colors", "random", "0");
    sv::WriteProfileString((root_ / "own.ini").string(), "SonoVis", "chan1-8", "255");
    sv::WriteProfileString((root_ / "own.ini").string(), "SonoVis", "igen", "0");
    auto text = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string imageBefore = text(install_ / "image.ini");
    const std::string settingsBefore = text(install_ / "sonovis.ini");
    const auto filesBefore = std::distance(fs::directory_iterator(install_), {});

    ASSERT_EQ(Render({"--song", path, "--generator", "Musical Grid", "--seconds", "1"}, "own"), 0);
    EXPECT_EQ(Frame("own", 15).pixel(252, 240) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(text(install_ / "image.ini"), imageBefore);
    EXPECT_EQ(text(install_ / "sonovis.ini"), settingsBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(install_), {}), filesBefore);
}

// The render starts from the user's own colours, also when the program has not read its
// install path yet (as when it runs from the command line).
TEST_F(OfflineRenderTest, TheUsersColoursApplyFromAFreshStart) {
    MidiBytes song;
    song.NoteOn(0, 0, 60, 100).NoteOff(960, 0, 60);
    const std::string path = (root_ / "plain.mid").string();
    song.Save(path);
    sv::WriteProfileString((install_ / "image.ini").string(), "Colors", "channel1", "6");
    sv::Program().installPath.clear();
    ASSERT_EQ(Render({"--song", path, "--generator", "Musical Grid", "--seconds", "1"}, "plain"),
              0);
    EXPECT_EQ(Frame("plain", 15).pixel(252, 240) & 0xFFFFFF, qRgb(0, 255, 0) & 0xFFFFFF);
}

// Numbers the render cannot represent are refused, and a start past the song's end is
// reported rather than giving no frames.
TEST_F(OfflineRenderTest, StartAndLengthOutOfReachAreRefused) {
    std::string error;
    for (const char* option : {"--seconds", "--start"}) {
        EXPECT_FALSE(sv::ParseRenderOptions({"out", "--song", "a.mid", option, "1e300"}, &error))
            << option;
        EXPECT_NE(error.find("too long"), std::string::npos) << error;
    }
    EXPECT_TRUE(sv::ParseRenderOptions({"out", "--song", "a.mid", "--seconds", "1000000"}, &error));

    MidiBytes song;
    song.NoteOn(0, 0, 60, 100).NoteOff(960, 0, 60);
    const std::string path = (root_ / "short.mid").string();
    song.Save(path);
    auto options = sv::ParseRenderOptions(
        {(root_ / "late").string(), "--song", path, "--start", "30"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    std::ostringstream out, err;
    EXPECT_EQ(sv::RunOfflineRender(*options, out, err), 1);
    EXPECT_NE(err.str().find("lies past the end"), std::string::npos) << err.str();
}

TEST_F(OfflineRenderTest, SameArgumentsAndSeedGiveTheSameFrames) {
    const std::string song = (install_ / "FUNK.MID").string();
    fs::copy_file(fs::path(SV_BINARY_DIR) / "FUNK.MID", song);
    const std::vector<std::string> arguments = {
        "--song", song,        "--generator", "5",     "--size", "200x150", "--start",
        "12",     "--seconds", "1",           "--fps", "5",      "--seed",  "77"};
    ASSERT_EQ(Render(arguments, "a"), 0);
    ASSERT_EQ(Render(arguments, "b"), 0);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Frame("a", k), Frame("b", k)) << "frame " << k;
    }
}

// The seed reaches the plug-ins: without it they would seed from the clock, the same for two
// renders within a second.
TEST_F(OfflineRenderTest, ADifferentSeedGivesDifferentFrames) {
    const std::string song = (install_ / "FUNK.MID").string();
    fs::copy_file(fs::path(SV_BINARY_DIR) / "FUNK.MID", song);
    auto arguments = [&](const char* seed) {
        return std::vector<std::string>{"--song",  song,      "--generator", "Droplets",  "--size",
                                        "200x150", "--start", "12",          "--seconds", "1",
                                        "--fps",   "5",       "--seed",      seed};
    };
    ASSERT_EQ(Render(arguments("77"), "a"), 0);
    ASSERT_EQ(Render(arguments("78"), "b"), 0);
    bool differ = false;
    for (int k = 0; k < 5 && !differ; ++k) {
        differ = Frame("a", k) != Frame("b", k);
    }
    EXPECT_TRUE(differ);
}

TEST_F(OfflineRenderTest, APlugInThatCannotFixItsSeedIsRefused) {
    InstallFixture("fixture_three", 2);
    const std::string song = (install_ / "FUNK.MID").string();
    fs::copy_file(fs::path(SV_BINARY_DIR) / "FUNK.MID", song);
    std::string error;
    auto options = sv::ParseRenderOptions({(root_ / "x").string(), "--song", song}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    std::ostringstream out, err;
    EXPECT_EQ(sv::RunOfflineRender(*options, out, err), 1);
    EXPECT_NE(err.str().find("SV_IMG2.so cannot fix its random seed (no Image_SetSeed)"),
              std::string::npos)
        << err.str();
}

TEST_F(OfflineRenderTest, EveryGeneratorDrawsTheDemoSongAndChangesWithTheMusic) {
    const std::string song = (install_ / "FUNK.MID").string();
    fs::copy_file(fs::path(SV_BINARY_DIR) / "FUNK.MID", song);
    for (int generator = 1; generator <= 13; ++generator) {
        SCOPED_TRACE("generator " + std::to_string(generator));
        const std::string name = "g" + std::to_string(generator);
        ASSERT_EQ(Render({"--song", song, "--generator", std::to_string(generator), "--size",
                          "160x120", "--start", "20", "--seconds", "2", "--fps", "4"},
                         name),
                  0);
        ASSERT_EQ(FrameCount(root_ / name), 8);
        bool drew = false;
        bool changed = false;
        for (int k = 0; k < 8; ++k) {
            QImage frame = Frame(name, k);
            drew = drew || !AllBlack(frame);
            changed = changed || (k > 0 && frame != Frame(name, k - 1));
        }
        EXPECT_TRUE(drew);
        EXPECT_TRUE(changed);
    }
}

TEST_F(OfflineRenderTest, ProblemsAreReportedWithAnExitCode) {
    std::string error;
    EXPECT_FALSE(sv::ParseRenderOptions({"out"}, &error).has_value());
    EXPECT_FALSE(sv::ParseRenderOptions({"out", "--song", "a.mid", "--size", "0x5"}, &error));
    EXPECT_FALSE(sv::ParseRenderOptions({"out", "--song", "a.mid", "--fps", "-3"}, &error));
    auto options = sv::ParseRenderOptions(
        {(root_ / "x").string(), "--song", (root_ / "missing.mid").string()}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    std::ostringstream out, err;
    EXPECT_EQ(sv::RunOfflineRender(*options, out, err), 1);
    EXPECT_NE(err.str().find("Cannot open selected MIDI file."), std::string::npos) << err.str();
    options->song = (install_ / "FUNK.MID").string();
    fs::copy_file(fs::path(SV_BINARY_DIR) / "FUNK.MID", options->song);
    options->generator = "No Such Generator";
    err.str("");
    EXPECT_EQ(sv::RunOfflineRender(*options, out, err), 1);
    EXPECT_NE(err.str().find("No Such Generator"), std::string::npos) << err.str();
}

}  // namespace
