// The configuration dialog's device list under the offscreen platform: what it lists, the
// list position that is stored against the device number the player gets, and the drum
// mapping that only one kind of device needs.
#include "ConfigDialogFixture.h"
#include "platform/time/Timer.h"

namespace {

using svtest::ConfigDialogTest;
using svtest::MidiBytes;

// One device as the fake capability query reports it: its product name and its technology value,
// one of the MOD_ constants in the cases below.
struct FakeDevice {
    std::string name;
    uint16_t technology;
};

// A machine with these devices, with or without a mapper; `failing` makes every capability
// query fail from then on.
sv::MidiDeviceQueries FakeDevices(std::vector<FakeDevice> devices, bool mapper,
                                  const bool* failing = nullptr) {
    // The lambdas capture the device vector by value, so they stay usable after this function
    // returns; `failing` is kept as a pointer, so the caller's bool must outlive the queries and
    // can be flipped while a dialog is open.
    sv::MidiDeviceQueries queries;
    // The count covers only the real devices; the mapper is reached through id -1 and is never
    // counted.
    queries.deviceCount = [devices] { return static_cast<uint16_t>(devices.size()); };
    queries.deviceCaps = [devices, mapper, failing](int32_t id, sv::MidiOutCaps* caps) {
        if (failing != nullptr && *failing) {
            return sv::MMSYSERR_BADDEVICEID;
        }
        // Id -1 answers as the mapper only when `mapper` is set; otherwise it falls through to the
        // range check below, which rejects it.
        if (id == -1 && mapper) {
            caps->productName = "mapper";
            caps->technology = sv::MOD_MAPPER;
            return sv::MMSYSERR_NOERROR;
        }
        // With two devices, ids 0 and 1 answer and id 2 returns MMSYSERR_BADDEVICEID.
        if (id < 0 || id >= static_cast<int32_t>(devices.size())) {
            return sv::MMSYSERR_BADDEVICEID;
        }
        caps->productName = devices[id].name;
        caps->technology = devices[id].technology;
        return sv::MMSYSERR_NOERROR;
    };
    return queries;
}

// The dialog's list must equal MidiDeviceList name for name and in order; the checks after that
// need the installed queries to report the mapper first plus at least one device.
TEST_F(ConfigDialogTest, TheDeviceListShowsWhatListDevicesShows) {
    std::vector<std::string> listed;
    RunAndOk([&](sv::WindowHandle dialog) { listed = ListTexts(dialog, sv::kDeviceListId); });
    std::vector<std::string> expected;
    for (const sv::DeviceListEntry& entry : sv::MidiDeviceList()) {
        expected.push_back(entry.name);
    }
    EXPECT_EQ(listed, expected);
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], "Microsoft MIDI Mapper");
}

TEST_F(ConfigDialogTest, TheStoredPortIsAListPositionAndThePlayerGetsTheDeviceNumber) {
    const std::vector<FakeDevice> two = {{"Synth A", sv::MOD_SWSYNTH},
                                         {"Port B", sv::MOD_MIDIPORT}};
    struct Case {
        bool mapper;
        int position;
        int16_t device;
    };
    // With a mapper, list position p is device p-1 (position 0 is the mapper, -1; position 2 is
    // device 1). Without one, position and device number are equal. In both cases the Port setting
    // keeps the position.
    const Case cases[] = {{true, 0, -1}, {true, 1, 0}, {true, 2, 1}, {false, 0, 0}, {false, 1, 1}};
    for (const Case& c : cases) {
        sv::SetMidiDeviceQueries(FakeDevices(two, c.mapper));
        std::vector<std::string> listed;
        RunAndOk([&](sv::WindowHandle dialog) {
            listed = ListTexts(dialog, sv::kDeviceListId);
            sv::SelectDlgItem(dialog, sv::kDeviceListId, c.position);
        });
        // The label names the failing case, since all cases share the same checks.
        const std::string label =
            (c.mapper ? "mapper, position " : "no mapper, position ") + std::to_string(c.position);
        EXPECT_EQ(listed.size(), c.mapper ? 3u : 2u) << label;
        EXPECT_EQ(state_.port, c.device) << label;
        EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Port, -9), c.position) << label;
    }
    // Without a mapper there are three devices, and position 2 is device 2.
    sv::SetMidiDeviceQueries(FakeDevices({{"A", 1}, {"B", 1}, {"C", 1}}, false));
    RunAndOk([](sv::WindowHandle dialog) { sv::SelectDlgItem(dialog, sv::kDeviceListId, 2); });
    EXPECT_EQ(state_.port, 2);
}

