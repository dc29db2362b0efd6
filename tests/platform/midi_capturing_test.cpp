// The capturing and null MIDI devices that tests and the offline renderer play on, and the
// handle rules of the midiOut* operations they share with the real devices.
#include <gtest/gtest.h>

#include <thread>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"

namespace sv {
namespace {

using Kind = CapturedMidi::Kind;

class CapturingMidiTest : public ::testing::Test {
  protected:
    // Each test starts on a virtual clock, with a fresh capturing device as the only active
    // backend.
    void SetUp() override {
        VirtualClock::Install();
        capture_ = &CapturingMidiDevice::Install();
    }
    void TearDown() override {
        UseSystemMidiDevices();
        VirtualClock::UseRealClock();
    }
    // Opens with no callback, reports a failure through EXPECT_EQ, and returns whatever handle was
    // written.
    MidiOutHandle Open(uint32_t device = 0) {
        MidiOutHandle handle = nullptr;
        EXPECT_EQ(midiOutOpen(&handle, device, 0), MMSYSERR_NOERROR);
        return handle;
    }

    CapturingMidiDevice* capture_ = nullptr;
};

// Device 0 exists, -1 reaches the mapper's caps and 1 is out of range. A failed open leaves the
// handle null. Opening the mapper reaches the capturing device, which records the open and the
// close.
TEST_F(CapturingMidiTest, OneDeviceWhichIsAlsoTheMapper) {
    EXPECT_EQ(midiOutGetNumDevs(), 1);
    MidiOutCaps caps;
    EXPECT_EQ(midiOutGetDevCaps(0, &caps), MMSYSERR_NOERROR);
    EXPECT_FALSE(caps.productName.empty());
    EXPECT_EQ(midiOutGetDevCaps(-1, &caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.technology, MOD_MAPPER);
    EXPECT_EQ(midiOutGetDevCaps(1, &caps), MMSYSERR_BADDEVICEID);

    MidiOutHandle bad = nullptr;
    EXPECT_EQ(midiOutOpen(&bad, 1, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(bad, nullptr);
    MidiOutHandle mapper = Open(MIDI_MAPPER);
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(midiOutClose(mapper), MMSYSERR_NOERROR);
    EXPECT_EQ(capture_->Calls().size(), 2u);
}

// The clock moves between calls so each record shows its time. Open is at 1000, both short
// messages at 2500, and the long message, reset and close at 4000. Prepare and unprepare leave no
// record, which makes six calls.
TEST_F(CapturingMidiTest, RecordsEveryCallInOrderWithTheClockTime) {
    VirtualClock& clock = VirtualClock::Install();
    clock.AdvanceTo(1000);
    MidiOutHandle handle = Open();
    clock.AdvanceTo(2500);
    EXPECT_EQ(midiOutShortMsg(handle, 0x403C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x003C80), MMSYSERR_NOERROR);
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MidiHeader header{sysex, sizeof sysex, 0};
    EXPECT_EQ(midiOutPrepareHeader(handle, &header), MMSYSERR_NOERROR);
    clock.AdvanceTo(4000);
    EXPECT_EQ(midiOutLongMsg(handle, &header), MMSYSERR_NOERROR);
    EXPECT_NE(header.flags & MHDR_DONE, 0u);
    EXPECT_EQ(midiOutUnprepareHeader(handle, &header), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);

    const std::vector<CapturedMidi> calls = capture_->Calls();
    ASSERT_EQ(calls.size(), 6u);
    const Kind kinds[] = {Kind::Open, Kind::Short, Kind::Short,
                          Kind::Long, Kind::Reset, Kind::Close};
    const int64_t times[] = {1000, 2500, 2500, 4000, 4000, 4000};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, kinds[i]) << i;
        EXPECT_EQ(calls[i].timeMicros, times[i]) << i;
    }
    EXPECT_EQ(calls[1].message, 0x403C90u);
    EXPECT_EQ(calls[2].message, 0x003C80u);
    EXPECT_EQ(calls[3].bytes, std::vector<uint8_t>(sysex, sysex + sizeof sysex));

    // Clear empties the recorded calls.
    capture_->Clear();
    EXPECT_TRUE(capture_->Calls().empty());
}

// A failed open overwrites the preset non-null handle with null and records nothing.
TEST_F(CapturingMidiTest, FailureInjection) {
    capture_->SetFailOpen(true);
    MidiOutHandle handle = reinterpret_cast<MidiOutHandle>(1);
    EXPECT_NE(midiOutOpen(&handle, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(capture_->Calls().empty());

    capture_->SetFailOpen(false);
    // Opens succeed again, but long messages are now refused.
    capture_->SetRefuseLongMessages(true);
    handle = Open();
    const uint8_t sysex[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    MidiHeader header{sysex, sizeof sysex, 0};
    midiOutPrepareHeader(handle, &header);
    EXPECT_NE(midiOutLongMsg(handle, &header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.flags & MHDR_DONE, 0u) << "a refused message must never look sent";
    midiOutClose(handle);

    // Install() starts afresh: no injected failures left over.
    capture_ = &CapturingMidiDevice::Install();
    handle = Open();
    MidiHeader again{sysex, sizeof sysex, 0};
    midiOutPrepareHeader(handle, &again);
    EXPECT_EQ(midiOutLongMsg(handle, &again), MMSYSERR_NOERROR);
    midiOutClose(handle);
}

// An unprepared header is refused with MIDIERR_UNPREPARED, and a header without data cannot be
// prepared. Neither is recorded, which leaves only the open and close.
TEST_F(CapturingMidiTest, LongMessageNeedsAPreparedHeaderWithData) {
    MidiOutHandle handle = Open();
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MidiHeader unprepared{sysex, sizeof sysex, 0};
    EXPECT_EQ(midiOutLongMsg(handle, &unprepared), MIDIERR_UNPREPARED);
    MidiHeader empty{nullptr, 0, 0};
    EXPECT_NE(midiOutPrepareHeader(handle, &empty), MMSYSERR_NOERROR);
    midiOutClose(handle);
    EXPECT_EQ(capture_->Calls().size(), 2u);
}

// A closed handle and a null handle get MMSYSERR_INVALHANDLE for every call, and none of those
// calls is recorded.
TEST_F(CapturingMidiTest, ClosedOrUnknownHandlesAreRefused) {
    MidiOutHandle handle = Open();
    ASSERT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x403C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutShortMsg(nullptr, 0x403C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(capture_->Calls().size(), 2u);
}

// Each case reinstalls the device so it starts with no notes, then plays its messages. The count
// must not change after close or after Clear, so neither ends notes nor forgets them.
TEST_F(CapturingMidiTest, SoundingNotes) {
    struct Case {
        const char* name;
        std::vector<uint32_t> messages;  // 0 stands for midiOutReset
        int sounding;
    };
    const Case cases[] = {
        {"note-on sounds", {0x403C90}, 1},
        {"same key twice is one note", {0x403C90, 0x503C90}, 1},
        {"note-off ends it", {0x403C90, 0x403C80}, 0},
        {"velocity 0 ends it", {0x403C90, 0x003C90}, 0},
        {"other channel's note-off does not", {0x403C90, 0x403C81}, 1},
        {"all notes off on its channel", {0x403C90, 0x404091, 0x007BB0}, 1},
        {"all sound off", {0x403C90, 0x0078B0}, 0},
        {"reset ends everything", {0x403C90, 0x404091, 0x40409F, 0}, 0},
        {"other controllers do not", {0x403C90, 0x0079B0, 0x0040B0}, 1},
    };
    for (const Case& c : cases) {
        capture_ = &CapturingMidiDevice::Install();
        MidiOutHandle handle = Open();
        for (uint32_t message : c.messages) {
            if (message == 0) {
                midiOutReset(handle);
            } else {
                midiOutShortMsg(handle, message);
            }
        }
        EXPECT_EQ(capture_->SoundingNoteCount(), c.sounding) << c.name;
        midiOutClose(handle);
        EXPECT_EQ(capture_->SoundingNoteCount(), c.sounding) << c.name << " (after close)";
        capture_->Clear();
        EXPECT_EQ(capture_->SoundingNoteCount(), c.sounding) << c.name << " (after clear)";
    }
}

// Two threads send 2000 messages each on one handle. Each thread uses its own low byte, with the
// key in the second byte and 0x40 in the third.
TEST_F(CapturingMidiTest, MessagesFromTwoThreadsAreEachRecordedWhole) {
    MidiOutHandle handle = Open();
    constexpr uint32_t kCount = 2000;
    auto send = [handle](uint32_t status) {
        for (uint32_t i = 0; i < kCount; ++i) {
            // For i = 130 the key is 130 & 0x7F = 2, so the first thread sends 0x400290.
            midiOutShortMsg(handle, status | ((i & 0x7F) << 8) | (0x40u << 16));
        }
    };
    std::thread timerLike(send, 0x90);
    std::thread interfaceLike(send, 0xB3);
    timerLike.join();
    interfaceLike.join();
    midiOutClose(handle);

    uint32_t notes = 0;
    uint32_t controllers = 0;
    // Counting each low byte back to exactly 2000, and checking every third byte, shows that no
    // message was lost or mixed with another.
    for (const CapturedMidi& call : capture_->Calls()) {
        if (call.kind == Kind::Short) {
            notes += (call.message & 0xFF) == 0x90;
            controllers += (call.message & 0xFF) == 0xB3;
            EXPECT_EQ(call.message >> 16, 0x40u);
        }
    }
    EXPECT_EQ(notes, kCount);
    EXPECT_EQ(controllers, kCount);
}

// The null device alone gives one device. It accepts the mapper and marks long messages done at
// once.
TEST(NullMidiDeviceTest, AcceptsEverythingAndSetsDone) {
    InstallNullMidiDevice();
    EXPECT_EQ(midiOutGetNumDevs(), 1);
    MidiOutHandle handle = nullptr;
    ASSERT_EQ(midiOutOpen(&handle, MIDI_MAPPER, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(handle, 0x403C90), MMSYSERR_NOERROR);
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MidiHeader header{sysex, sizeof sysex, 0};
    midiOutPrepareHeader(handle, &header);
    EXPECT_EQ(midiOutLongMsg(handle, &header), MMSYSERR_NOERROR);
    EXPECT_NE(header.flags & MHDR_DONE, 0u);
    EXPECT_EQ(midiOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(handle), MMSYSERR_NOERROR);
    // This test has no fixture, so it puts the system backends back itself.
    UseSystemMidiDevices();
}

}  // namespace
}  // namespace sv
