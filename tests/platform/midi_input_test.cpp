// MIDI input: the byte stream parser, the raw stream backend reading a named pipe, and the ALSA
// sequencer input where the machine has a sequencer.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/midi/MidiIn.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Packs a channel message into one word, status in the low byte, the first data byte in bits 8–15
// and the second in bits 16–23; Short(0x90, 60, 100) is 0x90 | 0x3C00 | 0x640000 = 0x643C90.
uint32_t Short(uint8_t status, uint8_t data1, uint8_t data2) {
    return status | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
}

// A fresh parser per call, so no running status carries over between cases; Feed returns 0 while
// no message is complete, and a finished message is nonzero because its status byte is at least
// 0x80.
std::vector<uint32_t> Parse(const std::vector<uint8_t>& bytes) {
    sv::MidiByteParser parser;
    std::vector<uint32_t> messages;
    for (uint8_t byte : bytes) {
        if (const uint32_t message = parser.Feed(byte)) {
            messages.push_back(message);
        }
    }
    return messages;
}

// `what` labels the case in failure traces; `messages` is the expected output in order, with an
// unused second data byte packed as 0.
struct ParserCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> messages;
};

TEST(MidiByteParserTest, TurnsAByteStreamIntoChannelMessages) {
    // In the system-exclusive case, 61 and 100 after 0xF7 are dropped because running status
    // ended, and only 0x80 brings a status back; likewise 7 and 90 after 0xF2 produce nothing.
    const ParserCase cases[] = {
        {"a note-on", {0x90, 60, 100}, {Short(0x90, 60, 100)}},
        {"running status repeats the status",
         {0x91, 60, 100, 62, 90, 60, 0},
         {Short(0x91, 60, 100), Short(0x91, 62, 90), Short(0x91, 60, 0)}},
        {"a note-on with velocity 0 stays a note-on", {0x95, 64, 0}, {Short(0x95, 64, 0)}},
        {"real-time bytes inside a message change nothing",
         {0x92, 0xF8, 60, 0xFE, 100, 0xF8, 61, 0xFA, 101},
         {Short(0x92, 60, 100), Short(0x92, 61, 101)}},
        {"one data byte for program change and channel pressure, with running status",
         {0xC3, 5, 6, 0xD4, 70},
         {Short(0xC3, 5, 0), Short(0xC3, 6, 0), Short(0xD4, 70, 0)}},
        {"a system-exclusive message is skipped and ends running status",
         {0x90, 60, 100, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 61, 100, 0x80, 60, 0},
         {Short(0x90, 60, 100), Short(0x80, 60, 0)}},
        {"a status byte ends an unterminated system-exclusive message",
         {0xF0, 1, 2, 0x90, 60, 100},
         {Short(0x90, 60, 100)}},
        {"a system common message ends running status",
         {0xB0, 7, 100, 0xF2, 1, 2, 7, 90},
         {Short(0xB0, 7, 100)}},
        {"data bytes before any status are ignored", {60, 100, 0xE0, 0, 64}, {Short(0xE0, 0, 64)}},
        {"a new status abandons an unfinished message",
         {0x90, 60, 0xB1, 64, 127},
         {Short(0xB1, 64, 127)}},
    };
    for (const ParserCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parse(c.bytes), c.messages);
    }
}

// A named pipe in a directory of its own, and a writer for it.
class RawInputTest : public ::testing::Test {
  protected:
    // The directory carries the process id, so test processes running at once each get their own
    // pipe; mkfifo fails if the pipe is already there, which TearDown's remove_all prevents for
    // the next test.
    void SetUp() override {
        directory_ = fs::temp_directory_path() / ("sv_midi_in_" + std::to_string(::getpid()));
        fs::create_directories(directory_);
        pipe_ = (directory_ / "keyboard").string();
        ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
    }
    // The input is destroyed while the pipe and the writer still exist; the writer and directory
    // go only after it.
    void TearDown() override {
        input_.reset();
        if (writer_ >= 0) {
            close(writer_);
        }
        fs::remove_all(directory_);
    }
    // The input opens first: opening a FIFO with O_WRONLY blocks until some reader has it open, so
    // opening the writer first would hang. A successful Open must leave `problem` empty.
    void OpenInput() {
        std::string problem;
        input_ = sv::MidiInput::Open(
            "raw", pipe_, [this] { ++wakes_; }, &problem);
        ASSERT_NE(input_, nullptr) << problem;
        EXPECT_EQ(problem, "");
        writer_ = open(pipe_.c_str(), O_WRONLY);
        ASSERT_GE(writer_, 0);
    }
    // The whole buffer must be written in one call, or the test stops.
    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Takes messages until `count` have come; the machine may pause a thread for a while.
    std::vector<uint32_t> TakeMessages(size_t count) {
        std::vector<uint32_t> messages;
        // On timeout fewer than `count` messages come back, so the caller's ElementsAre fails
        // instead of the test hanging; Take returns 0 when nothing is waiting, and the loop then
        // sleeps 1 ms.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (messages.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (const uint32_t message = input_->Take()) {
                messages.push_back(message);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return messages;
    }

