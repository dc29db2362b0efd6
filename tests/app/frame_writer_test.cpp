// Writing rendered frames: the output kind a name asks for, PNG folders and YUV4MPEG2
// streams written by a pool of encoders, frames in order.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/FrameWriter.h"
#include "app/OfflineRender.h"

namespace {

namespace fs = std::filesystem;
using sv::FrameFormat;

// Each test gets its own scratch folder under the system temporary directory, named from the run's
// random seed and the test's name, so tests in one run never share a folder.
class FrameWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("sv_frame_writer_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same seed and name is removed first, so every
        // test starts from an empty folder.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// A YUV4MPEG2 file taken apart: its header line and its frames' plane bytes.
struct Y4mFile {
    std::string header;
    std::vector<std::vector<uint8_t>> frames;  // Y, Cb, Cr planes, without the marker
};

// Reads `path` as a stream of `frameBytes`-byte frames; fails the test on any other shape.
Y4mFile ReadY4m(const fs::path& path, size_t frameBytes) {
    // The whole file is read into one string, so frames can be cut out by offset.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    Y4mFile parsed;
    // The header is everything before the first newline, and the stored header leaves that newline
    // out.
    const size_t headerEnd = bytes.find('\n');
    if (headerEnd == std::string::npos) {
        ADD_FAILURE() << path << " has no header line";
        // On a malformed file the frames parsed so far are returned, so the caller's count checks
        // report the failure as well.
        return parsed;
    }
    parsed.header = bytes.substr(0, headerEnd);
    // After the header the file must be exactly a run of six-byte "FRAME\n" markers, each followed
    // by frameBytes of planes; nothing else may come between or after them.
    size_t at = headerEnd + 1;
    while (at < bytes.size()) {
        // This rejects both a wrong marker and a last frame cut short. For the 5 x 3 stream below
        // each step is 6 + 27 bytes.
        if (bytes.compare(at, 6, "FRAME\n") != 0 || at + 6 + frameBytes > bytes.size()) {
            ADD_FAILURE() << "frame " << parsed.frames.size() << " is not FRAME + " << frameBytes
                          << " bytes";
            return parsed;
        }
        at += 6;
        parsed.frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
        at += frameBytes;
    }
    return parsed;
}

// The name alone chooses the kind: a ".y4m" ending in any case, or "-", gives a stream. A bare
// ".y4m" and a name that only contains ".y4m" give a folder of PNGs.
TEST_F(FrameWriterTest, TheOutputsNameChoosesItsKindAndFormatOverridesIt) {
    const struct {
        const char* name;
        FrameFormat format;
    } names[] = {{"frames", FrameFormat::Png},   {"out/show.y4m", FrameFormat::Y4m},
                 {"SHOW.Y4M", FrameFormat::Y4m}, {"-", FrameFormat::Y4m},
                 {".y4m", FrameFormat::Png},     {"show.y4m.d", FrameFormat::Png}};
    for (const auto& entry : names) {
        EXPECT_EQ(sv::FormatForOutput(entry.name), entry.format) << entry.name;
    }
    EXPECT_EQ(sv::ParseFrameFormat("PNG"), FrameFormat::Png);
    EXPECT_EQ(sv::ParseFrameFormat("y4m"), FrameFormat::Y4m);
    EXPECT_FALSE(sv::ParseFrameFormat("gif").has_value());

    std::string error;
    // An explicit --format wins over the name: "x.y4m" with "png" is a PNG folder, and the output
    // name is kept as given.
    auto options = sv::ParseRenderOptions({"x.y4m", "--song", "a.mid", "--format", "png"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->output, "x.y4m");
    EXPECT_EQ(options->format, FrameFormat::Png);
    // An unknown format makes the whole parse fail, not just the format.
    EXPECT_FALSE(sv::ParseRenderOptions({"-", "--song", "a.mid", "--format", "mp4"}, &error));
    options = sv::ParseRenderOptions({"-", "--song", "a.mid"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    // With no --format the option stays empty, so the format is taken from the name later.
    EXPECT_FALSE(options->format.has_value()) << "the name decides";
}

// The rate is written as a reduced fraction: 23.976 is 23976/1000, and dividing by 8 gives
// 2997:125. 12.5 is 125/10, which reduces to 25:2.
TEST_F(FrameWriterTest, HeadersGiveTheFrameRateAsAReducedFraction) {
    const struct {
        double fps;
        const char* rate;
    } rates[] = {
        {30, "F30:1"}, {60, "F60:1"}, {29.97, "F2997:100"}, {23.976, "F2997:125"}, {12.5, "F25:2"}};
    for (const auto& entry : rates) {
        EXPECT_EQ(sv::Y4mHeader(640, 480, entry.fps),
                  std::string("YUV4MPEG2 W640 H480 ") + entry.rate + " Ip A1:1 C420jpeg\n");
    }
}

// Full-range RGB maps to studio swing, so black gives Y 16 and white gives Y 235, and greys keep
// both chroma values at 128. The tolerance of 1 allows for rounding.
TEST_F(FrameWriterTest, KnownColoursBecomeStudioSwingYCbCr) {
    const struct {
        uint32_t rgb;
        int y, cb, cr;
    } colours[] = {{0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0xFF0000, 81, 90, 240},
                   {0x00FF00, 145, 54, 34},  {0x0000FF, 41, 240, 110},  {0x808080, 126, 128, 128}};
    for (const auto& entry : colours) {
        const sv::YCbCr converted = sv::ToYCbCr(entry.rgb);
        EXPECT_NEAR(converted.y, entry.y, 1) << std::hex << entry.rgb;
        EXPECT_NEAR(converted.cb, entry.cb, 1) << std::hex << entry.rgb;
        EXPECT_NEAR(converted.cr, entry.cr, 1) << std::hex << entry.rgb;
    }
}

TEST_F(FrameWriterTest, AStreamHoldsEveryFrameInOrderWithSubsampledChroma) {
    // 5 x 3: the chroma planes are 3 x 2, their right column and bottom row average the
    // pixels there are.
    constexpr int kWidth = 5, kHeight = 3, kFrames = 23;
    const fs::path path = root_ / "show.y4m";
    {
        // The constructor takes format, path, width, height and frames per second, then a second
        // argument.
        sv::FrameWriter writer({FrameFormat::Y4m, path.string(), kWidth, kHeight, 25.0}, 3);
        std::string error;
        ASSERT_TRUE(writer.Open(&error)) << error;
        for (int k = 0; k < kFrames; ++k) {
            // Frame k is grey level 10 k, but for its first 2 x 2 block: red above, blue below.
            std::vector<uint32_t> pixels(kWidth * kHeight, 0xFF000000u | (0x010101u * (10 * k)));
            // Pixels 0 and 1 of row 0 are red, and pixels 0 and 1 of row 1 are blue, so the
            // top-left chroma sample covers two of each.
            pixels[0] = pixels[1] = 0xFFFF0000u;
            pixels[kWidth] = pixels[kWidth + 1] = 0xFF0000FFu;
            writer.Write(std::move(pixels));
        }
        std::string failure;
        ASSERT_TRUE(writer.Finish(&failure)) << failure;
    }
    // Each frame is 15 luma bytes plus two 3 x 2 chroma planes (6 bytes each), 27 bytes in all.
    const Y4mFile file = ReadY4m(path, kWidth * kHeight + 2 * 3 * 2);
    EXPECT_EQ(file.header, "YUV4MPEG2 W5 H3 F25:1 Ip A1:1 C420jpeg");
    ASSERT_EQ(file.frames.size(), static_cast<size_t>(kFrames));
    const sv::YCbCr red = sv::ToYCbCr(0xFF0000), blue = sv::ToYCbCr(0x0000FF);
    for (int k = 0; k < kFrames; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const std::vector<uint8_t>& planes = file.frames[k];
        // Only the grey level changes from frame to frame, so the last pixel tells which frame
        // landed at each position.
        const sv::YCbCr grey = sv::ToYCbCr(0x010101u * (10 * k));
        EXPECT_EQ(planes[0], red.y);
        // Offset kWidth is the first pixel of row 1, the blue one.
        EXPECT_EQ(planes[kWidth], blue.y);
        EXPECT_EQ(planes[kWidth * kHeight - 1], grey.y) << "frames come in order";
        const uint8_t* cb = planes.data() + kWidth * kHeight;
        // The Cr plane follows the 6-byte Cb plane.
        const uint8_t* cr = cb + 6;
        EXPECT_NEAR(cb[0], (red.cb + blue.cb) / 2.0, 1);
        EXPECT_NEAR(cr[0], (red.cr + blue.cr) / 2.0, 1);
        // Chroma sample 5 is column 2, row 1 of the 3 x 2 plane. It covers only pixel (4, 2), the
        // last grey pixel, so it equals grey's value exactly.
        EXPECT_EQ(cb[5], grey.cb) << "the corner sample averages one pixel";
        EXPECT_EQ(cr[5], grey.cr);
    }
}

TEST_F(FrameWriterTest, APngFolderHoldsEveryFrame) {
    constexpr int kFrames = 9;
    // Neither "new" nor "frames" exists yet, so Open has to create both.
    const fs::path folder = root_ / "new" / "frames";
    {
        sv::FrameWriter writer({FrameFormat::Png, folder.string(), 4, 2, 30.0}, 2);
        std::string error;
        ASSERT_TRUE(writer.Open(&error)) << error;
        for (int k = 0; k < kFrames; ++k) {
            // The blue channel holds the frame number, so each file shows which frame it holds.
            writer.Write(std::vector<uint32_t>(8, 0xFF000000u | static_cast<uint32_t>(k)));
        }
        std::string failure;
        ASSERT_TRUE(writer.Finish(&failure)) << failure;
    }
    for (int k = 0; k < kFrames; ++k) {
        const QImage image(QString::fromStdString(sv::FrameWriter::PngPath(folder.string(), k)));
        ASSERT_FALSE(image.isNull()) << "frame " << k;
        // Pixel (3, 1) is the last of the 8 pixels. Alpha is masked off before comparing.
        EXPECT_EQ(image.pixel(3, 1) & 0xFFFFFFu, static_cast<uint32_t>(k)) << "frame " << k;
    }
}

// Pictures kept up to date area by area (WritePicture) give the same stream as whole frames
// (Write), at odd sizes and with areas at odd positions and on the edges.
TEST_F(FrameWriterTest, AStreamOfChangedAreasEqualsOneOfWholeFrames) {
    constexpr int kWidth = 37, kHeight = 23, kFrames = 40;
    // A fixed seed makes the random areas the same on every run.
    std::mt19937 random(5);
    // The limit is inclusive, so an area can be empty (left equals right) or reach the right or
    // bottom edge.
    auto coordinate = [&random](int limit) {
        return static_cast<int32_t>(std::uniform_int_distribution<int>(0, limit)(random));
    };
    std::vector<uint32_t> picture(kWidth * kHeight, 0xFF000000u);
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::vector<sv::Rect>> changes;
    for (int k = 0; k < kFrames; ++k) {
        std::vector<sv::Rect> changed;
        // Each frame has 0 to 3 changed areas, so some frames have no changes at all.
        for (int n = coordinate(3); n > 0; --n) {
            int32_t left = coordinate(kWidth), right = coordinate(kWidth);
            int32_t top = coordinate(kHeight), bottom = coordinate(kHeight);
            const sv::Rect area{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                std::max(top, bottom)};
            const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFFu);
            for (int y = area.top; y < area.bottom; ++y) {
                for (int x = area.left; x < area.right; ++x) {
                    picture[y * kWidth + x] = colour;
                }
            }
            changed.push_back(area);
        }
        // A copy of the picture after this frame's changes is taken, so the whole-frame run gets
        // the same pixels that the area run sees.
        frames.push_back(picture);
        changes.push_back(changed);
    }
    auto write = [&](const char* name, bool byArea) {
        const fs::path path = root_ / name;
        sv::FrameWriter writer({FrameFormat::Y4m, path.string(), kWidth, kHeight, 30.0}, 2);
        std::string error;
        EXPECT_TRUE(writer.Open(&error)) << error;
        for (int k = 0; k < kFrames; ++k) {
            if (byArea) {
                writer.WritePicture(frames[k].data(), changes[k]);
            } else {
                writer.Write(frames[k]);
            }
        }
        std::string failure;
        EXPECT_TRUE(writer.Finish(&failure)) << failure;
        // Both streams are parsed with the frame size the writer reports, which is 37 x 23 with
        // rounded-up chroma planes.
        return ReadY4m(path, sv::Y4mPlanesSize(kWidth, kHeight));
    };
    const Y4mFile whole = write("whole.y4m", false);
    const Y4mFile byArea = write("areas.y4m", true);
    ASSERT_EQ(whole.frames.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(byArea.frames.size(), whole.frames.size());
    EXPECT_EQ(byArea.header, whole.header);
    for (int k = 0; k < kFrames; ++k) {
        EXPECT_EQ(byArea.frames[k], whole.frames[k]) << "frame " << k;
    }
}

// A PNG decodes to the very pixels written (8-bit RGB, no alpha), for a picture of many
// colours at an odd width, as for a flat one.
TEST_F(FrameWriterTest, APngDecodesToThePixelsWritten) {
    constexpr int kWidth = 301, kHeight = 77;
    std::mt19937 random(9);
    std::vector<uint32_t> noisy(kWidth * kHeight);
    for (uint32_t& pixel : noisy) {
        // Alpha is set to opaque, so every written value can be compared in full with what the
        // decoder returns for an RGB image.
        pixel = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    // Runs of one colour, a gradient and noise: what deflate's matches and literals meet.
    std::vector<uint32_t> mixed(kWidth * kHeight, 0xFF102030u);
    for (int x = 0; x < kWidth; ++x) {
        // For larger x the product goes past 24 bits. The OR with 0xFF000000 still leaves the
        // pixel opaque.
        mixed[20 * kWidth + x] = 0xFF000000u | static_cast<uint32_t>(x * 0x010203);
        // Row 50 repeats the first noisy row.
        mixed[50 * kWidth + x] = noisy[x];
    }
    const fs::path folder = root_ / "png";
    {
        sv::FrameWriter writer({FrameFormat::Png, folder.string(), kWidth, kHeight, 30.0}, 2);
        std::string error;
        ASSERT_TRUE(writer.Open(&error)) << error;
        writer.Write(noisy);
        // With an empty change list the frame is still written, as file index 1.
        writer.WritePicture(mixed.data(), {});
        std::string failure;
        ASSERT_TRUE(writer.Finish(&failure)) << failure;
    }
    int index = 0;
    for (const std::vector<uint32_t>* pixels : {&noisy, &mixed}) {
        SCOPED_TRACE("frame " + std::to_string(index));
        QImage image(QString::fromStdString(sv::FrameWriter::PngPath(folder.string(), index++)));
        ASSERT_FALSE(image.isNull()) << "the file does not decode";
        EXPECT_FALSE(image.hasAlphaChannel());
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                wrong += image.pixel(x, y) != (*pixels)[y * kWidth + x];
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels that differ from those written";
    }
}

TEST_F(FrameWriterTest, AnOutputThatCannotBeWrittenSaysSo) {
    // A plain file stands where the PNG folder should be, so the folder cannot be made there.
    std::ofstream(root_ / "file") << "x";
    std::string error;
    sv::FrameWriter folder({FrameFormat::Png, (root_ / "file").string(), 4, 2, 30.0}, 1);
    EXPECT_FALSE(folder.Open(&error));
    // The error names the path that failed.
    EXPECT_NE(error.find("file"), std::string::npos) << error;
    // The stream's parent folder "no" does not exist and is not created, unlike a PNG folder's
    // parents.
    sv::FrameWriter stream({FrameFormat::Y4m, (root_ / "no" / "x.y4m").string(), 4, 2, 30.0}, 1);
    EXPECT_FALSE(stream.Open(&error));
    EXPECT_NE(error.find("x.y4m"), std::string::npos) << error;
}

}  // namespace
