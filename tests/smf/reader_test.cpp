// The Standard MIDI File reader on byte fixtures: what each byte sequence reports, in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "smf/MessageBuffer.h"
#include "smf/MidiFileReader.h"
#include "tests/smf/SmfBytes.h"

namespace sv {
namespace {

using test::Append;
using test::Bytes;
using test::ByteSource;
using test::Chunk;
using test::Concat;
using test::EndOfTrack;
using test::Header;
using test::Meta;
using test::Track;
using test::Vlq;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every handler call as one line of text, with the track time where it matters.
std::vector<std::string> calls;

// The format attribute lets the compiler check each Log call's arguments against its printf-style
// format string.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Each call becomes one entry in `calls`; vsnprintf cuts any line longer than 255 characters, so
// handlers that report large payloads must log a summary instead.
void Log(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls.emplace_back(line);
}

// Writes `length` bytes as upper-case two-digit hex separated by single spaces, e.g. {0x43, 0x7B}
// gives "43 7B"; a length of 0 or less gives an empty string. Four chars hold a space, two digits
// and the terminator.
std::string Hex(int16_t length, const uint8_t* data) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", data[i]);
        out += byte;
    }
    return out;
}

// Points every reader callback at a logger. Only the note, track-finish, end-of-track and tempo
// lines carry the accumulated track time, so the expectations below check timing through those
// lines.
void InstallLoggingHandlers() {
    Mf_getc = ByteSource::Getc;
    Mf_onerror = [](const char* m) { Log("error %s", m); };
    Mf_onheader = [](int16_t f, int16_t t, int16_t d) { Log("header %d %d %d", f, t, d); };
    Mf_ontrackbegin = [] { Log("trackbegin"); };
    Mf_ontrackfinish = [] { Log("trackfinish @%d", Mf_tracktime); };
    Mf_onnoteoff = [](int16_t c, int16_t k, int16_t v) {
        Log("noteoff %d %d %d @%d", c, k, v, Mf_tracktime);
    };
    Mf_onnoteon = [](int16_t c, int16_t k, int16_t v) {
        Log("noteon %d %d %d @%d", c, k, v, Mf_tracktime);
    };
    Mf_onkeypressure = [](int16_t c, int16_t k, int16_t p) {
        Log("keypressure %d %d %d", c, k, p);
    };
    Mf_oncontroller = [](int16_t c, int16_t n, int16_t v) { Log("controller %d %d %d", c, n, v); };
    Mf_onprogramchange = [](int16_t c, int16_t p) { Log("program %d %d", c, p); };
    Mf_onchannelpressure = [](int16_t c, int16_t p) { Log("chanpressure %d %d", c, p); };
    Mf_onpitchwheel = [](int16_t c, int16_t a, int16_t b) { Log("pitchwheel %d %d %d", c, a, b); };
    Mf_onsysexmessage = [](int16_t n, const uint8_t* d) {
        Log("sysex %d [%s]", n, Hex(n, d).c_str());
    };
    Mf_onescape = [](int16_t n, const uint8_t* d) { Log("escape %d [%s]", n, Hex(n, d).c_str()); };
    Mf_onsequencenumber = [](uint16_t n) { Log("seqnum %u", n); };
    Mf_ontextevent = [](int16_t t, int16_t n, const uint8_t* d) {
        Log("text %d %d [%s]", t, n, Hex(n, d).c_str());
    };
    Mf_onendoftrack = [] { Log("endoftrack @%d", Mf_tracktime); };
    Mf_ontempochange = [](uint32_t t) { Log("tempo %u @%d", t, Mf_tracktime); };
    Mf_onsmpteoffset = [](int16_t a, int16_t b, int16_t c, int16_t d, int16_t e) {
        Log("smpte %d %d %d %d %d", a, b, c, d, e);
    };
    Mf_ontimesignature = [](int16_t a, int16_t b, int16_t c, int16_t d) {
        Log("timesig %d %d %d %d", a, b, c, d);
    };
    Mf_onkeysignature = [](int16_t s, int16_t m) { Log("keysig %d %d", s, m); };
    Mf_onsequencerdata = [](int16_t t, int16_t n, const uint8_t* d) {
        Log("seqdata %d %d [%s]", t, n, Hex(n, d).c_str());
    };
    Mf_onothermeta = [](int16_t t, int16_t n, const uint8_t* d) {
        Log("othermeta %d %d [%s]", t, n, Hex(n, d).c_str());
    };
}

