/*
 * Parses a Standard MIDI File byte by byte through the caller-set Mf_getc and reports what it
 * finds through the Mf_on* function pointers, each skipped when null. mfread reads the MThd
 * header, then MTrk chunks until CheckTag fails or an error ends the read. ReadTrack loops over
 * ReadEvent, which dispatches channel messages or collects meta, system-exclusive and escape data
 * into the shared MessageBuffer before calling back. Mf_chunkleft and Mf_tracktime are updated as
 * bytes are counted, and readEnded, cleared at the start of each mfread, stops every loop after a
 * fatal error.
 */
#include "smf/MidiFileReader.h"

#include <cstdio>

#include "smf/MessageBuffer.h"

namespace sv {

// The caller must set this before mfread; the reader treats a return of -1 as the end of input.
int (*Mf_getc)() = nullptr;
void (*Mf_onerror)(const char*) = nullptr;
void (*Mf_onheader)(int16_t, int16_t, int16_t) = nullptr;
void (*Mf_ontrackbegin)() = nullptr;
void (*Mf_ontrackfinish)() = nullptr;
void (*Mf_onnoteoff)(int16_t, int16_t, int16_t) = nullptr;
void (*Mf_onnoteon)(int16_t, int16_t, int16_t) = nullptr;
void (*Mf_onkeypressure)(int16_t, int16_t, int16_t) = nullptr;
void (*Mf_oncontroller)(int16_t, int16_t, int16_t) = nullptr;
void (*Mf_onprogramchange)(int16_t, int16_t) = nullptr;
void (*Mf_onchannelpressure)(int16_t, int16_t) = nullptr;
void (*Mf_onpitchwheel)(int16_t, int16_t, int16_t) = nullptr;
void (*Mf_onsysexmessage)(int16_t, const uint8_t*) = nullptr;
void (*Mf_onescape)(int16_t, const uint8_t*) = nullptr;
void (*Mf_onsequencenumber)(uint16_t) = nullptr;
void (*Mf_ontextevent)(int16_t, int16_t, const uint8_t*) = nullptr;
void (*Mf_onendoftrack)() = nullptr;
void (*Mf_ontempochange)(uint32_t) = nullptr;
void (*Mf_onsmpteoffset)(int16_t, int16_t, int16_t, int16_t, int16_t) = nullptr;
void (*Mf_ontimesignature)(int16_t, int16_t, int16_t, int16_t) = nullptr;
void (*Mf_onkeysignature)(int16_t, int16_t) = nullptr;
void (*Mf_onsequencerdata)(int16_t, int16_t, const uint8_t*) = nullptr;
void (*Mf_onothermeta)(int16_t, int16_t, const uint8_t*) = nullptr;

// The absolute tick time of the current event within its track. It is reset to 0 at each MTrk and
// advanced by each delta time, wrapping as unsigned 32-bit.
int32_t Mf_tracktime = 0;
// The bytes left in the current chunk, decremented by every CountingFetch; the chunk loops stop
// when it reaches 0 or below.
int32_t Mf_chunkleft = 0;

namespace {

constexpr int kEndOfInput = -1;

// Set by every error that ends the read; each loop below stops as soon as it is set, so a
// fetch that returned -1 is never taken for a byte.
bool readEnded = false;

// Data bytes that follow a channel status, by its high nibble.
constexpr int kDataByteCount[16] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0};

void ReportError(const char* message) {
    if (Mf_onerror != nullptr) {
        Mf_onerror(message);
    }
}

void EndWithError(const char* message) {
    ReportError(message);
    readEnded = true;
}

// Used only for chunk tags: the tag bytes are not part of any chunk's count.
int PlainFetch() {
    return Mf_getc();
}

// Each byte of a chunk's body goes through here so that Mf_chunkleft tracks the bytes left. At end
// of input it reports premature EOF and leaves the count unchanged.
int CountingFetch() {
    const int c = Mf_getc();
    if (c == kEndOfInput) {
        EndWithError("premature EOF");
        return kEndOfInput;
    }
    // A chunk length above 2^31 starts negative; the count wraps as 32-bit arithmetic does.
    Mf_chunkleft = static_cast<int32_t>(static_cast<uint32_t>(Mf_chunkleft) - 1u);
    return c;
}

// Signed 32-bit result; 32-bit wrap-around on overlong quantities, as the format allows any
// number of bytes.
int32_t ReadVariableLength() {
    // Example: bytes 0x81 0x00 give 1, then (1 << 7) + 0 = 128; a single byte under 0x80 is
    // returned as it is.
    int c = CountingFetch();
    if (readEnded) {
        return 0;
    }
    uint32_t value = static_cast<uint32_t>(c);
    if ((c & 0x80) != 0) {
        value &= 0x7F;
        do {
            c = CountingFetch();
            if (readEnded) {
                return 0;
            }
            value = (value << 7) + static_cast<uint32_t>(c & 0x7F);
        } while ((c & 0x80) != 0);
    }
    return static_cast<int32_t>(value);
}

// Shifts in `bytes` bytes, most significant first; for example, 00 00 01 E0 gives 480. After an
// error the loop stops, and callers check readEnded before using the value.
uint32_t ReadBigEndian(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes && !readEnded; ++i) {
        value = (value << 8) | static_cast<uint32_t>(CountingFetch() & 0xFF);
    }
    return value;
}

