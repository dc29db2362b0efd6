// The table of MIDI output backends: which names exist, selecting active backends by name,
// and the device numbers callers see for each selection. Nothing here opens the synthesizer.
#include <gtest/gtest.h>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"

namespace sv {
namespace {

using Names = std::vector<std::string>;

// Each test runs on a virtual clock. TearDown restores the system backends and the real clock for
// later tests.
class MidiBackendsTest : public ::testing::Test {
  protected:
    void SetUp() override { VirtualClock::Install(); }
    void TearDown() override {
        UseSystemMidiDevices();
        VirtualClock::UseRealClock();
    }
};

// Asks for caps by device number from 0 up, so the list shows both which devices exist and how
// they are numbered.
std::vector<std::string> ProductNames() {
    std::vector<std::string> names;
    for (uint16_t id = 0; id < midiOutGetNumDevs(); ++id) {
        MidiOutCaps caps;
        EXPECT_EQ(midiOutGetDevCaps(id, &caps), MMSYSERR_NOERROR) << id;
        names.push_back(caps.productName);
    }
    return names;
}

TEST_F(MidiBackendsTest, EveryBackendHasANameAndTheSystemSetIsActive) {
    // The full table comes in a fixed order, and only synth and alsa are active while no other
    // selection is in force.
    EXPECT_EQ(MidiBackendNames(), (Names{"synth", "alsa", "capture", "null", "offline"}));
    EXPECT_EQ(ActiveMidiBackends(), (Names{"synth", "alsa"}));
}

TEST_F(MidiBackendsTest, SelectingByNameNumbersDevicesInTheGivenOrder) {
    // Selecting ALSA alone counts its ports, which are used below to size the system set.
    UseMidiBackends({"alsa"});
    const uint16_t alsaPorts = midiOutGetNumDevs();  // none on a machine without a sequencer

    struct Case {
        Names names;
        Names products;  // device 0 first
    };
    // Each selection numbers its devices in the order the names are given, as the null and capture
    // pair shows both ways round.
    const Case cases[] = {
        {{"capture"}, {"Capturing MIDI device"}},
        {{"null"}, {"Null MIDI device"}},
        {{"null", "capture"}, {"Null MIDI device", "Capturing MIDI device"}},
        {{"capture", "null"}, {"Capturing MIDI device", "Null MIDI device"}},
        {{"synth"}, {"SONOVIS Synthesizer (FluidSynth)"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(UseMidiBackends(c.names)) << c.names[0];
        EXPECT_EQ(ActiveMidiBackends(), c.names);
        EXPECT_EQ(ProductNames(), c.products) << c.names[0];
    }

    // The system set: the synthesizer, then every ALSA port.
    ASSERT_TRUE(UseMidiBackends({"synth", "alsa"}));
    EXPECT_EQ(midiOutGetNumDevs(), 1 + alsaPorts);
    const std::vector<MidiOutDeviceInfo> listing = ListMidiOutDevices();
    // The listing has one entry more than the device count, with the synthesizer at index 1 and
    // the ALSA ports from index 2.
    ASSERT_EQ(listing.size(), 2u + alsaPorts);
    EXPECT_EQ(listing[1].caps.technology, MOD_SWSYNTH);
    for (size_t i = 2; i < listing.size(); ++i) {
        EXPECT_EQ(listing[i].location.rfind("ALSA sequencer port ", 0), 0u) << listing[i].location;
    }
}

// Unknown, differently cased, empty, repeated or absent names all return false. The earlier
// selection of null stays active with its one device.
TEST_F(MidiBackendsTest, UnknownRepeatedOrNoNamesAreRefusedAndChangeNothing) {
    ASSERT_TRUE(UseMidiBackends({"null"}));
    const Names refused[] = {
        {"jack"}, {"Synth"}, {""}, {}, {"null", "null"}, {"capture", "nosuchbackend"},
    };
    for (const Names& names : refused) {
        EXPECT_FALSE(UseMidiBackends(names)) << (names.empty() ? "(no names)" : names.back());
        EXPECT_EQ(ActiveMidiBackends(), (Names{"null"}));
        EXPECT_EQ(ProductNames(), (Names{"Null MIDI device"}));
    }
}

// Each install helper replaces the active rows with its own, and UseSystemMidiDevices brings back
// the synth and alsa pair.
TEST_F(MidiBackendsTest, TheOldEntryPointsSelectRows) {
    CapturingMidiDevice::Install();
    EXPECT_EQ(ActiveMidiBackends(), (Names{"capture"}));
    InstallNullMidiDevice();
    EXPECT_EQ(ActiveMidiBackends(), (Names{"null"}));
    UseSystemMidiDevices();
    EXPECT_EQ(ActiveMidiBackends(), (Names{"synth", "alsa"}));
}

// With null first, MIDI_MAPPER opens the null device, so capture records nothing. Device 1 is
// capture, which records its open and close, 2 calls.
TEST_F(MidiBackendsTest, TheMapperIsDeviceZeroOfTheSelection) {
    CapturingMidiDevice& capture = CapturingMidiDevice::Install();
    ASSERT_TRUE(UseMidiBackends({"null", "capture"}));
    MidiOutHandle mapper = nullptr;
    ASSERT_EQ(midiOutOpen(&mapper, MIDI_MAPPER, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(mapper), MMSYSERR_NOERROR);
    EXPECT_TRUE(capture.Calls().empty()) << "the mapper opened the capturing device";

    MidiOutHandle second = nullptr;
    ASSERT_EQ(midiOutOpen(&second, 1, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(second), MMSYSERR_NOERROR);
    EXPECT_EQ(capture.Calls().size(), 2u);
}

// The handle opened on capture keeps sending there after null is selected. Open, the short message
// and close are recorded, with the message second.
TEST_F(MidiBackendsTest, HandlesOutliveAChangeOfSelection) {
    CapturingMidiDevice& capture = CapturingMidiDevice::Install();
    MidiOutHandle handle = nullptr;
    ASSERT_EQ(midiOutOpen(&handle, 0, 0), MMSYSERR_NOERROR);
    InstallNullMidiDevice();
    EXPECT_EQ(midiOutShortMsg(handle, 0x403C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    const std::vector<CapturedMidi> calls = capture.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].message, 0x403C90u);
}

}  // namespace
}  // namespace sv