// Reinstalls every handler before each read, which undoes any handler a previous test replaced,
// and resets the byte source so each read starts at byte 0 with no calls after the end counted.
std::vector<std::string> Read(const Bytes& bytes) {
    calls.clear();
    InstallLoggingHandlers();
    ByteSource::Set(bytes);
    mfread();
    return calls;
}

// A format-0 file holding one track with the given events (no end-of-track added).
Bytes OneTrackFile(const Bytes& events) {
    // Every expectation built on this helper therefore begins with "header 0 1 480".
    return Concat({Header(0, 1, 480), Track(events)});
}

// Input that ends before any byte gives no call at all, not even an error.
TEST(MidiFileReader, EmptyInputReportsNothing) {
    EXPECT_THAT(Read({}), IsEmpty());
}

// Handlers are installed first and Mf_getc cleared afterwards, so the single error line shows the
// reader refuses to start without a byte source.
TEST(MidiFileReader, WithoutGetcReportsAndReadsNothing) {
    calls.clear();
    InstallLoggingHandlers();
    Mf_getc = nullptr;
    mfread();
    EXPECT_THAT(calls, ElementsAre("error mfread() called without setting Mf_getc"));
}

// Time trace: deltas 0+16+0+0+0+0+5+0+0 = 21, the "@21" on trackfinish.
TEST(MidiFileReader, ChannelMessagesWithRunningStatus) {
    // The channel comes from the status byte's low nibble: 0x83 is channel 3 and 0xEF is channel
    // 15.
    const Bytes events = {
        0x00, 0x90, 60,   100,   // note-on
        0x10, 62,   0,           // running status: note-on velocity 0
        0x00, 0x83, 60,   64,    // note-off channel 3
        0x00, 0xA1, 61,   5,     // key pressure
        0x00, 0xB2, 7,    99,    // controller
        0x00, 0xC4, 12,          // program change: one data byte
        0x05, 13,                // running status program change
        0x00, 0xD5, 77,          // channel pressure
        0x00, 0xEF, 0x00, 0x40,  // pitch wheel: bytes not combined
    };
    // A note-on with velocity 0 is reported as a note-on, not turned into a note-off. The pitch
    // wheel's two bytes are reported separately (0 and 0x40 = 64).
    EXPECT_THAT(Read(OneTrackFile(events)),
                ElementsAre("header 0 1 480", "trackbegin", "noteon 0 60 100 @0",
                            "noteon 0 62 0 @16", "noteoff 3 60 64 @16", "keypressure 1 61 5",
                            "controller 2 7 99", "program 4 12", "program 4 13",
                            "chanpressure 5 77", "pitchwheel 15 0 64", "trackfinish @21"));
}

// First track: delta 0x200000 = 2097152. Second track restarts at 0: 7, then 7 + 0x0FFFFFFF =
// 268435462, which shows deltas up to four bytes long. The second track has no end-of-track meta,
// so only trackfinish closes it.
TEST(MidiFileReader, DeltaTimesAccumulatePerTrackAndEveryTrackStartsAtZero) {
    const Bytes file =
        Concat({Header(1, 2, 96), Track(Concat({Vlq(0x200000), {0x90, 1, 1}, EndOfTrack()})),
                Track(Concat({Vlq(7), {0x91, 2, 2}, Vlq(0x0FFFFFFF), {0x81, 2, 0}}))});
    EXPECT_THAT(Read(file), ElementsAre("header 1 2 96", "trackbegin", "noteon 0 1 1 @2097152",
                                        "endoftrack @2097152", "trackfinish @2097152", "trackbegin",
                                        "noteon 1 2 2 @7", "noteoff 1 2 0 @268435462",
                                        "trackfinish @268435462"));
}

TEST(MidiFileReader, LongerHeaderChunkIsSkipped) {
    // The header declares 8 bytes. Division 0x01E0 is 480, and the two extra bytes 0xAB 0xCD must
    // be skipped so the track tag lines up.
    const Bytes header = Chunk("MThd", {0, 1, 0, 1, 0x01, 0xE0, 0xAB, 0xCD});
    EXPECT_THAT(Read(Concat({header, Track({0, 0x90, 60, 1})})),
                ElementsAre("header 1 1 480", "trackbegin", "noteon 0 60 1 @0", "trackfinish @0"));
}