    fs::path directory_;
    std::string pipe_;
    int writer_ = -1;
    // Bumped by the callback handed to Open and read by the test, hence atomic.
    std::atomic<int> wakes_{0};
    std::unique_ptr<sv::MidiInput> input_;
};

TEST_F(RawInputTest, BytesWrittenIntoAPipeArriveAsMessagesAndWakeTheConsumer) {
    OpenInput();
    EXPECT_EQ(input_->Description(), pipe_);
    // The second message is split across the two writes: 0x90 gives running status, 0xF8 is
    // skipped, 64 then 90 complete Short(0x90, 64, 90), so parser state survives between reads.
    // The final Take of 0 shows nothing extra was produced.
    Write({0x90, 60, 100, 0xF8, 64});
    Write({90, 0x80, 60, 0});
    EXPECT_THAT(TakeMessages(3),
                ElementsAre(Short(0x90, 60, 100), Short(0x90, 64, 90), Short(0x80, 60, 0)));
    EXPECT_GE(wakes_.load(), 1);
    EXPECT_EQ(input_->Take(), 0u);
}

// Closing the only writer gives the reader end of file; the input must keep reading once a new
// writer opens the pipe.
TEST_F(RawInputTest, APipeOutlivesItsWriters) {
    OpenInput();
    close(writer_);
    writer_ = open(pipe_.c_str(), O_WRONLY);  // the program writing into it started again
    ASSERT_GE(writer_, 0);
    Write({0x93, 50, 60});
    EXPECT_THAT(TakeMessages(1), ElementsAre(Short(0x93, 50, 60)));
}

