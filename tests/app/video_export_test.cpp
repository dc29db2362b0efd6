// Exporting the show to video files with its sound: the containers' streams, the sound's
// timing against the virtual clock, the pictures against the PNG frames of the same render,
// and the failures that must leave nothing behind. ffprobe and ffmpeg (Debian's ffmpeg
// package) inspect the files.
#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "HostFixture.h"
#include "MidiBytes.h"
#include "app/OfflineRender.h"
#include "app/RenderProgress.h"
#include "platform/files/Profile.h"

namespace {

using svtest::HostTest;
using svtest::MidiBytes;
namespace fs = std::filesystem;

constexpr int kRate = 44100;

// Standard output of a shell command.
std::string Shell(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return text;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// One value of ffprobe's flat output ("streams.stream.0.codec_name"), or "".
std::string Probe(const fs::path& file, const std::string& entries, const std::string& key,
                  const std::string& extra = "") {
    const std::string flat = Shell("ffprobe -v error " + extra + " -show_entries " + entries +
                                   " -of flat " + Quoted(file) + " 2>/dev/null");
    std::istringstream lines(flat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            std::string value = line.substr(key.size() + 1);
            if (value.size() >= 2 && value.front() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return "";
}

// The interleaved stereo samples of a 16-bit WAV file written by the render.
std::vector<int16_t> ReadWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << file << " is not a WAV file";
        return {};
    }
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The first stereo frame louder than `threshold` (of 32767); -1 when none is.
int64_t FirstLoud(const std::vector<int16_t>& samples, int threshold) {
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold) {
            return static_cast<int64_t>(i / 2);
        }
    }
    return -1;
}

class VideoExportTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        InstallRealPluginsForCommandLine();
        sv::WriteProfileString((install_ / "image.ini").string(), "Colors", "random", "0");
    }

    // Renders to `output` under the test's folder; returns the exit code, the messages in
    // `messages`.
    int Render(const std::string& output, std::vector<std::string> arguments,
               std::string* messages = nullptr) {
        arguments.insert(arguments.begin(), (root_ / output).string());
        std::string error;
        auto options = sv::ParseRenderOptions(arguments, &error);
        EXPECT_TRUE(options.has_value()) << error;
        if (!options) {
            return -1;
        }
        std::ostringstream out, err;
        const int code = sv::RunOfflineRender(*options, out, err);
        if (messages != nullptr) {
            *messages = err.str();
        } else {
            EXPECT_EQ(err.str(), "");
        }
        return code;
    }

    std::string Funk() {
        const fs::path song = install_ / "FUNK.MID";
        if (!fs::exists(song)) {
            fs::copy_file(fs::path(SV_BINARY_DIR) / "FUNK.MID", song);
        }
        return song.string();
    }

    // One note (60, channel 1) from `tick` for half a second, at 120 beats per minute and
    // 480 ticks a beat; the player starts songs 0.1 s after the show, at their first event
    // (here a silent note-off at tick 0). The tempo is set: a song without one would play at
    // the tempo of the song before it.
    std::string OneNote(uint32_t tick) {
        MidiBytes song;
        song.Tempo(0, 500000).NoteOff(0, 0, 60).NoteOn(tick, 0, 60, 100).NoteOff(tick + 480, 0, 60);
        const std::string path = (root_ / "note.mid").string();
        song.Save(path);
        return path;
    }
    static double NoteInstant(uint32_t tick) { return 0.1 + tick / 960.0; }
};

TEST_F(VideoExportTest, EachContainerHoldsItsStreamsFramesAndLength) {
    const struct {
        const char* file;
        const char* video;
        const char* audio;
        const char* sampleRate;
    } containers[] = {{"show.mp4", "h264", "aac", "44100"},
                      {"show.mkv", "h264", "flac", "44100"},
                      {"show.webm", "vp9", "opus", "48000"}};
    for (const auto& container : containers) {
        SCOPED_TRACE(container.file);
        ASSERT_EQ(Render(container.file, {"--song", Funk(), "--generator", "5", "--size", "320x240",
                                          "--fps", "25", "--seconds", "2"}),
                  0);
        const fs::path file = root_ / container.file;
        EXPECT_EQ(Probe(file, "stream=codec_name", "streams.stream.0.codec_name"), container.video);
        EXPECT_EQ(Probe(file, "stream=codec_name", "streams.stream.1.codec_name"), container.audio);
        EXPECT_EQ(Probe(file, "stream=sample_rate", "streams.stream.1.sample_rate"),
                  container.sampleRate);
        EXPECT_EQ(Probe(file, "stream=width", "streams.stream.0.width"), "320");
        EXPECT_EQ(Probe(file, "stream=r_frame_rate", "streams.stream.0.r_frame_rate"), "25/1");
        EXPECT_EQ(Probe(file, "stream=nb_read_frames", "streams.stream.0.nb_read_frames",
                        "-count_frames -select_streams v"),
                  "50");
        // Opus starts a few milliseconds early (its encoder's look-ahead), shifting both
        // streams by as much.
        EXPECT_NEAR(std::stod("0" + Probe(file, "format=duration", "format.duration")), 2.0, 0.01);
    }
}