// Metas 0x01 to 0x0F go to the text handler. 0x10 and 0x20 fall through to othermeta.
TEST(MidiFileReader, MetaEventsGoToTheirHandlers) {
    const Bytes events = Concat({
        Meta(0x00, {0x12, 0x34}),
        Meta(0x01, {'a'}),
        Meta(0x03, {'P', 'i', 'a', 'n', 'o'}),
        Meta(0x0F, {}),
        Meta(0x51, {0x07, 0xA1, 0x20}, 3),
        Meta(0x54, {0x60, 0x3B, 0xFF, 0x80, 0x01}),
        Meta(0x58, {6, 3, 24, 8}),
        Meta(0x59, {0xFD, 1}),  // three flats, minor
        Meta(0x7F, {0x43, 0x7B}),
        Meta(0x20, {0x05}),  // channel prefix: no handler of its own
        Meta(0x10, {}),      // just past the text types
        EndOfTrack(),
    });
    // Worked values: 0x1234 = 4660, 0x07A120 = 500000 at delta 3. SMPTE and key-signature bytes
    // arrive as signed: 0xFF is -1, 0x80 is -128, 0xFD is -3.
    EXPECT_THAT(Read(OneTrackFile(events)),
                ElementsAre("header 0 1 480", "trackbegin", "seqnum 4660", "text 1 1 [61]",
                            "text 3 5 [50 69 61 6E 6F]", "text 15 0 []", "tempo 500000 @3",
                            "smpte 96 59 -1 -128 1", "timesig 6 3 24 8", "keysig -3 1",
                            "seqdata 127 2 [43 7B]", "othermeta 32 1 [05]", "othermeta 16 0 []",
                            "endoftrack @3", "trackfinish @3"));
}

// The first sysex declares 5 bytes but is reported as 6, with F0 put in front. The second declares
// 2 and is reported as 3. Escapes are reported exactly as declared, with no byte added.
TEST(MidiFileReader, SysexAndEscapeEvents) {
    const Bytes events = {0x00, 0xF0, 0x05, 0x43, 0x10, 0x4C, 0x00, 0xF7,  // ends with F7
                          0x00, 0xF0, 0x02, 0x7E, 0x7F,                    // without F7
                          0x00, 0xF7, 0x03, 0x01, 0x02, 0xF7,              // escape
                          0x00, 0xF7, 0x00};                               // empty escape
    EXPECT_THAT(
        Read(OneTrackFile(events)),
        ElementsAre("header 0 1 480", "trackbegin", "sysex 6 [F0 43 10 4C 00 F7]",
                    "sysex 3 [F0 7E 7F]", "escape 3 [01 02 F7]", "escape 0 []", "trackfinish @0"));
}

// Fixed-size metas read their fields from the message only: a short message has zeros where
// its bytes are missing, even when the buffer still holds an earlier, longer message.
TEST(MidiFileReader, ShortMetaEventsReadMissingBytesAsZero) {
    // 200 bytes of 0x7E first fill the shared message buffer, so any field read past a later
    // message's end would show 0x7E instead of zero.
    const Bytes stale(200, 0x7E);
    const Bytes events =
        Concat({Meta(0x01, stale), Meta(0x51, {}), Meta(0x51, {0x07}), Meta(0x58, {4, 2}),
                Meta(0x59, {}), Meta(0x54, {1}), Meta(0x00, {0x01})});
    std::vector<std::string> log = Read(OneTrackFile(events));
    // Drops the first three entries so the check starts at the first short meta.
    log.erase(log.begin(), log.begin() + 3);  // header, trackbegin and the long text
    EXPECT_THAT(log, ElementsAre("tempo 0 @0", "tempo 458752 @0", "timesig 4 2 0 0", "keysig 0 0",
                                 "smpte 1 0 0 0 0", "seqnum 256", "trackfinish @0"));
}

