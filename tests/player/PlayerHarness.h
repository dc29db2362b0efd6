// Test harness for the player library: a fresh copy of libsv_play.so per test (so every test
// starts with the library's load-time state, whatever ran before), song files written to a
// temporary directory, and the capturing MIDI device on the virtual clock.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/Player.h"
#include "tests/smf/SmfBytes.h"

namespace sv::test {

namespace fs = std::filesystem;

// The exports of one loaded copy of the player library.
class PlayerLibrary {
  public:
    PlayerLibrary() {
        static std::atomic<int> copies{0};
        copy_ = fs::temp_directory_path() / ("sv_play_copy_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(copies++) + ".so");
        fs::copy_file(fs::path(SV_BINARY_DIR) / "libsv_play.so", copy_,
                      fs::copy_options::overwrite_existing);
        // A copy under another name is a separate library with its own state.
        handle_ = dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        Bind(MP_OPEN, "MP_OPEN");
        Bind(MP_CLOSE, "MP_CLOSE");
        Bind(MP_START, "MP_START");
        Bind(MP_STOP, "MP_STOP");
        Bind(MP_REWIND, "MP_REWIND");
        Bind(MP_MOVE, "MP_MOVE");
        Bind(MP_SKIP, "MP_SKIP");
        Bind(MP_GETTEMPO, "MP_GETTEMPO");
        Bind(MP_SETTEMPO, "MP_SETTEMPO");
        Bind(MP_CHANNELMASK, "MP_CHANNELMASK");
        Bind(MP_TOGGLEMUTE, "MP_TOGGLEMUTE");
        Bind(MP_CHANGEOCTAVE, "MP_CHANGEOCTAVE");
        Bind(MP_CHANGEVOLUME, "MP_CHANGEVOLUME");
        Bind(MP_CHANGEPROGRAM, "MP_CHANGEPROGRAM");
        Bind(MP_MAPDRUMS, "MP_MAPDRUMS");
        Bind(MP_PUTMIDIMSG, "MP_PUTMIDIMSG");
        Bind(MP_GETMIDIMSG, "MP_GETMIDIMSG");
        Bind(MP_DROPPEDCOUNT, "MP_DROPPEDCOUNT");
        Bind(MP_SETWAKEUP, "MP_SETWAKEUP");
        Bind(MP_SETMAXEVENTS, "MP_SETMAXEVENTS");
        Bind(MP_LASTEVENTCOUNT, "MP_LASTEVENTCOUNT");
        Bind(MP_EVENT, "MP_EVENT");
        Bind(MP_OPENLIVE, "MP_OPENLIVE");
        Bind(MP_INPUTMSG, "MP_INPUTMSG");
    }
    ~PlayerLibrary() {
        if (handle_ != nullptr) {
            MP_CLOSE();  // no timer of this copy may outlive it
            dlclose(handle_);
        }
        std::error_code ignored;
        fs::remove(copy_, ignored);
    }
    PlayerLibrary(const PlayerLibrary&) = delete;
    PlayerLibrary& operator=(const PlayerLibrary&) = delete;

    decltype(&::MP_OPEN) MP_OPEN = nullptr;
    decltype(&::MP_CLOSE) MP_CLOSE = nullptr;
    decltype(&::MP_START) MP_START = nullptr;
    decltype(&::MP_STOP) MP_STOP = nullptr;
    decltype(&::MP_REWIND) MP_REWIND = nullptr;
    decltype(&::MP_MOVE) MP_MOVE = nullptr;
    decltype(&::MP_SKIP) MP_SKIP = nullptr;
    decltype(&::MP_GETTEMPO) MP_GETTEMPO = nullptr;
    decltype(&::MP_SETTEMPO) MP_SETTEMPO = nullptr;
    decltype(&::MP_CHANNELMASK) MP_CHANNELMASK = nullptr;
    decltype(&::MP_TOGGLEMUTE) MP_TOGGLEMUTE = nullptr;
    decltype(&::MP_CHANGEOCTAVE) MP_CHANGEOCTAVE = nullptr;
    decltype(&::MP_CHANGEVOLUME) MP_CHANGEVOLUME = nullptr;
    decltype(&::MP_CHANGEPROGRAM) MP_CHANGEPROGRAM = nullptr;
    decltype(&::MP_MAPDRUMS) MP_MAPDRUMS = nullptr;
    decltype(&::MP_PUTMIDIMSG) MP_PUTMIDIMSG = nullptr;
    decltype(&::MP_GETMIDIMSG) MP_GETMIDIMSG = nullptr;
    decltype(&::MP_DROPPEDCOUNT) MP_DROPPEDCOUNT = nullptr;
    decltype(&::MP_SETWAKEUP) MP_SETWAKEUP = nullptr;
    decltype(&::MP_SETMAXEVENTS) MP_SETMAXEVENTS = nullptr;
    decltype(&::MP_LASTEVENTCOUNT) MP_LASTEVENTCOUNT = nullptr;
    decltype(&::MP_EVENT) MP_EVENT = nullptr;
    decltype(&::MP_OPENLIVE) MP_OPENLIVE = nullptr;
    decltype(&::MP_INPUTMSG) MP_INPUTMSG = nullptr;

    // Every message waiting in the queue, oldest first.
    std::vector<uint32_t> DrainQueue() {
        std::vector<uint32_t> messages;
        while (uint32_t m = MP_GETMIDIMSG()) {
            messages.push_back(m);
        }
        return messages;
    }

  private:
    template <typename F>
    void Bind(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(handle_, name));
        if (function == nullptr) {
            ADD_FAILURE() << "missing export " << name;
        }
    }

