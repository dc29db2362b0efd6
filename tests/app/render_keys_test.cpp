// The render replaying a recorded performance: --keys FILE, --keys none and the song's own
// keystroke file, with the render leaving every file of the user's as it was.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/Keystrokes.h"
#include "app/OfflineRender.h"
#include "platform/files/Profile.h"

namespace {

using svtest::HostTest;
using svtest::MidiBytes;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string KeyFile(std::initializer_list<sv::KeystrokeRecord> records) {
    return sv::EncodeKeystrokes(records.begin(), static_cast<int>(records.size()));
}

class RenderKeysTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        InstallRealPluginsForCommandLine();
        sv::WriteProfileString((install_ / "image.ini").string(), "Colors", "random", "0");
        music_ = root_ / "music";
        fs::create_directories(music_);
        // One note on channel 1 from 0.1 s to 1.1 s: a line on the Musical Grid.
        MidiBytes song;
        song.NoteOn(0, 0, 60, 100).NoteOff(960, 0, 60);
        song_ = (music_ / "one.mid").string();
        song.Save(song_);
    }

    // Renders one second of the song at 30 frames per second into `outputName`, with
    // `extra` options; the exit code, with what went to standard error in `err`.
    int Render(const std::string& outputName, const std::vector<std::string>& extra,
               std::string* errText = nullptr) {
        std::vector<std::string> arguments = {(root_ / outputName).string(),
                                              "--song",
                                              song_,
                                              "--generator",
                                              "Musical Grid",
                                              "--seconds",
                                              "1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::string error;
        auto options = sv::ParseRenderOptions(arguments, &error);
        EXPECT_TRUE(options.has_value()) << error;
        if (!options) {
            return -1;
        }
        std::ostringstream out, err;
        const int code = sv::RunOfflineRender(*options, out, err);
        if (errText != nullptr) {
            *errText = err.str();
        } else {
            EXPECT_EQ(err.str(), "");
        }
        return code;
    }
    std::vector<QImage> Frames(const std::string& outputName) {
        std::vector<QImage> frames;
        for (int k = 0; k < 30; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", k);
            frames.emplace_back(QString::fromStdString((root_ / outputName / name).string()));
        }
        return frames;
    }
    // The files of the music folder with their content.
    std::map<std::string, std::string> MusicFolder() {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(music_)) {
            files[entry.path().filename().string()] = ReadFile(entry.path());
        }
        return files;
    }

    fs::path music_;
    std::string song_;
};

TEST_F(RenderKeysTest, TheKeysOptionNamesAFileOrNone) {
    std::string error;
    struct Case {
        std::vector<std::string> keys;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"--keys", "none"}, ""},
        {{"--keys", "show.mkp"}, "show.mkp"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"out", "--song", "a.mid"};
        arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
        auto options = sv::ParseRenderOptions(arguments, &error);
        ASSERT_TRUE(options.has_value()) << error;
        EXPECT_EQ(options->keys, c.expected);
    }
    EXPECT_FALSE(sv::ParseRenderOptions({"out", "--song", "a.mid", "--keys"}, &error));
}

TEST_F(RenderKeysTest, AKeystrokeFileThatCannotBeReplayedIsAnErrorBeforeAnyFrame) {
    std::ofstream(root_ / "foreign.mkp") << "[SonoVis]\n";
    for (const fs::path& keys : {root_ / "missing.mkp", root_ / "foreign.mkp"}) {
        std::string err;
        EXPECT_EQ(Render("out", {"--keys", keys.string()}, &err), 1);
        EXPECT_NE(err.find("--keys"), std::string::npos) << err;
        EXPECT_NE(err.find(keys.string()), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(root_ / "out"));
    }
}

// The song's own recording replays as in the show, another file replaces it, "none" renders
// the song alone; recorded "S" and "D" and the recording of the render itself leave the
// music folder as it was.
TEST_F(RenderKeysTest, TheSongsOwnRecordingIsReplayedUnlessAnotherOrNoneIsChosen) {
    ASSERT_EQ(Render("plain", {}), 0);
    const std::string stop =
        KeyFile({{500, sv::WM_CHAR, 's', 0}, {10, sv::WM_CHAR, 'S', 0}, {10, sv::WM_CHAR, 'D', 0}});
    std::ofstream(music_ / "one.mkp", std::ios::binary) << stop;
    const fs::path other = root_ / "other.mkp";
    std::ofstream(other, std::ios::binary) << KeyFile({{200, sv::WM_CHAR, '=', 0}});
    const auto folderBefore = MusicFolder();

    ASSERT_EQ(Render("own", {}), 0);
    ASSERT_EQ(Render("chosen", {"--keys", (music_ / "one.mkp").string()}), 0);
    ASSERT_EQ(Render("none", {"--keys", "none"}), 0);
    ASSERT_EQ(Render("other", {"--keys", other.string()}), 0);
    EXPECT_EQ(MusicFolder(), folderBefore);

    const std::vector<QImage> plain = Frames("plain");
    EXPECT_EQ(Frames("none"), plain);
    EXPECT_EQ(Frames("other"), plain);  // "=" selects channels: nothing to see
    const std::vector<QImage> own = Frames("own");
    EXPECT_EQ(Frames("chosen"), own);
    // "s" at 0.5 s stops the song and clears the screen: the line that the plain render shows
    // until 1.1 s is gone from then on.
    EXPECT_EQ(own[14], plain[14]);
    EXPECT_FALSE(plain[14].isNull());
    for (int k : {16, 20, 29}) {
        EXPECT_NE(own[k], plain[k]) << "frame " << k;
    }
}

}  // namespace