// One note-on status, then kCapacity + 10 key/velocity pairs under running status, velocities 1 +
// k % 100. Nothing is taken while waiting, so the last 10 have no room: Dropped reaches 10 and the
// first Take still yields k = 0, velocity 1.
TEST_F(RawInputTest, AReaderFarBehindDropsAndCountsTheNewest) {
    OpenInput();
    std::vector<uint8_t> bytes = {0x90};
    for (uint32_t k = 0; k < sv::MidiInput::kCapacity + 10; ++k) {
        bytes.push_back(60);
        bytes.push_back(static_cast<uint8_t>(1 + k % 100));
    }
    Write(bytes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (input_->Dropped() < 10 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(input_->Dropped(), 10u);
    EXPECT_EQ(input_->Take(), Short(0x90, 60, 1)) << "the oldest stay";
}

// Four refusals: an unreadable path names the path and a named pipe, an empty path says "no path",
// and an unknown backend echoes its name; the backend list is "alsa" then "raw".
TEST(MidiInputOpenTest, APathThatCannotBeReadSaysWhatToName) {
    std::string problem;
    EXPECT_EQ(sv::MidiInput::Open("raw", "/nonexistent/midi", nullptr, &problem), nullptr);
    EXPECT_THAT(problem, HasSubstr("/nonexistent/midi"));
    EXPECT_THAT(problem, HasSubstr("named pipe"));
    EXPECT_EQ(sv::MidiInput::Open("raw", "", nullptr, &problem), nullptr);
    EXPECT_THAT(problem, HasSubstr("no path"));
    EXPECT_EQ(sv::MidiInput::Open("usb", "x", nullptr, &problem), nullptr);
    EXPECT_THAT(problem, HasSubstr("usb"));
    EXPECT_THAT(sv::MidiInBackendNames(), ElementsAre("alsa", "raw"));
}

// A sequencer counts as present when its device node can be both read and written; this decides
// which ALSA tests run and which skip.
bool HasSequencer() {
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

TEST(AlsaInputTest, WithoutASequencerThereIsNoInputAndNoWord) {
    if (HasSequencer()) {
        GTEST_SKIP() << "this machine has an ALSA sequencer (/dev/snd/seq)";
    }
    // Preset to a non-empty value so that the check shows Open cleared it: without a sequencer the
    // ALSA input fails silently, returning null with no message, and lists no ports.
    std::string problem = "unchanged";
    EXPECT_EQ(sv::MidiInput::Open("alsa", "20:0", nullptr, &problem), nullptr);
    EXPECT_EQ(problem, "");
    EXPECT_THAT(sv::ListMidiInPorts(), IsEmpty());
}

TEST(AlsaInputTest, OurInputPortListensAndAnUnknownSourceIsReported) {
    if (!HasSequencer()) {
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing)";
    }
    std::string problem;
    // An empty source still opens our own port; the port listing must leave out any port whose
    // name contains "SONOVIS", so the input is never offered its own ports.
    std::unique_ptr<sv::MidiInput> input = sv::MidiInput::Open("alsa", "", nullptr, &problem);
    ASSERT_NE(input, nullptr) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_THAT(input->Description(), HasSubstr("ALSA sequencer port"));
    for (const sv::MidiInPortInfo& port : sv::ListMidiInPorts()) {
        EXPECT_THAT(port.name, ::testing::Not(HasSubstr("SONOVIS"))) << "our own ports loop";
    }
    // An unknown source is reported in `problem`, yet an input still comes back.
    input = sv::MidiInput::Open("alsa", "no-such-client-anywhere", nullptr, &problem);
    ASSERT_NE(input, nullptr) << "the port stays for others to connect to";
    EXPECT_THAT(problem, HasSubstr("no-such-client-anywhere"));
}

TEST(AlsaInputTest, AnotherClientsNotesArrive) {
    if (!HasSequencer()) {
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing)";
    }
    std::string problem;
    std::atomic<int> wakes{0};
    std::unique_ptr<sv::MidiInput> input = sv::MidiInput::Open(
        "alsa", "", [&] { ++wakes; }, &problem);
    ASSERT_NE(input, nullptr) << problem;
    // The description ends with our port's address, client:port.
    const std::string ours = input->Description().substr(input->Description().rfind(' ') + 1);

    // A keyboard of our own: a client with a port connected to the input.
    snd_seq_t* keyboard = nullptr;
    // An output-only client standing in for a keyboard.
    ASSERT_GE(snd_seq_open(&keyboard, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    // READ with SUBS_READ lets other ports subscribe to this one as a source.
    const int port = snd_seq_create_simple_port(keyboard, "test keyboard",
                                                SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    ASSERT_GE(port, 0);
    snd_seq_addr_t target{};
    ASSERT_GE(snd_seq_parse_address(keyboard, &target, ours.c_str()), 0) << ours;
    // Subscribes our input port to the keyboard port, so events sent to subscribers reach it.
    ASSERT_GE(snd_seq_connect_to(keyboard, port, target.client, target.port), 0);
    // Two note-ons on channel 2, counted from 0, so the expected status is 0x92; the second has
    // velocity 0.
    for (const auto& [key, velocity] : {std::pair{60, 100}, std::pair{60, 0}}) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_noteon(&event, 2, key, velocity);
        snd_seq_ev_set_source(&event, port);
        // Addressed to all subscribers and sent directly rather than through a queue, with no
        // buffering by output_direct.
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        ASSERT_GE(snd_seq_event_output_direct(keyboard, &event), 0);
    }
    std::vector<uint32_t> messages;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (messages.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        if (const uint32_t message = input->Take()) {
            messages.push_back(message);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    snd_seq_close(keyboard);
    EXPECT_EQ(messages.size(), 2u);
    // Guards the index when nothing arrived within the deadline; only the first message's value is
    // checked.
    if (!messages.empty()) {
        EXPECT_EQ(messages[0], Short(0x92, 60, 100));
    }
    EXPECT_GE(wakes.load(), 1);
}

}  // namespace