    fs::path copy_;
    void* handle_ = nullptr;
};

// A short message as the device received it.
struct Sent {
    int64_t micros;
    uint32_t message;
    bool operator==(const Sent&) const = default;
};

inline uint32_t Short(uint8_t status, uint8_t data1, uint8_t data2) {
    return status | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
}

// Song files in a temporary directory, the capturing device and (unless `realClock`) the
// virtual clock at 0.
class PlayerTest : public ::testing::Test {
  protected:
    explicit PlayerTest(bool realClock = false) : realClock_(realClock) {}

    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("sv_player_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory_);
        if (realClock_) {
            VirtualClock::UseRealClock();
        } else {
            clock_ = &VirtualClock::Install();
        }
        capture_ = &CapturingMidiDevice::Install();
        player_ = std::make_unique<PlayerLibrary>();
    }

    void TearDown() override {
        player_.reset();
        UseSystemMidiDevices();
        VirtualClock::UseRealClock();
        fs::remove_all(directory_);
    }

    std::string WriteSong(const Bytes& bytes, const std::string& name = "song.mid") {
        const fs::path path = directory_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // Opens the song on device 0 and forgets what the open sent.
    void Open(const Bytes& song) {
        ASSERT_EQ(player_->MP_OPEN(1, 0, WriteSong(song).c_str()), 0);
        capture_->Clear();
    }

    std::vector<CapturedMidi> CallsOf(CapturedMidi::Kind kind) const {
        std::vector<CapturedMidi> out;
        for (CapturedMidi& call : capture_->Calls()) {
            if (call.kind == kind) {
                out.push_back(std::move(call));
            }
        }
        return out;
    }

    // The short messages sent, with their virtual times in microseconds.
    std::vector<Sent> ShortsSent() const {
        std::vector<Sent> out;
        for (const CapturedMidi& call : CallsOf(CapturedMidi::Kind::Short)) {
            out.push_back({call.timeMicros, call.message});
        }
        return out;
    }

    // Only the note-on and note-off messages.
    std::vector<Sent> NotesSent() const {
        std::vector<Sent> out;
        for (const Sent& s : ShortsSent()) {
            const uint32_t kind = s.message & 0xF0;
            if (kind == 0x90 || kind == 0x80) {
                out.push_back(s);
            }
        }
        return out;
    }

    // Runs every pending timer (the whole song unless something stops it).
    void RunToTheEnd() {
        while (clock_->RunNext()) {
        }
    }

    PlayerLibrary& player() { return *player_; }

    bool realClock_;
    fs::path directory_;
    VirtualClock* clock_ = nullptr;
    CapturingMidiDevice* capture_ = nullptr;
    std::unique_ptr<PlayerLibrary> player_;
};

// A format-1 file of the given tracks at `division` ticks per quarter note.
inline Bytes Song(const std::vector<Bytes>& tracks, uint16_t division = 480) {
    Bytes out = Header(1, static_cast<uint16_t>(tracks.size()), division);
    for (const Bytes& events : tracks) {
        Append(out, Track(events));
    }
    return out;
}

inline Bytes TempoEvent(uint32_t tempo, uint32_t delta = 0) {
    return Meta(0x51, {uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)}, delta);
}

// A channel message after `delta` ticks (no running status).
inline Bytes Event(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
    Bytes out = Vlq(delta);
    out.push_back(status);
    out.push_back(data1);
    if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) {
        out.push_back(data2);
    }
    return out;
}

}  // namespace sv::test