enum class TagResult { Matched, Failed, EndedEarly };

// Reads four uncounted bytes. End of input before any mismatch gives EndedEarly with no report,
// which is how a file with no further MTrk ends quietly.
TagResult CheckTag(const char* tag) {
    for (int i = 0; i < 4; ++i) {
        const int c = PlainFetch();
        if (c == kEndOfInput) {
            return TagResult::EndedEarly;
        }
        if (c != static_cast<unsigned char>(tag[i])) {
            char message[32];
            std::snprintf(message, sizeof message, "expecting %s", tag);
            ReportError(message);
            return TagResult::Failed;
        }
    }
    return TagResult::Matched;
}

// A Dropped byte past 32767 is ignored silently; only a failed growth ends the read.
void AppendToMessage(int c) {
    if (MfMessageBuffer().Append(static_cast<uint8_t>(c)) ==
        MessageBuffer::AppendResult::OutOfMemory) {
        EndWithError("malloc error!");
    }
}

// Appends fetched bytes until `length` more bytes of the chunk have been consumed. The target
// is computed in 64 bits: the length comes from the file and may be anything.
void CollectMessageBytes(int32_t length) {
    // Example: with 100 bytes left and length 5, the target is 95 and five bytes are fetched. A
    // negative length puts the target above the count, so none are fetched.
    const int64_t target = static_cast<int64_t>(Mf_chunkleft) - length;
    while (!readEnded && Mf_chunkleft > target) {
        const int c = CountingFetch();
        if (!readEnded) {
            AppendToMessage(c);
        }
    }
}

// Meta fields that hold signed values come out negative for bytes 0x80 and above; for example, a
// key signature byte 0xFD gives -3.
int16_t SignedByte(int index) {
    return static_cast<int8_t>(MfMessageBuffer().ByteAt(index));
}

// Fixed-layout metas read their fields with ByteAt, so a short message yields 0 for each missing
// byte. Variable-length ones pass the buffer's length and data, which the next message overwrites.
void DispatchMeta(int type) {
    const MessageBuffer& message = MfMessageBuffer();
    const int16_t length = message.Length();
    const uint8_t* data = message.Data();
    const auto type16 = static_cast<int16_t>(type);
    switch (type) {
        case 0x00:
            if (Mf_onsequencenumber != nullptr) {
                Mf_onsequencenumber(
                    static_cast<uint16_t>((message.ByteAt(0) << 8) | message.ByteAt(1)));
            }
            return;
        case 0x2F:
            if (Mf_onendoftrack != nullptr) {
                Mf_onendoftrack();
            }
            return;
        case 0x51:
            if (Mf_ontempochange != nullptr) {
                // The tempo is three big-endian bytes of microseconds per quarter note; for
                // example, 07 A1 20 gives 500000.
                Mf_ontempochange((static_cast<uint32_t>(message.ByteAt(0)) << 16) |
                                 (static_cast<uint32_t>(message.ByteAt(1)) << 8) |
                                 message.ByteAt(2));
            }
            return;
        case 0x54:
            if (Mf_onsmpteoffset != nullptr) {
                Mf_onsmpteoffset(SignedByte(0), SignedByte(1), SignedByte(2), SignedByte(3),
                                 SignedByte(4));
            }
            return;
        case 0x58:
            if (Mf_ontimesignature != nullptr) {
                Mf_ontimesignature(SignedByte(0), SignedByte(1), SignedByte(2), SignedByte(3));
            }
            return;
        case 0x59:
            if (Mf_onkeysignature != nullptr) {
                Mf_onkeysignature(SignedByte(0), SignedByte(1));
            }
            return;
        case 0x7F:
            if (Mf_onsequencerdata != nullptr) {
                Mf_onsequencerdata(type16, length, data);
            }
            return;
        default:
            // Types 0x01 to 0x0F are text events; every other unlisted type goes to
            // Mf_onothermeta.
            if (type >= 0x01 && type <= 0x0F) {
                if (Mf_ontextevent != nullptr) {
                    Mf_ontextevent(type16, length, data);
                }
            } else if (Mf_onothermeta != nullptr) {
                Mf_onothermeta(type16, length, data);
            }
            return;
    }
}

