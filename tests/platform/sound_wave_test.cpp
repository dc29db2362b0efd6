// Wave files: what the reader accepts and refuses, and playback on a machine that may have no
// audio device at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/Sound.h"

namespace sv {
namespace {

// Built in a string: GCC 12 warns falsely about byte-wise growth of a vector here.
void PutU16(std::string& out, uint16_t value) {
    // Writes the low byte first (little-endian): 0x1234 gives 0x34, 0x12.
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& out, uint32_t value) {
    PutU16(out, static_cast<uint16_t>(value));
    // Writes the low half, then the high half, so 16 is written as 10 00 00 00.
    PutU16(out, static_cast<uint16_t>(value >> 16));
}

struct WaveSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 8;
    // dataBytes is the number of sample bytes actually written; declaredDataBytes is the size put
    // in the data chunk header.
    uint32_t dataBytes = 16;
    int32_t declaredDataBytes = -1;  // -1: the real length
    bool extraChunkFirst = false;    // an odd-sized chunk before "fmt ", padded
};

// Builds a RIFF file: the 12-byte RIFF/WAVE header, an optional padded LIST chunk, a 16-byte PCM
// "fmt " chunk, then the data chunk. The RIFF size field is written as 0 and filled in at the end.
std::vector<uint8_t> MakeWave(const WaveSpec& spec) {
    std::string out = "RIFF";
    PutU32(out, 0);  // patched below
    out += "WAVE";
    if (spec.extraChunkFirst) {
        out += "LIST";
        PutU32(out, 3);
        out += std::string("abc\0", 4);  // three bytes and the pad byte
    }
    out += "fmt ";
    PutU32(out, 16);
    PutU16(out, spec.format);
    PutU16(out, spec.channels);
    PutU32(out, spec.rate);
    // blockAlign is the number of bytes per frame, and the byte rate is rate × blockAlign. For 2
    // channels at 16 bits this gives 4 bytes per frame.
    const uint16_t blockAlign = static_cast<uint16_t>(spec.channels * spec.bits / 8);
    PutU32(out, spec.rate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, spec.bits);
    out += "data";
    PutU32(out, spec.declaredDataBytes < 0 ? spec.dataBytes
                                           : static_cast<uint32_t>(spec.declaredDataBytes));
    for (uint32_t i = 0; i < spec.dataBytes; ++i) {
        out.push_back(static_cast<char>(i * 37));
    }
    // The RIFF size counts everything after the first 8 bytes, the tag and the size field. It is
    // stored little-endian at offsets 4 to 7.
    const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<char>(riffSize >> (8 * i));
    }
    return std::vector<uint8_t>(out.begin(), out.end());
}

TEST(ParseWaveTest, ReadsPlayablePcmLayouts) {
    struct Case {
        const char* name;
        WaveSpec spec;
        size_t sampleBytes;
    };
    // The fields are set in order: format, channels, rate, bits, dataBytes, declared size, extra
    // chunk. In "partial last frame dropped", 42 bytes of 4-byte frames hold 10 whole frames,
    // which is 40 bytes. In "data chunk longer than the file", the header declares 1000 but only
    // 10 bytes are present, and 10 are kept.
    const Case cases[] = {
        {"8-bit mono", {1, 1, 11025, 8, 20}, 20},
        {"16-bit stereo, odd rate", {1, 2, 22051, 16, 40}, 40},
        {"partial last frame dropped", {1, 2, 44100, 16, 42}, 40},
        {"data chunk longer than the file", {1, 1, 8000, 16, 10, 1000}, 10},
        {"padded chunk before fmt", {1, 1, 8000, 8, 5, -1, true}, 5},
    };
    for (const Case& c : cases) {
        WaveSound sound;
        ASSERT_TRUE(ParseWave(MakeWave(c.spec), &sound)) << c.name;
        EXPECT_EQ(sound.channels, c.spec.channels) << c.name;
        EXPECT_EQ(sound.sampleRate, c.spec.rate) << c.name;
        EXPECT_EQ(sound.bitsPerSample, c.spec.bits) << c.name;
        EXPECT_EQ(sound.samples.size(), c.sampleBytes) << c.name;
    }
}