TEST_F(VideoExportTest, VideoFilesDefaultToFullHdAtSixtyFramesPerSecond) {
    std::string error;
    auto video = sv::ParseRenderOptions({"a.mkv", "--song", "s.mid"}, &error);
    auto frames = sv::ParseRenderOptions({"frames", "--song", "s.mid"}, &error);
    auto chosen = sv::ParseRenderOptions(
        {"frames", "--song", "s.mid", "--format", "webm", "--size", "64x48", "--fps", "24"},
        &error);
    ASSERT_TRUE(video && frames && chosen) << error;
    const struct {
        sv::RenderOptions options;
        int width, height;
        double fps;
    } cases[] = {{*video, 1920, 1080, 60}, {*frames, 640, 480, 30}, {*chosen, 64, 48, 24}};
    for (const auto& entry : cases) {
        const sv::RenderOptions filled = sv::WithFormatDefaults(entry.options);
        EXPECT_EQ(filled.width, entry.width) << entry.options.output;
        EXPECT_EQ(filled.height, entry.height) << entry.options.output;
        EXPECT_EQ(filled.fps, entry.fps) << entry.options.output;
    }
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"a.mp4", "--song", "s.mid", "--crf", "52"},
          {"a.mp4", "--song", "s.mid", "--crf", "1.5"},
          {"a.mp4", "--song", "s.mid", "--preset", "warp"},
          {"-", "--song", "s.mid", "--format", "webm"}}) {
        EXPECT_FALSE(sv::ParseRenderOptions(wrong, &error)) << wrong[3] << " " << wrong[4];
    }
}

// The note's sound starts at its instant on the render's clock, whatever the frame rate and
// the start: sample n of the output sounds at start + n / 44,100.
TEST_F(VideoExportTest, TheSoundOfANoteStartsAtItsInstant) {
    const uint32_t tick = 501;  // on no frame's instant and on no block of the synthesizer
    const std::string song = OneNote(tick);
    const struct {
        const char* fps;
        double start;
    } cases[] = {{"30", 0.0}, {"24", 0.0}, {"30", 0.25}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.fps) + " fps from " + std::to_string(entry.start));
        fs::remove_all(root_ / "frames");
        ASSERT_EQ(Render("frames", {"--song", song, "--size", "64x48", "--fps", entry.fps,
                                    "--seconds", "1.5", "--start", std::to_string(entry.start),
                                    "--audio", (root_ / "note.wav").string()}),
                  0);
        const std::vector<int16_t> samples = ReadWav(root_ / "note.wav");
        EXPECT_EQ(samples.size(), 2u * 66150) << "1.5 s of stereo";
        const double onset = (NoteInstant(tick) - entry.start) * kRate;
        // The first sample that is not zero, within a millisecond: silence before it, and
        // above -40 dBFS within a few milliseconds more (the piano's attack).
        EXPECT_NEAR(static_cast<double>(FirstLoud(samples, 0)), onset, kRate / 1000.0);
        const double loud = static_cast<double>(FirstLoud(samples, 328));
        EXPECT_GT(loud, onset);
        EXPECT_LT(loud, onset + kRate * 0.005);
    }
}

// Without --seconds the export ends with the song plus the release of its last notes, cut
// where the sound has died away, at most two seconds on.
TEST_F(VideoExportTest, TheSongsEndRingsOutThenTheFileEnds) {
    const std::string song = OneNote(0);  // ends at 0.6 s
    ASSERT_EQ(Render("end.mkv", {"--song", song, "--size", "64x48", "--fps", "20", "--audio",
                                 (root_ / "end.wav").string()}),
              0);
    const std::vector<int16_t> samples = ReadWav(root_ / "end.wav");
    const double seconds = static_cast<double>(samples.size() / 2) / kRate;
    EXPECT_GT(seconds, 0.6 + 0.05) << "the release is heard";
    EXPECT_LE(seconds, 0.6 + 0.1 + 2.0 + 0.05);
    EXPECT_EQ(std::fmod(seconds * 20, 1.0), 0.0) << "a whole number of frames";
    int tailPeak = 0;
    for (size_t i = static_cast<size_t>(0.61 * kRate) * 2; i < samples.size(); ++i) {
        tailPeak = std::max(tailPeak, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_GT(tailPeak, 8) << "the note rings on after its note-off";
    EXPECT_EQ(Probe(root_ / "end.mkv", "stream=nb_read_frames", "streams.stream.0.nb_read_frames",
                    "-count_frames -select_streams v"),
              std::to_string(std::lround(seconds * 20)));
}

// The frames decoded from a video are the PNG frames of the same render, within the loss of
// 4:2:0 colour and the codec.
TEST_F(VideoExportTest, DecodedFramesMatchThePngFrames) {
    const std::vector<std::string> arguments = {"--song",  Funk(),    "--generator", "5",
                                                "--size",  "160x120", "--fps",       "20",
                                                "--start", "2",       "--seconds",   "1"};
    ASSERT_EQ(Render("png", arguments), 0);
    ASSERT_EQ(Render("show.mp4", arguments), 0);
    fs::create_directories(root_ / "decoded");
    Shell("ffmpeg -v error -i " + Quoted(root_ / "show.mp4") + " " +
          Quoted(root_ / "decoded" / "%06d.png"));
    int64_t lit = 0;
    for (int k = 0; k < 20; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "%06d.png", k + 1);
        const QImage decoded(QString::fromStdString((root_ / "decoded" / name).string()));
        std::snprintf(name, sizeof name, "frame_%06d.png", k);
        const QImage original(QString::fromStdString((root_ / "png" / name).string()));
        ASSERT_EQ(decoded.size(), original.size()) << "frame " << k;
        double difference = 0;
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x) {
                const QRgb a = original.pixel(x, y), b = decoded.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
                lit += (a & 0xFFFFFF) != 0;
            }
        }
        const double mean = difference / (3.0 * original.width() * original.height());
        EXPECT_LT(mean, 2.0) << "frame " << k;
    }
    EXPECT_GT(lit, 1000) << "the frames show something";
}