void ReadMetaEvent() {
    const int type = CountingFetch();
    if (readEnded) {
        return;
    }
    const int32_t length = ReadVariableLength();
    if (readEnded) {
        return;
    }
    MfMessageBuffer().Clear();
    CollectMessageBytes(length);
    if (!readEnded) {
        DispatchMeta(type);
    }
}

void ReadSysexEvent() {
    const int32_t length = ReadVariableLength();
    if (readEnded) {
        return;
    }
    MfMessageBuffer().Clear();
    // The 0xF0 status goes first so the callback receives a complete message, and the length it is
    // given counts that byte.
    AppendToMessage(0xF0);
    CollectMessageBytes(length);
    if (!readEnded && Mf_onsysexmessage != nullptr) {
        Mf_onsysexmessage(MfMessageBuffer().Length(), MfMessageBuffer().Data());
    }
}

void ReadEscapeEvent() {
    const int32_t length = ReadVariableLength();
    if (readEnded) {
        return;
    }
    MfMessageBuffer().Clear();
    CollectMessageBytes(length);
    if (!readEnded && Mf_onescape != nullptr) {
        Mf_onescape(MfMessageBuffer().Length(), MfMessageBuffer().Data());
    }
}

// The low nibble is the channel. Program change and channel pressure pass only the first data
// byte.
void DispatchChannelMessage(int status, int16_t first, int16_t second) {
    const auto channel = static_cast<int16_t>(status & 0x0F);
    switch (status & 0xF0) {
        case 0x80:
            if (Mf_onnoteoff != nullptr) {
                Mf_onnoteoff(channel, first, second);
            }
            break;
        case 0x90:
            if (Mf_onnoteon != nullptr) {
                Mf_onnoteon(channel, first, second);
            }
            break;
        case 0xA0:
            if (Mf_onkeypressure != nullptr) {
                Mf_onkeypressure(channel, first, second);
            }
            break;
        case 0xB0:
            if (Mf_oncontroller != nullptr) {
                Mf_oncontroller(channel, first, second);
            }
            break;
        case 0xC0:
            if (Mf_onprogramchange != nullptr) {
                Mf_onprogramchange(channel, first);
            }
            break;
        case 0xD0:
            if (Mf_onchannelpressure != nullptr) {
                Mf_onchannelpressure(channel, first);
            }
            break;
        case 0xE0:
            if (Mf_onpitchwheel != nullptr) {
                Mf_onpitchwheel(channel, first, second);
            }
            break;
        default:
            break;
    }
}

