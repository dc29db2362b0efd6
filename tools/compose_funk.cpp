// Composes the demo song "FUNK.MID": about a minute of E-minor funk at 112 beats per minute
// on seven channels (clavinet, slap bass, brass, lead, electric piano, strings, drums), each in
// a named track of a format-1 Standard MIDI File.
//
//   compose_funk OUTPUT.MID
//
// Everything is computed here from fixed patterns and a fixed-seed generator for the small
// variations (ghost notes, velocities), so every build writes the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDivision = 480;  // ticks per quarter note
constexpr int kBeat = kDivision;
constexpr int kSixteenth = kDivision / 4;
constexpr int kBar = 4 * kBeat;
constexpr uint32_t kTempo = 535714;  // microseconds per quarter note: 112 beats per minute

// A small linear congruential generator: the variations must be the same on every machine.
class Dice {
  public:
    int Below(int n) {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(n));
    }

  private:
    uint32_t state_ = 20240611u;
};

struct Event {
    int tick;
    int order;  // keeps note-offs before note-ons at the same tick
    std::vector<uint8_t> bytes;
};

class Track {
  public:
    explicit Track(std::string name) : name_(std::move(name)) {}

    void Meta(int tick, uint8_t type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> bytes{0xFF, type};
        AppendLength(bytes, static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        events_.push_back({tick, 0, bytes});
    }
    void SysEx(int tick, const std::vector<uint8_t>& body) {  // body after F0, ending in F7
        std::vector<uint8_t> bytes{0xF0};
        AppendLength(bytes, static_cast<uint32_t>(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        events_.push_back({tick, 0, bytes});
    }
    void Channel(int tick, uint8_t status, uint8_t data1, int data2 = -1) {
        std::vector<uint8_t> bytes{status, data1};
        if (data2 >= 0) {
            bytes.push_back(static_cast<uint8_t>(data2));
        }
        events_.push_back({tick, 1, bytes});
    }
    void Note(int channel, int tick, int length, int key, int velocity) {
        velocity = std::clamp(velocity, 1, 127);
        events_.push_back({tick,
                           2,
                           {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
                            static_cast<uint8_t>(velocity)}});
        // Every other note ends with a note-on of velocity 0, as many sequencers write them.
        bool zeroVelocityOff = (noteCount_++ % 2) == 1;
        events_.push_back(
            {tick + length,
             1,
             {static_cast<uint8_t>((zeroVelocityOff ? 0x90 : 0x80) | channel),
              static_cast<uint8_t>(key), static_cast<uint8_t>(zeroVelocityOff ? 0 : 64)}});
    }

    // The chunk bytes: name first, events in time order, running status where it applies.
    std::vector<uint8_t> Chunk() const {
        std::vector<Event> events = events_;
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::vector<uint8_t> body;
        body.push_back(0x00);
        body.push_back(0xFF);
        body.push_back(0x03);
        AppendLength(body, static_cast<uint32_t>(name_.size()));
        body.insert(body.end(), name_.begin(), name_.end());
        int last = 0;
        uint8_t runningStatus = 0;
        for (const Event& e : events) {
            AppendLength(body, static_cast<uint32_t>(e.tick - last));
            last = e.tick;
            size_t skip = 0;
            if (e.bytes[0] < 0xF0 && e.bytes[0] == runningStatus) {
                skip = 1;
            }
            runningStatus = e.bytes[0] < 0xF0 ? e.bytes[0] : 0;
            body.insert(body.end(), e.bytes.begin() + static_cast<long>(skip), e.bytes.end());
        }
        for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) {
            body.push_back(b);
        }
        std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
        AppendBigEndian(chunk, static_cast<uint32_t>(body.size()), 4);
        chunk.insert(chunk.end(), body.begin(), body.end());
        return chunk;
    }

    static void AppendLength(std::vector<uint8_t>& out, uint32_t value) {
        uint8_t groups[5];
        int count = 0;
        do {
            groups[count++] = static_cast<uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        while (count > 1) {
            out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
        }
        out.push_back(groups[0]);
    }
    static void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }

  private:
    std::string name_;
    std::vector<Event> events_;
    int noteCount_ = 0;
};

// Channels (0-based) and General MIDI programs.
enum : int { kClav = 0, kBass = 1, kBrass = 2, kLead = 3, kPiano = 4, kStrings = 5, kDrums = 9 };

// The song's form: one chord root per bar (semitones above E) and which parts play.
struct Bar {
    int root;  // 0 = E, 5 = A, 8 = C, 7 = B, 3 = G, 10 = D
    bool seventhMajor;
    int section;  // 0 intro, 1 verse, 2 chorus, 3 break, 4 ending
};

std::vector<Bar> Form() {
    std::vector<Bar> form;
    auto add = [&](std::initializer_list<int> roots, int section) {
        for (int r : roots) {
            form.push_back({r, r == 8 || r == 3, section});
        }
    };
    add({0, 0, 0, 0}, 0);                // intro: drums and bass
    add({0, 5, 0, 5, 0, 5, 8, 7}, 1);    // verse
    add({3, 10, 8, 7, 3, 10, 8, 7}, 2);  // chorus
    add({0, 0}, 3);                      // break: drums alone, then bass
    add({0, 5, 0, 5, 3, 10, 8, 7}, 2);   // chorus again
    add({0}, 4);                         // final hit
    return form;
}

constexpr int kE2 = 40;  // MIDI key of the low E

void WriteDrums(Track& t, const std::vector<Bar>& form, Dice& dice) {
    const int kick = 36, snare = 38, closedHat = 42, openHat = 46, crash = 49, clap = 39;
    for (size_t b = 0; b < form.size(); ++b) {
        int start = static_cast<int>(b) * kBar;
        const Bar& bar = form[b];
        if (bar.section == 4) {
            t.Note(kDrums, start, kBeat, kick, 120);
            t.Note(kDrums, start, kBeat * 2, crash, 120);
            continue;
        }
        if (b == 4 || b == 12 || b == 22) {
            t.Note(kDrums, start, kBeat * 2, crash, 110);
        }
        // Kick on 1, the "and" of 2 and 3, with a pickup on the last sixteenth now and then.
        for (int s : {0, 6, 10}) {
            t.Note(kDrums, start + s * kSixteenth, kSixteenth, kick, 112 - dice.Below(12));
        }
        if (dice.Below(3) == 0) {
            t.Note(kDrums, start + 15 * kSixteenth, kSixteenth, kick, 90);
        }
        // Snare backbeat with ghost notes; claps double it in the chorus.
        for (int s : {4, 12}) {
            t.Note(kDrums, start + s * kSixteenth, kSixteenth, snare, 118);
            if (bar.section == 2) {
                t.Note(kDrums, start + s * kSixteenth, kSixteenth, clap, 96);
            }
        }
        for (int s : {7, 9, 14}) {
            if (dice.Below(2) == 0) {
                t.Note(kDrums, start + s * kSixteenth, kSixteenth / 2, snare, 34 + dice.Below(12));
            }
        }
        // Sixteenth hats, accented on the beat, opening on the last "and".
        for (int s = 0; s < 16; ++s) {
            bool open = s == 14 && bar.section != 3;
            int velocity = (s % 4 == 0) ? 96 : (s % 2 == 0 ? 72 : 50);
            t.Note(kDrums, start + s * kSixteenth, kSixteenth, open ? openHat : closedHat,
                   velocity + dice.Below(10));
            if (open) {
                ++s;
            }
        }
    }
}

void WriteBass(Track& t, const std::vector<Bar>& form, Dice& dice) {
    // A syncopated line: root, octave, minor seventh and fifth, with dead-note slaps.
    struct Hit {
        int sixteenth;
        int interval;
        int length;
    };
    const Hit pattern[] = {{0, 0, 2}, {3, 0, 1},  {4, 12, 1},  {6, 10, 2},
                           {8, 0, 1}, {10, 7, 2}, {12, 12, 1}, {14, 10, 2}};
    for (size_t b = 0; b < form.size(); ++b) {
        int start = static_cast<int>(b) * kBar;
        const Bar& bar = form[b];
        int root = kE2 + bar.root - (bar.root > 6 ? 12 : 0);
        if (bar.section == 4) {
            t.Note(kBass, start, kBeat * 2, root, 124);
            continue;
        }
        if (bar.section == 3 && b % 2 == 0) {
            continue;  // the first bar of the break belongs to the drums
        }
        for (const Hit& h : pattern) {
            t.Note(kBass, start + h.sixteenth * kSixteenth, h.length * kSixteenth - 20,
                   root + h.interval, 100 + dice.Below(20));
        }
    }
}

// Chord tones above a root: minor seventh chords, or major seventh where the bar says so.
std::vector<int> ChordTones(const Bar& bar) {
    int root = kE2 + 24 + bar.root - (bar.root > 6 ? 12 : 0);
    return bar.seventhMajor ? std::vector<int>{root, root + 4, root + 7, root + 11}
                            : std::vector<int>{root, root + 3, root + 7, root + 10};
}

void WriteClavinet(Track& t, const std::vector<Bar>& form, Dice& dice) {
    for (size_t b = 0; b < form.size(); ++b) {
        const Bar& bar = form[b];
        if (bar.section != 1 && bar.section != 2) {
            continue;
        }
        int start = static_cast<int>(b) * kBar;
        std::vector<int> chord = ChordTones(bar);
        // Choppy sixteenths: two upper chord tones, skipping some steps for the groove.
        for (int s = 0; s < 16; ++s) {
            if (s % 4 == 1 || (s % 4 == 3 && dice.Below(2) == 0)) {
                continue;
            }
            int velocity = (s % 2 == 0 ? 92 : 64) + dice.Below(14);
            t.Note(kClav, start + s * kSixteenth, kSixteenth - 30, chord[1], velocity);
            t.Note(kClav, start + s * kSixteenth, kSixteenth - 30, chord[3], velocity - 8);
        }
    }
}

void WritePiano(Track& t, const std::vector<Bar>& form, Dice& dice) {
    for (size_t b = 0; b < form.size(); ++b) {
        const Bar& bar = form[b];
        if (bar.section != 1 && bar.section != 2) {
            continue;
        }
        int start = static_cast<int>(b) * kBar;
        std::vector<int> chord = ChordTones(bar);
        // Off-beat comping: the chord on the "and" of 1 and on 3.
        for (int at : {2, 8, 11}) {
            for (size_t i = 0; i < chord.size(); ++i) {
                t.Note(kPiano, start + at * kSixteenth, 3 * kSixteenth, chord[i] + 12,
                       70 + dice.Below(16) - static_cast<int>(i) * 3);
            }
        }
    }
}

void WriteStrings(Track& t, const std::vector<Bar>& form) {
    for (size_t b = 0; b < form.size(); ++b) {
        const Bar& bar = form[b];
        if (bar.section != 2 && bar.section != 4) {
            continue;
        }
        int start = static_cast<int>(b) * kBar;
        std::vector<int> chord = ChordTones(bar);
        int length = bar.section == 4 ? 2 * kBeat : kBar - 40;
        for (int key : chord) {
            t.Note(kStrings, start, length, key + 12, 64);
        }
    }
}

void WriteBrass(Track& t, const std::vector<Bar>& form, Dice& dice) {
    for (size_t b = 0; b < form.size(); ++b) {
        const Bar& bar = form[b];
        int start = static_cast<int>(b) * kBar;
        std::vector<int> chord = ChordTones(bar);
        if (bar.section == 4) {
            for (int key : chord) {
                t.Note(kBrass, start, 2 * kBeat, key + 12, 120);
            }
            continue;
        }
        if (bar.section != 2) {
            continue;
        }
        // Stabs on the "and" of 2 and on 4, a fall-off run at the end of every second bar.
        for (int at : {6, 12}) {
            for (int key : {chord[0] + 12, chord[2] + 12, chord[3] + 12}) {
                t.Note(kBrass, start + at * kSixteenth, kSixteenth + 40, key, 104 + dice.Below(16));
            }
        }
        if (b % 2 == 1) {
            for (int i = 0; i < 4; ++i) {
                t.Note(kBrass, start + (13 + i % 3) * kSixteenth + i * 20, kSixteenth - 10,
                       chord[3] + 24 - i * 2, 96);
            }
        }
    }
}

void WriteLead(Track& t, const std::vector<Bar>& form, Dice& dice) {
    // E minor pentatonic phrases answering the brass, higher in the second chorus.
    const int scale[] = {0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24};
    for (size_t b = 0; b < form.size(); ++b) {
        const Bar& bar = form[b];
        if (bar.section != 2 && !(bar.section == 1 && b % 4 == 3)) {
            continue;
        }
        int start = static_cast<int>(b) * kBar;
        const int base = kE2 + 36;
        int step = dice.Below(5) + (b > 20 ? 4 : 0);  // the second chorus climbs higher
        for (int s = 0; s < 16; s += 1 + dice.Below(3)) {
            if (s >= 6 && s < 12 && bar.section == 2) {
                continue;  // leave room for the stabs
            }
            step = std::clamp(step + dice.Below(5) - 2, 0, 10);
            int length = (1 + dice.Below(2)) * kSixteenth;
            t.Note(kLead, start + s * kSixteenth, length - 15, base + scale[step],
                   84 + dice.Below(30));
        }
    }
}

void SetUpChannel(Track& t, int channel, int program, int volume, int pan) {
    t.Channel(0, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program));
    t.Channel(0, static_cast<uint8_t>(0xB0 | channel), 7, volume);
    t.Channel(0, static_cast<uint8_t>(0xB0 | channel), 10, pan);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: compose_funk OUTPUT.MID\n");
        return 2;
    }
    const std::vector<Bar> form = Form();
    Dice dice;