TEST_F(ConfigDialogTest, AStoredPortBeyondTheListSelectsNothingAndOkTakesTheFirstEntry) {
    sv::WriteIntSetting(sv::Setting::Port, 7);
    int selected = -2;
    RunAndOk(
        [&](sv::WindowHandle dialog) { selected = sv::ListGetCurSel(dialog, sv::kDeviceListId); });
    // Stored position 7 is past the list, so nothing is selected (-1). OK then takes position 0:
    // the mapper (-1) goes to the player and 0 is stored, and since 0 differs from the stored 7 a
    // restart is requested.
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(state_.port, -1);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Port, -9), 0);
    EXPECT_EQ(state_.restartRequested, 1) << "another device than the stored one";
}

// Plays one drum note (channel 10) on the capturing device and tells where it went out.
class DrumMappingTest : public ConfigDialogTest {
  protected:
    // The virtual clock and the capturing device are installed before the song opens, so playback
    // runs on virtual time and its output is recorded. Advancing the clock by 100000 plays the
    // note. Returns the channel of the last captured note-on, or -1 if none went out.
    int DrumChannelPlayed() {
        sv::VirtualClock& clock = sv::VirtualClock::Install();
        sv::CapturingMidiDevice& device = sv::CapturingMidiDevice::Install();
        MidiBytes drum;
        // Channel index 9 is MIDI channel 10, the drum channel. The note ends 240 ticks later.
        drum.NoteOn(0, 9, 36, 100).NoteOff(240, 9, 36);
        const std::string path = Song("drum.mid", drum);
        EXPECT_EQ(MP_OPEN(window_, 0, path.c_str()), 0);
        MP_START();
        clock.AdvanceBy(100'000);
        int channel = -1;
        for (const sv::CapturedMidi& call : device.Calls()) {
            // A short message whose high nibble is 0x90 is a note-on; its low nibble is the
            // zero-based channel.
            if (call.kind == sv::CapturedMidi::Kind::Short && (call.message & 0xF0) == 0x90) {
                channel = static_cast<int>(call.message & 0x0F);
            }
        }
        MP_CLOSE();
        // Back to the real clock, so the next case and later tests do not run on virtual time.
        sv::VirtualClock::UseRealClock();
        return channel;
    }
};

TEST_F(DrumMappingTest, OnlyTheVoyetraFmSynthesizerMapsTheDrums) {
    struct Case {
        FakeDevice device;
        int drumChannel;
    };
    // Only the named driver that also reports MOD_FMSYNTH moves the drums to index 15. A different
    // name with FM, or the same name with a software synth, leaves them on 9.
    const Case cases[] = {
        {{"Voyetra Super Sapi FM Driver", sv::MOD_FMSYNTH}, 15},
        {{"Other FM Driver", sv::MOD_FMSYNTH}, 9},
        {{"Voyetra Super Sapi FM Driver", sv::MOD_SWSYNTH}, 9},
    };
    for (const Case& c : cases) {
        // Presetting the opposite value proves that the dialog's OK sets the mapping, not an
        // earlier case.
        MP_MAPDRUMS(c.drumChannel == 15 ? 0 : 1);  // the dialog must set it either way
        sv::SetMidiDeviceQueries(FakeDevices({c.device}, true));
        // Position 1 is the single fake device, because position 0 is the mapper.
        RunAndOk([](sv::WindowHandle dialog) { sv::SelectDlgItem(dialog, sv::kDeviceListId, 1); });
        // The empty query set is installed only after the dialog has closed, so nothing it did
        // depends on it.
        sv::SetMidiDeviceQueries({});
        EXPECT_EQ(DrumChannelPlayed(), c.drumChannel) << c.device.name;
    }
}

TEST_F(DrumMappingTest, ADeviceWhoseCapabilitiesCannotBeReadGetsNoDrumMapping) {
    MP_MAPDRUMS(1);
    bool failing = false;
    sv::SetMidiDeviceQueries(
        FakeDevices({{"Voyetra Super Sapi FM Driver", sv::MOD_FMSYNTH}}, true, &failing));
    RunAndOk([&](sv::WindowHandle dialog) {
        sv::SelectDlgItem(dialog, sv::kDeviceListId, 1);
        failing = true;  // the device went away while the dialog was open
    });
    sv::SetMidiDeviceQueries({});
    // Position 1 still gives device 0, but its capabilities can no longer be read at OK, so no
    // drum mapping is set and the note stays on index 9.
    EXPECT_EQ(state_.port, 0);
    EXPECT_EQ(DrumChannelPlayed(), 9);
}

}  // namespace