// Each case ends the read at the error: nothing after it is reported, even a valid note-on later
// in the input.
TEST(MidiFileReader, ErrorsThatEndTheRead) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> expected;
    };
    // A meta or sysex leaves no channel status to reuse, so a data byte after one is an error.
    // Error bytes are printed in lower-case hex.
    const std::vector<Case> cases = {
        {"data byte after a meta event",
         OneTrackFile(Concat({Meta(0x01, {'x'}), {0x00, 0x40, 0x00, 0x00, 0x90, 1, 1}})),
         {"header 0 1 480", "trackbegin", "text 1 1 [78]", "error unexpected byte: 0x40"}},
        {"data byte after a sysex event",
         OneTrackFile({0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x10}),
         {"header 0 1 480", "trackbegin", "sysex 2 [F0 F7]", "error unexpected byte: 0x3c"}},
        {"running status opening a track",
         OneTrackFile({0x00, 0x3C, 0x40, 0x00, 0x90, 1, 1}),
         {"header 0 1 480", "trackbegin", "error unexpected running status"}},
        {"system common byte",
         OneTrackFile({0x00, 0x90, 1, 1, 0x00, 0xF1, 0x00}),
         {"header 0 1 480", "trackbegin", "noteon 0 1 1 @0", "error unexpected byte: 0xf1"}},
        {"unknown chunk after the tracks",
         Concat({Header(0, 1, 480), Track({0x00, 0x90, 1, 1}), Chunk("Junk", {1, 2})}),
         {"header 0 1 480", "trackbegin", "noteon 0 1 1 @0", "trackfinish @0",
          "error expecting MTrk"}},
        {"no header: the tracks are still tried",
         Concat({{'Z'}, Track({0x00, 0x90, 1, 1}), {'M', 'T', 'h'}}),
         {"error expecting MThd", "trackbegin", "noteon 0 1 1 @0", "trackfinish @0",
          "error expecting MTrk"}},
        {"text file",
         Bytes{'H', 'e', 'l', 'l', 'o', ' ', 'M', 'I', 'D', 'I'},
         {"error expecting MThd", "error expecting MTrk"}},
    };
    // The trace names the failing case, since all cases share one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.file), c.expected);
    }
}

// Input may end cleanly after the last chunk or partway through a four-byte tag. Even "MTh" alone,
// with no header, produces no error line.
TEST(MidiFileReader, EndOfInputAtAChunkBoundaryOrInsideATagIsQuiet) {
    const Bytes complete = Concat({Header(0, 1, 480), Track({0x00, 0x90, 1, 1})});
    const std::vector<std::string> expected = {"header 0 1 480", "trackbegin", "noteon 0 1 1 @0",
                                               "trackfinish @0"};
    EXPECT_EQ(Read(complete), expected);
    EXPECT_EQ(Read(Concat({complete, {'M', 'T'}})), expected);
    EXPECT_THAT(Read({'M', 'T', 'h'}), IsEmpty());
}