TEST(ParseWaveTest, RefusesWhatCannotBePlayed) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> noWave = MakeWave({});
    // Byte 8 is the first letter of the "WAVE" tag. Cutting at 30 bytes leaves 12 header bytes, 8
    // chunk-header bytes and only 10 of the 16 format bytes.
    noWave[8] = 'X';
    std::vector<uint8_t> truncatedHeader = MakeWave({});
    truncatedHeader.resize(30);
    std::vector<uint8_t> hugeFirstChunk = MakeWave({});
    hugeFirstChunk[16] = 0xFF;  // "fmt " size 0xFFFFxx10: runs off the end
    hugeFirstChunk[17] = 0xFF;
    hugeFirstChunk[18] = 0xFF;
    hugeFirstChunk[19] = 0xFF;
    // In "fewer bytes than one frame", 3 bytes with 4-byte stereo 16-bit frames make zero whole
    // frames, which is refused like "no samples".
    const Case cases[] = {
        {"empty", {}},
        {"not RIFF", std::vector<uint8_t>(64, 'A')},
        {"not WAVE", noWave},
        {"compressed (ADPCM)", MakeWave({2, 1, 8000, 8, 16})},
        {"24-bit", MakeWave({1, 1, 8000, 24, 18})},
        {"six channels", MakeWave({1, 6, 8000, 16, 24})},
        {"rate 0", MakeWave({1, 1, 0, 8, 16})},
        {"no samples", MakeWave({1, 1, 8000, 8, 0})},
        {"fewer bytes than one frame", MakeWave({1, 2, 8000, 16, 3})},
        {"cut inside the format", truncatedHeader},
        {"format chunk runs past the end", hugeFirstChunk},
    };
    for (const Case& c : cases) {
        WaveSound sound;
        EXPECT_FALSE(ParseWave(c.bytes, &sound)) << c.name;
    }
}

TEST(SndPlaySoundTest, MissingOrBrokenFilePlaysNothing) {
    // The missing file, the directory and the text file must all be refused without a single line
    // on stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sndPlaySound("/nonexistent/ABOUT.WAV", SND_ASYNC | SND_NODEFAULT));
    EXPECT_FALSE(sndPlaySound(testing::TempDir().c_str(), SND_ASYNC | SND_NODEFAULT))
        << "a directory";
    const std::string text = testing::TempDir() + "sound_not_a_wave.wav";
    std::ofstream(text) << "hello";
    EXPECT_FALSE(sndPlaySound(text.c_str(), SND_ASYNC | SND_NODEFAULT));
    std::remove(text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SndPlaySoundTest, TinyWaveIsPlayedOrQuietlySkipped) {
    const std::string path = testing::TempDir() + "sound_tiny.wav";
    // 800 bytes of 16-bit mono is 400 samples, which at 8000 Hz is 50 ms.
    const std::vector<uint8_t> wave = MakeWave({1, 1, 8000, 16, 800});  // 50 ms
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()),
               static_cast<std::streamsize>(wave.size()));

    testing::internal::CaptureStderr();
    // True only where there is an audio device; on a machine without one, false. Neither may
    // crash or print, and a second sound may replace the first.
    const bool first = sndPlaySound(path.c_str(), SND_ASYNC | SND_NODEFAULT);
    const bool second = sndPlaySound(path.c_str(), SND_ASYNC | SND_NODEFAULT);
    // Both calls face the same device, so they must agree: both true with audio, both false
    // without.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(sndPlaySound(nullptr, 0)) << "a null path only stops";
    // The wait lets the asynchronous playback run out before stderr is collected.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::remove(path.c_str());
}

// The hook is called only for a file that parsed, with the flags exactly as passed. The missing
// file, the broken file and the null-path stop are never recorded, and nothing is recorded after
// the hook is cleared.
TEST(SndPlaySoundTest, TheHookSeesAcceptedSoundsOnly) {
    const std::string good = testing::TempDir() + "sound_hook.wav";
    // 80 bytes of 8-bit mono at 8000 Hz is 10 ms.
    const std::vector<uint8_t> wave = MakeWave({1, 1, 8000, 8, 80});  // 10 ms
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()),
               static_cast<std::streamsize>(wave.size()));
    const std::string broken = testing::TempDir() + "sound_hook_broken.wav";
    std::ofstream(broken) << "not a wave";

    std::vector<std::pair<std::string, uint32_t>> accepted;
    SetSoundAcceptedHook(
        [&](const std::string& path, uint32_t flags) { accepted.emplace_back(path, flags); });
    sndPlaySound("/nonexistent/ABOUT.WAV", SND_ASYNC | SND_NODEFAULT);
    sndPlaySound(broken.c_str(), SND_ASYNC);
    sndPlaySound(good.c_str(), SND_ASYNC | SND_NODEFAULT);
    sndPlaySound(nullptr, 0);
    SetSoundAcceptedHook(nullptr);
    sndPlaySound(good.c_str(), SND_ASYNC);  // no longer seen
    sndPlaySound(nullptr, 0);

    EXPECT_EQ(accepted,
              (std::vector<std::pair<std::string, uint32_t>>{{good, SND_ASYNC | SND_NODEFAULT}}));
    std::remove(good.c_str());
    std::remove(broken.c_str());
}

}  // namespace
}  // namespace sv
