// The system's MIDI devices on whatever machine runs the tests, usually one without a sound
// card or sequencer: the built-in synthesizer must still enumerate, open, play, reset and
// close, printing nothing but the one line that says it has no audio output; and its audio
// driver comes from the setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/midi/MidiOut.h"

// FluidSynth loads soundfont samples on an OpenMP thread pool. libgomp is not built for the
// thread sanitizer, which therefore cannot see the pool's own synchronisation and reports its
// allocations as races; the suppression is limited to that library.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "called_from_lib:libgomp.so.1\nrace:libgomp.so.1\n";
}

namespace sv {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class SystemMidiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UseSystemMidiDevices();
        SetSynthesizerSoundfont("");
        SetSynthesizerAudioDriver("");
        // The synthesizer starts its audio output at its first open and, without sound, says
        // so once on standard error: started here, so that the checks see only what playing
        // prints.
        MidiOutHandle handle = nullptr;
        if (midiOutOpen(&handle, 0, 0) == MMSYSERR_NOERROR) {
            midiOutClose(handle);
        }
    }
    void TearDown() override {
        SetSynthesizerSoundfont("");
        SetSynthesizerAudioDriver("");
    }
};

// Opens the synthesizer, plays a little on it and closes it, expecting every call to succeed.
void PlayBriefly() {
    MidiOutHandle handle = nullptr;
    ASSERT_EQ(midiOutOpen(&handle, MIDI_MAPPER, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x643C90), MMSYSERR_NOERROR);
    const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MidiHeader header{gmOn, sizeof gmOn, 0};
    EXPECT_EQ(midiOutPrepareHeader(handle, &header), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutLongMsg(handle, &header), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
}

TEST_F(SystemMidiTest, SynthesizerIsDeviceZeroAndTheMapper) {
    CaptureStderr();
    const uint16_t count = midiOutGetNumDevs();
    MidiOutCaps synth;
    const uint16_t synthResult = midiOutGetDevCaps(0, &synth);
    MidiOutCaps mapper;
    const uint16_t mapperResult = midiOutGetDevCaps(-1, &mapper);
    MidiOutCaps beyond;
    const uint16_t beyondResult = midiOutGetDevCaps(count, &beyond);
    const std::vector<MidiOutDeviceInfo> listing = ListMidiOutDevices();
    EXPECT_EQ(GetCapturedStderr(), "");

    EXPECT_GE(count, 1);
    EXPECT_EQ(synthResult, MMSYSERR_NOERROR);
    EXPECT_EQ(synth.technology, MOD_SWSYNTH);
    EXPECT_NE(synth.productName.find("FluidSynth"), std::string::npos) << synth.productName;
    EXPECT_EQ(mapperResult, MMSYSERR_NOERROR);
    EXPECT_EQ(mapper.technology, MOD_MAPPER);
    EXPECT_EQ(midiOutGetDevCaps(0xFFFF, &mapper), MMSYSERR_NOERROR);
    EXPECT_EQ(beyondResult, MMSYSERR_BADDEVICEID);

    ASSERT_EQ(listing.size(), count + 1u);
    EXPECT_EQ(listing[0].deviceId, -1);
    EXPECT_EQ(listing[1].deviceId, 0);
    EXPECT_NE(listing[1].location.find("TimGM6mb.sf2"), std::string::npos) << listing[1].location;
}

TEST_F(SystemMidiTest, SynthesizerPlaysResetsAndClosesSilently) {
    CaptureStderr();
    for (uint32_t device : {0u, uint32_t{MIDI_MAPPER}, 0u}) {  // reopening reuses the synth
        MidiOutHandle handle = nullptr;
        ASSERT_EQ(midiOutOpen(&handle, device, 0), MMSYSERR_NOERROR) << GetCapturedStderr();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(midiOutShortMsg(handle, 0x0000C0), MMSYSERR_NOERROR);  // program 0
        EXPECT_EQ(midiOutShortMsg(handle, 0x5007B0), MMSYSERR_NOERROR);  // volume 80
        EXPECT_EQ(midiOutShortMsg(handle, 0x643C90), MMSYSERR_NOERROR);  // note on
        EXPECT_EQ(midiOutShortMsg(handle, 0x402000E0), MMSYSERR_NOERROR);
        EXPECT_EQ(midiOutShortMsg(handle, 0x42), MMSYSERR_ERROR) << "a data byte is no status";
        const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
        MidiHeader header{gmOn, sizeof gmOn, 0};
        EXPECT_EQ(midiOutPrepareHeader(handle, &header), MMSYSERR_NOERROR);
        EXPECT_EQ(midiOutLongMsg(handle, &header), MMSYSERR_NOERROR);
        EXPECT_NE(header.flags & MHDR_DONE, 0u);
        EXPECT_EQ(midiOutUnprepareHeader(handle, &header), MMSYSERR_NOERROR);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
        EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(SystemMidiTest, SynthesizerTakesMessagesFromTwoThreads) {
    MidiOutHandle handle = nullptr;
    ASSERT_EQ(midiOutOpen(&handle, 0, 0), MMSYSERR_NOERROR);
    auto play = [handle](uint8_t channel) {
        for (uint32_t i = 0; i < 300; ++i) {
            const uint32_t key = 40 + i % 40;
            midiOutShortMsg(handle, 0x90u | channel | (key << 8) | (0x50u << 16));
            midiOutShortMsg(handle, 0x80u | channel | (key << 8));
        }
    };
    std::thread timerLike(play, 0);
    std::thread interfaceLike(play, 1);
    timerLike.join();
    interfaceLike.join();
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
}

// A SoundFont that will not load fails the open and says so once, naming the file and the
// setting; the program shows the same sentence.
TEST_F(SystemMidiTest, UnloadableSoundfontFailsTheOpenAndNamesTheFile) {
    const std::string notASoundfont = testing::TempDir() + "not_a_soundfont.sf2";
    std::ofstream(notASoundfont) << "RIFF but not really";
    for (const std::string& path : {std::string("/nonexistent/none.sf2"), notASoundfont}) {
        SetSynthesizerSoundfont(path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            CaptureStderr();
            MidiOutHandle handle = reinterpret_cast<MidiOutHandle>(1);
            EXPECT_EQ(midiOutOpen(&handle, 0, 0), MMSYSERR_ERROR) << path;
            EXPECT_EQ(handle, nullptr);
            const std::string said = GetCapturedStderr();
            if (attempt == 0) {
                EXPECT_NE(said.find(path), std::string::npos) << said;
                EXPECT_NE(said.find("\"soundfont\""), std::string::npos) << said;
                EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            } else {
                EXPECT_EQ(said, "") << "said twice for " << path;
            }
            EXPECT_NE(SynthesizerProblem().find(path), std::string::npos);
        }
    }
    std::remove(notASoundfont.c_str());

    // The default again: the synthesizer recovers.
    SetSynthesizerSoundfont("");
    MidiOutHandle handle = nullptr;
    ASSERT_EQ(midiOutOpen(&handle, MIDI_MAPPER, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(SynthesizerProblem(), "");
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
}

TEST_F(SystemMidiTest, AudioDriverComesFromTheSettingAndFallsBackToSilence) {
    struct Case {
        std::string setting;
        std::vector<std::string> tried;  // on a machine without sound
    };
    // Each setting differs from the one before (SetUp started ""), so each restarts the output.
    const Case cases[] = {
        {"jack", {"jack"}},  // JACK only when named
        {"", {"pulseaudio", "alsa"}},
        {"nosuchdriver", {"nosuchdriver"}},
    };
    for (const Case& c : cases) {
        SetSynthesizerAudioDriver(c.setting);
        CaptureStderr();
        PlayBriefly();
        const std::string printed = GetCapturedStderr();
        const std::vector<std::string> tried = SynthesizerAudioDriversTried();
        const std::string inUse = SynthesizerAudioDriver();

        // Where a driver does start, trying ends with it and nothing is printed.
        std::vector<std::string> expected = c.tried;
        auto found = std::find(expected.begin(), expected.end(), inUse);
        if (!inUse.empty()) {
            ASSERT_NE(found, expected.end()) << "'" << c.setting << "' played through " << inUse;
            expected.erase(found + 1, expected.end());
        }
        EXPECT_EQ(tried, expected) << "setting '" << c.setting << "'";
        if (inUse.empty()) {
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
            EXPECT_TRUE(printed.ends_with('\n')) << "one whole line: " << printed;
            for (const std::string& name : expected) {
                EXPECT_NE(printed.find(name), std::string::npos) << name << " in: " << printed;
            }
            EXPECT_NE(printed.find("\"audiodriver\""), std::string::npos) << printed;
        } else {
            EXPECT_EQ(printed, "");
        }

        // The same setting again: the output keeps running and nothing more is said.
        CaptureStderr();
        PlayBriefly();
        EXPECT_EQ(GetCapturedStderr(), "") << "setting '" << c.setting << "'";
        EXPECT_EQ(SynthesizerAudioDriversTried(), tried);
    }
}

}  // namespace
}  // namespace sv