// Every place where the input can end inside a chunk: one "premature EOF", then nothing, and
// the reader does not go on asking for bytes.
TEST(MidiFileReader, PrematureEndOfInputEndsTheRead) {
    const Bytes fullHeader = Header(0, 1, 480);
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> expected;
    };
    // Declares a 20-byte track but supplies fewer bytes, so the input ends inside the chunk body.
    auto truncatedTrack = [&](const Bytes& events, uint32_t declared) {
        return Concat({fullHeader, {'M', 'T', 'r', 'k'}, test::BigEndian32(declared), events});
    };
    const std::vector<std::string> opened = {"header 0 1 480", "trackbegin"};
    // Puts the header and trackbegin lines in front of the lines a case expects after them.
    auto after = [&](std::vector<std::string> more) {
        std::vector<std::string> all = opened;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The 0x80000000 header length must still end in a premature EOF, so the length is handled as
    // an unsigned 32-bit count. The last case's length 0x87 0xFF 0xFF 0x7F decodes to 7<<21 |
    // 0x1FFFFF = 16777215.
    const std::vector<Case> cases = {
        {"inside the header fields",
         {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1},
         {"error premature EOF"}},
        {"inside an oversized header",
         {'M', 'T', 'h', 'd', 0, 0, 0, 100, 0, 0, 0, 1, 0, 96, 1, 2},
         {"header 0 1 96", "error premature EOF"}},
        {"a header length beyond 2^31, counted in 32 bits",
         {'M', 'T', 'h', 'd', 0x80, 0, 0, 0, 0, 0, 0, 1, 0, 96, 1, 2},
         {"header 0 1 96", "error premature EOF"}},
        {"inside the track length",
         Concat({fullHeader, {'M', 'T', 'r', 'k', 0, 0}}),
         {"header 0 1 480", "error premature EOF"}},
        {"inside a delta time", truncatedTrack({0x00, 0x90, 1, 1, 0x81}, 20),
         after({"noteon 0 1 1 @0", "error premature EOF"})},
        {"inside a channel message", truncatedTrack({0x00, 0x90, 1}, 20),
         after({"error premature EOF"})},
        {"inside a meta length", truncatedTrack({0x00, 0xFF, 0x01, 0x85}, 20),
         after({"error premature EOF"})},
        {"inside meta data", truncatedTrack({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}, 20),
         after({"error premature EOF"})},
        {"inside sysex data", truncatedTrack({0x00, 0xF0, 0x05, 0x43}, 20),
         after({"error premature EOF"})},
        {"inside escape data", truncatedTrack({0x00, 0xF7, 0x05, 0x43}, 20),
         after({"error premature EOF"})},
        {"a meta longer than the file",
         truncatedTrack({0x00, 0xFF, 0x01, 0x87, 0xFF, 0xFF, 0x7F}, 20),
         after({"error premature EOF"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.file), c.expected);
        // At most one -1 is fetched: the reader stops at the first end of input instead of
        // retrying.
        EXPECT_LE(ByteSource::CallsAfterEnd(), 1);
    }
}

TEST(MidiFileReader, SecondTrackCutShortKeepsTheFirstTrackReported) {
    Bytes file = Concat({Header(1, 2, 96), Track(Concat({{0x00, 0x90, 60, 9}, EndOfTrack()})),
                         Track(Concat({{0x00, 0x91, 61, 9, 0x83, 0x80}}))});
    // Removing the trailing 0x80 leaves 0x83, a delta byte that promises another byte, so the
    // input ends inside the delta time.
    file.pop_back();  // the last delta time now ends on a byte with bit 7 set
    EXPECT_THAT(Read(file), ElementsAre("header 1 2 96", "trackbegin", "noteon 0 60 9 @0",
                                        "endoftrack @0", "trackfinish @0", "trackbegin",
                                        "noteon 1 61 9 @0", "error premature EOF"));
}

// The buffer checked here is the one the reader fills. The ASSERT ends the test before the failing
// allocator is installed if no growth is possible.
TEST(MidiFileReader, FailingBufferGrowthEndsTheRead) {
    // One byte more than the buffer holds now, so it must grow.
    const int16_t capacity = MfMessageBuffer().Capacity();
    ASSERT_LT(capacity, MessageBuffer::kMaxLength);
    // The capacity + 1 bytes force exactly one growth. Because the allocator returns null, the
    // read stops and the following note-on is never reported.
    const Bytes text(capacity + 1, 'a');
    MfMessageBuffer().SetAllocator([](std::size_t) -> void* { return nullptr; });
    const std::vector<std::string> log =
        Read(OneTrackFile(Concat({Meta(0x01, text), {0x00, 0x90, 1, 1}})));
    // The allocator is cleared before the checks run, so the null-returning one does not stay
    // installed for later tests.
    MfMessageBuffer().SetAllocator(nullptr);
    EXPECT_THAT(log, ElementsAre("header 0 1 480", "trackbegin", "error malloc error!"));
}

// A message whose length does not fit 16 bits is read whole, so the events after it stay in
// step, and reported cut to the largest length the buffer can say.
TEST(MidiFileReader, OverlongMessagesAreCutAndTheTrackStaysInStep) {
    // 70000 and 40000 both exceed what a 16-bit length holds. Both metas sit at delta 0, so the
    // note-on after delta 5 is at @5 only if every byte of both messages was consumed.
    const int64_t longLength = 70000;
    Bytes events = Concat({{0x00, 0xFF, 0x01}, Vlq(longLength)});
    events.resize(events.size() + longLength, 'x');
    Append(events, {0x00, 0xF0});
    Append(events, Vlq(40000));
    events.resize(events.size() + 40000, 0x11);
    Append(events, {0x05, 0x90, 60, 1});
    calls.clear();
    InstallLoggingHandlers();
    // These handlers log only lengths and end bytes, because a 32767-byte hex dump would be cut at
    // Log's 256 characters.
    Mf_ontextevent = [](int16_t, int16_t n, const uint8_t*) { Log("text %d", n); };
    Mf_onsysexmessage = [](int16_t n, const uint8_t* d) {
        Log("sysex %d %02X %02X", n, d[0], d[n - 1]);
    };
    ByteSource::Set(OneTrackFile(events));
    mfread();
    // "F0 11" shows that the cut keeps the start of the message (the F0 the reader adds) and drops
    // its tail.
    EXPECT_THAT(calls, ElementsAre("header 0 1 480", "trackbegin", "text 32767",
                                   "sysex 32767 F0 11", "noteon 0 60 1 @5", "trackfinish @5"));
    // After the overlong messages, the shared buffer stays at its maximum capacity.
    EXPECT_EQ(MfMessageBuffer().Capacity(), MessageBuffer::kMaxLength);
}

// A length whose quantity is negative as a signed 32-bit number stores nothing.
TEST(MidiFileReader, NegativeMessageLengthStoresNothing) {
    // The length 0x88 0x80 0x80 0x80 0x00 decodes to 8<<28 = 0x80000000, which is negative as
    // int32. The text is reported empty, and the note-on after it is still read in step.
    const Bytes events = {0x00, 0xFF, 0x01, 0x88, 0x80, 0x80, 0x80, 0x00, 0x00, 0x90, 1, 1};
    EXPECT_THAT(Read(OneTrackFile(events)),
                ElementsAre("header 0 1 480", "trackbegin", "text 1 0 []", "noteon 0 1 1 @0",
                            "trackfinish @0"));
}

// The reader leaves every installed handler in place after the read.
TEST(MidiFileReader, HandlersStaySetAfterTheRead) {
    Read(OneTrackFile({0x00, 0x90, 1, 1}));
    EXPECT_NE(Mf_onnoteon, nullptr);
    EXPECT_NE(Mf_getc, nullptr);
    EXPECT_NE(Mf_onerror, nullptr);
}

// The fresh buffer's Data() is readable at index 0 and reads as 0. The first step holds 128 bytes,
// so the 129th append grows the capacity to 256.
TEST(MessageBuffer, GrowsInSteps128KeepsItsCapacityAndStopsAt16Bits) {
    MessageBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 0);
    EXPECT_EQ(buffer.Data()[0], 0);  // readable before any growth
    for (int i = 0; i < 129; ++i) {
        ASSERT_EQ(buffer.Append(static_cast<uint8_t>(i)), MessageBuffer::AppendResult::Stored);
    }
    EXPECT_EQ(buffer.Capacity(), 256);
    EXPECT_EQ(buffer.ByteAt(128), 128);
    // Reading one past the stored length gives 0, not stale data.
    EXPECT_EQ(buffer.ByteAt(129), 0);
    // Clear resets the length but keeps the allocation.
    buffer.Clear();
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.Capacity(), 256);
    for (int i = 0; i < MessageBuffer::kMaxLength; ++i) {
        ASSERT_EQ(buffer.Append(1), MessageBuffer::AppendResult::Stored);
    }
    // Growth stops at kMaxLength instead of rounding up to the next step of 128.
    EXPECT_EQ(buffer.Capacity(), MessageBuffer::kMaxLength);
    // A full buffer reports Dropped and its length stays unchanged.
    EXPECT_EQ(buffer.Append(1), MessageBuffer::AppendResult::Dropped);
    EXPECT_EQ(buffer.Length(), MessageBuffer::kMaxLength);
}

