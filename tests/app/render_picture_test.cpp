// A render converts only what the show drew since the last frame: its frames must equal those
// of a render that converts every whole frame, for generators that draw little, that redraw
// everything and that animate their palette, with and without a pixel scale.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "app/FrameWriter.h"
#include "app/OfflineRender.h"
#include "app/RenderPicture.h"

namespace {

using svtest::HostTest;
namespace fs = std::filesystem;

class RenderPictureTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        InstallRealPluginsForCommandLine();
        song_ = InstallDemoSong();
    }
    void TearDown() override {
        sv::RenderPicture::SetWholeFramesForTesting(false);
        HostTest::TearDown();
    }

    // Renders 1.5 s of the song from 20 s into `output` (its name says the format).
    void Render(const fs::path& output, const std::string& generator, const std::string& scale,
                bool wholeFrames) {
        sv::RenderPicture::SetWholeFramesForTesting(wholeFrames);
        std::string error;
        auto options = sv::ParseRenderOptions(
            {output.string(), "--song", song_, "--generator", generator, "--size", "161x121",
             "--scale", scale, "--start", "20", "--seconds", "1.5", "--fps", "30", "--seed", "3"},
            &error);
        EXPECT_TRUE(options.has_value()) << error;
        if (!options) {
            return;
        }
        std::ostringstream out, err;
        EXPECT_EQ(sv::RunOfflineRender(*options, out, err), 0) << err.str();
    }
    // The bytes of a YUV4MPEG2 render.
    std::string RenderStream(const std::string& generator, const std::string& scale,
                             bool wholeFrames) {
        const fs::path output = root_ / (wholeFrames ? "whole.y4m" : "damage.y4m");
        Render(output, generator, scale, wholeFrames);
        std::ifstream file(output, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::string song_;
};

TEST_F(RenderPictureTest, FramesFromTheDamageEqualWholeConversions) {
    struct Case {
        std::string generator;
        std::string scale;
    };
    // Every generator by its number, and at pixel scales some that draw little (Sparks), that
    // animate their palette (Color Cube) and that draw long lines (Laser Spirals).
    std::vector<Case> cases;
    for (int generator = 1; generator <= 13; ++generator) {
        cases.push_back({std::to_string(generator), "1"});
    }
    cases.insert(cases.end(), {{"Sparks", "2"}, {"Color Cube", "3"}, {"Laser Spirals", "2"}});
    // 161 x 121 with a header line and 45 frames of marker and planes.
    const size_t frameBytes = 6 + 161 * 121 + 2 * 81 * 61;
    for (const auto& c : cases) {
        SCOPED_TRACE("generator " + c.generator + " at scale " + c.scale);
        const std::string whole = RenderStream(c.generator, c.scale, true);
        const std::string damage = RenderStream(c.generator, c.scale, false);
        const size_t header = whole.find('\n') + 1;
        ASSERT_EQ(whole.size(), header + 45 * frameBytes);
        ASSERT_EQ(damage.size(), whole.size());
        for (size_t k = 0; k < 45; ++k) {
            const size_t at = header + k * frameBytes;
            ASSERT_EQ(damage.compare(at, frameBytes, whole, at, frameBytes), 0)
                << "frame " << k << " differs from the whole frame's conversion";
        }
    }
}

// PNG files kept up to date band by band decode to the frames of whole encodings.
TEST_F(RenderPictureTest, PngFramesFromTheDamageEqualWholeEncodings) {
    for (const char* generator : {"Sparks", "Color Cube", "Musical Grid"}) {
        SCOPED_TRACE(generator);
        fs::remove_all(root_ / "whole");
        fs::remove_all(root_ / "damage");
        Render(root_ / "whole", generator, "1", true);
        Render(root_ / "damage", generator, "1", false);
        for (int k = 0; k < 45; ++k) {
            const QImage whole(
                QString::fromStdString(sv::FrameWriter::PngPath((root_ / "whole").string(), k)));
            const QImage damage(
                QString::fromStdString(sv::FrameWriter::PngPath((root_ / "damage").string(), k)));
            ASSERT_FALSE(whole.isNull()) << "frame " << k;
            ASSERT_FALSE(damage.isNull()) << "frame " << k << " does not decode";
            ASSERT_EQ(damage, whole) << "frame " << k;
        }
    }
}

}  // namespace