// One event of a track: delta time, then a channel message, meta, system-exclusive or escape
// event. `runningStatus` is 0 while the track has none.
void ReadEvent(int& runningStatus) {
    Mf_tracktime = static_cast<int32_t>(static_cast<uint32_t>(Mf_tracktime) +
                                        static_cast<uint32_t>(ReadVariableLength()));
    if (readEnded) {
        return;
    }
    int c = CountingFetch();
    if (readEnded) {
        return;
    }
    const bool usesRunningStatus = (c & 0x80) == 0;
    if (usesRunningStatus) {
        if (runningStatus == 0) {
            EndWithError("unexpected running status");
            return;
        }
    } else {
        // Meta, system-exclusive and escape statuses are stored here too. Their table entry is 0,
        // so a data byte that follows one of them reaches the default case below and ends the
        // read.
        runningStatus = c;
    }

    // Example: 0x93 gives nibble 9 and two data bytes, and 0xC5 gives one. Statuses 0xF0 to 0xFF
    // give 0 and fall through to the switch.
    const int needed = kDataByteCount[(runningStatus >> 4) & 0x0F];
    if (needed > 0) {
        int first = usesRunningStatus ? c : CountingFetch();
        int second = 0;
        if (!readEnded && needed == 2) {
            second = CountingFetch();
        }
        if (!readEnded) {
            DispatchChannelMessage(runningStatus, static_cast<int16_t>(first),
                                   static_cast<int16_t>(second));
        }
        return;
    }

    switch (c) {
        case 0xFF:
            ReadMetaEvent();
            break;
        case 0xF0:
            ReadSysexEvent();
            break;
        case 0xF7:
            ReadEscapeEvent();
            break;
        default: {
            char message[32];
            std::snprintf(message, sizeof message, "unexpected byte: 0x%02x", c);
            EndWithError(message);
            break;
        }
    }
}

void ReadHeader() {
    if (CheckTag("MThd") != TagResult::Matched) {
        return;
    }
    // This is the header's declared length. Six bytes are read below and any excess is skipped; a
    // shorter length leaves the count negative, so nothing is skipped.
    Mf_chunkleft = static_cast<int32_t>(ReadBigEndian(4));
    const auto format = static_cast<int16_t>(ReadBigEndian(2));
    const auto tracks = static_cast<int16_t>(ReadBigEndian(2));
    const auto division = static_cast<int16_t>(ReadBigEndian(2));
    if (readEnded) {
        return;
    }
    if (Mf_onheader != nullptr) {
        Mf_onheader(format, tracks, division);
    }
    // Header chunks longer than 6 bytes carry fields this reader does not know.
    while (!readEnded && Mf_chunkleft > 0) {
        CountingFetch();
    }
}

// Returns false when the read is over.
bool ReadTrack() {
    if (CheckTag("MTrk") != TagResult::Matched) {
        return false;
    }
    Mf_chunkleft = static_cast<int32_t>(ReadBigEndian(4));
    if (readEnded) {
        return false;
    }
    Mf_tracktime = 0;
    int runningStatus = 0;
    if (Mf_ontrackbegin != nullptr) {
        Mf_ontrackbegin();
    }
    // The loop ends once the declared length is used up. An event that runs past that length is
    // still read whole and leaves the count negative.
    while (!readEnded && Mf_chunkleft > 0) {
        ReadEvent(runningStatus);
    }
    if (readEnded) {
        return false;
    }
    if (Mf_ontrackfinish != nullptr) {
        Mf_ontrackfinish();
    }
    return true;
}

}  // namespace

void mfread() {
    if (Mf_getc == nullptr) {
        ReportError("mfread() called without setting Mf_getc");
        return;
    }
    // readEnded is cleared first so that an error which ended an earlier read does not stop this
    // one at once.
    readEnded = false;
    ReadHeader();
    if (readEnded) {
        return;
    }
    while (ReadTrack()) {
    }
}

double mfseconds(uint32_t ticks, int16_t division, uint32_t tempo) {
    if (division > 0) {
        return static_cast<double>(ticks) * static_cast<double>(tempo) /
               (static_cast<double>(division) * 1000000.0);
    }
    // A negative division holds minus the frame rate in its high byte and the ticks per frame in
    // its low byte; for example, 0xE728 gives 25 frames of 40 ticks, or 1000 ticks a second.
    const int framesPerSecond = -static_cast<int8_t>(static_cast<uint16_t>(division) >> 8);
    const int ticksPerFrame = static_cast<uint16_t>(division) & 0xFF;
    // A zero division or zero ticks per frame would divide by zero, so the result is 0 instead.
    if (division == 0 || ticksPerFrame == 0) {
        return 0.0;
    }
    return static_cast<double>(ticks) / (static_cast<double>(framesPerSecond) * ticksPerFrame);
}

}  // namespace sv