// Worked values: 480 ticks at 480 per quarter and 500000 µs per quarter give 0.5 s. 100000 ticks
// give 100000 / 480 × 0.5 = 104.1666… s.
TEST(Mfseconds, TicksPerQuarterNoteAndTimeCode) {
    EXPECT_DOUBLE_EQ(mfseconds(480, 480, 500000), 0.5);
    EXPECT_DOUBLE_EQ(mfseconds(100000, 480, 500000), 104.16666666666667);
    // The extreme case needs the tick × tempo product to avoid 32-bit overflow.
    EXPECT_DOUBLE_EQ(mfseconds(0xFFFFFFFFu, 1, 0xFFFFFFFFu), 4294967295.0 * 4294967295.0 / 1e6);
    // 0xE7 is -25 as a signed byte: 25 frames per second with 40 ticks each, so 50 / (25 × 40) =
    // 0.05 s. The tempo is ignored under timecode.
    const auto minus25Fps40Ticks = static_cast<int16_t>((0xE7 << 8) | 40);  // upper byte -25
    EXPECT_DOUBLE_EQ(mfseconds(50, minus25Fps40Ticks, 123), 0.05);
    // 0xE2 is -30 and 0x78 is 120: 3600 / (30 × 120) = 1.0 s.
    const auto minus30Fps120Ticks = static_cast<int16_t>(0xE278);
    EXPECT_DOUBLE_EQ(mfseconds(3600, minus30Fps120Ticks, 0), 1.0);
}

// A division of 0, or a timecode division with 0 ticks per frame, gives 0 seconds rather than
// dividing by zero.
TEST(Mfseconds, DivisionsWithoutAClockGiveZero) {
    EXPECT_EQ(mfseconds(480, 0, 500000), 0.0);
    EXPECT_EQ(mfseconds(480, static_cast<int16_t>(0xE700), 500000), 0.0);
}

}  // namespace
}  // namespace sv