    Track conductor("FUNK");
    conductor.Meta(0, 0x58, {4, 2, 24, 8});  // 4/4
    conductor.Meta(0, 0x59, {0x01, 0x01});   // one sharp, minor: E minor
    conductor.Meta(0, 0x51,
                   {static_cast<uint8_t>(kTempo >> 16), static_cast<uint8_t>(kTempo >> 8),
                    static_cast<uint8_t>(kTempo)});
    conductor.SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});  // General MIDI on
    conductor.Meta(0, 0x01, {'S', 'O', 'N', 'O', 'V', 'I', 'S', ' ', 'd', 'e', 'm', 'o'});

    Track drums("Drums");
    drums.Channel(0, 0xB9, 7, 110);
    WriteDrums(drums, form, dice);
    Track bass("Slap Bass");
    SetUpChannel(bass, kBass, 36, 112, 64);
    WriteBass(bass, form, dice);
    Track clav("Clavinet");
    SetUpChannel(clav, kClav, 7, 88, 40);
    WriteClavinet(clav, form, dice);
    Track piano("Electric Piano");
    SetUpChannel(piano, kPiano, 4, 80, 88);
    WritePiano(piano, form, dice);
    Track strings("Strings");
    SetUpChannel(strings, kStrings, 48, 70, 64);
    WriteStrings(strings, form);
    Track brass("Brass Section");
    SetUpChannel(brass, kBrass, 61, 96, 76);
    WriteBrass(brass, form, dice);
    Track lead("Lead Synth");
    SetUpChannel(lead, kLead, 81, 84, 52);
    WriteLead(lead, form, dice);

    const Track* tracks[] = {&conductor, &drums, &bass, &clav, &piano, &strings, &brass, &lead};
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    Track::AppendBigEndian(file, static_cast<uint32_t>(std::size(tracks)), 2);
    Track::AppendBigEndian(file, kDivision, 2);
    for (const Track* track : tracks) {
        std::vector<uint8_t> chunk = track->Chunk();
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "compose_funk: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