// A failure says what failed and what to do, exits with 1 and leaves no file behind.
TEST_F(VideoExportTest, FailuresLeaveNoFile) {
    const std::string song = OneNote(0);
    const struct {
        std::string output;
        std::vector<std::string> extra;
        const char* says;
    } cases[] = {
        {"show.avi", {}, "cannot write .avi files"},
        {"missing/show.mp4", {}, "choose a writable folder"},
        {"odd.mp4", {"--size", "65x48"}, "even width and height"},
        {"ok.mp4", {"--audio", (root_ / "missing" / "a.wav").string()}, "writable folder"},
    };
    for (const auto& entry : cases) {
        std::vector<std::string> arguments = {"--song", song, "--size", "64x48", "--seconds", "1"};
        arguments.insert(arguments.end(), entry.extra.begin(), entry.extra.end());
        std::string messages;
        EXPECT_EQ(Render(entry.output, arguments, &messages), 1) << entry.output;
        EXPECT_NE(messages.find(entry.says), std::string::npos) << messages;
        EXPECT_FALSE(fs::exists(root_ / entry.output)) << entry.output;
    }
    // A song that cannot be played removes the video file that was started.
    std::string messages;
    EXPECT_EQ(Render("none.mp4", {"--song", (root_ / "nosuch.mid").string(), "--seconds", "1"},
                     &messages),
              1);
    EXPECT_FALSE(fs::exists(root_ / "none.mp4"));
}

TEST(RenderProgressLine, SaysFramesSpeedAndTimeLeft) {
    std::ostringstream out;
    const struct {
        int64_t total;
        bool estimated;
        int64_t frames;
        double elapsed;
        const char* line;
    } cases[] = {
        {600, false, 120, 1.0, "frames 120/600  4.00x real time  0:04 left"},
        {600, true, 120, 1.0, "frames 120/~600  4.00x real time  about 0:04 left"},
        {600, true, 700, 7.0, "frames 700  3.33x real time"},
        {0, false, 30, 2.0, "frames 30  0.50x real time"},
        {216000, false, 1, 0.0, "frames 1/216000"},
        {216000, false, 30, 1.0, "frames 30/216000  1.00x real time  1:59:59 left"},
    };
    for (const auto& entry : cases) {
        sv::RenderProgress progress(out, false, 30.0, entry.total, entry.estimated);
        EXPECT_EQ(progress.Line(entry.frames, entry.elapsed), entry.line);
    }
}

// On a terminal the line is rewritten in place and ended once; elsewhere every report is a
// line of its own. A render that fails leaves no line open for its message.
TEST(RenderProgressLine, RewritesOneLineOnlyOnATerminal) {
    std::ostringstream terminal, log, failed;
    {
        sv::RenderProgress progress(terminal, true, 30.0, 90, false);
        progress.Done(90);
    }
    const std::string line = terminal.str();
    EXPECT_EQ(line.front(), '\r');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(line.back(), '\n');
    {
        sv::RenderProgress progress(log, false, 30.0, 90, false);
        progress.Done(90);
    }
    EXPECT_EQ(log.str().find('\r'), std::string::npos);
    EXPECT_EQ(log.str().rfind("frames 90/90", 0), 0u) << log.str();
    EXPECT_EQ(log.str().back(), '\n');
    {
        sv::RenderProgress progress(failed, true, 30.0, 90, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        progress.Update(10);
    }
    EXPECT_EQ(failed.str().rfind("\rframes 10/90", 0), 0u) << failed.str();
    EXPECT_EQ(failed.str().back(), '\n');
}

}  // namespace
