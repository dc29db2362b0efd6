// The reader on real files: what it reports must agree with an independent reader (mido, whose
// answers are in oracle.json) wherever both apply the same rules; every file, readable or not,
// is read to its end without a crash, a hang or a leak.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "smf/MidiFileReader.h"
#include "tests/smf/SmfBytes.h"

namespace sv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ByteSource;

const fs::path kCorpus = SV_MIDI_CORPUS;

// What the oracle knows about a file, gathered from our reader's reports.
struct Facts {
    std::map<int, int> noteOnByChannel;  // velocity > 0
    int velocity0 = 0;
    int noteOff = 0;
    std::vector<std::array<int64_t, 3>> tempos;  // track, tick, value
    std::optional<int32_t> lastNoteOnTick;
    std::vector<std::string> errors;
    int tracksBegun = 0;
};

Facts facts;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Facts ReadFacts(const fs::path& path) {
    facts = Facts{};
    Mf_getc = ByteSource::Getc;
    Mf_onerror = [](const char* message) { facts.errors.emplace_back(message); };
    Mf_ontrackbegin = [] { ++facts.tracksBegun; };
    Mf_onnoteon = [](int16_t channel, int16_t, int16_t velocity) {
        if (velocity == 0) {
            ++facts.velocity0;
            return;
        }
        ++facts.noteOnByChannel[channel];
        facts.lastNoteOnTick = std::max(facts.lastNoteOnTick.value_or(Mf_tracktime), Mf_tracktime);
    };
    Mf_onnoteoff = [](int16_t, int16_t, int16_t) { ++facts.noteOff; };
    Mf_ontempochange = [](uint32_t tempo) {
        facts.tempos.push_back({facts.tracksBegun - 1, Mf_tracktime, tempo});
    };
    ByteSource::Set(ReadBytes(path));
    mfread();
    return facts;
}

QJsonObject LoadOracle() {
    QFile file(QString::fromStdString((kCorpus / "oracle.json").string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "oracle.json missing in " << kCorpus;
    return QJsonDocument::fromJson(file.readAll()).object()["files"].toObject();
}

// Files the oracle read but where our rules lead elsewhere. The oracle (mido) is lenient in
// places where this reader follows the format's stricter rules, and strict where this reader
// is lenient; these are the known differences, each with the rule that applies here.
struct Divergence {
    const char* file;
    const char* error;  // what our reader reports ("" when it reports nothing)
    bool factsAgree;    // whether the facts still match the oracle's
    const char* why;
};

const Divergence kDivergences[] = {
    {"edge/test-running-status-metaevent.mid", "unexpected byte: 0x43", false,
     "a meta event leaves 0xFF as the running status, so a data byte right after it starts no "
     "event and ends the read (mido keeps the channel status across the meta); the notes "
     "before it stay reported, and the player refuses the file"},
    {"edge/possible.mid", "expecting MTrk", true,
     "the 0x1A padding after the last track is a chunk that is not a track: our reader reports "
     "it and ends after every track has been read (mido reads only the declared 9 tracks)"},
};

const Divergence* FindDivergence(const std::string& name) {
    for (const Divergence& d : kDivergences) {
        if (name == d.file) {
            return &d;
        }
    }
    return nullptr;
}

void ExpectFactsMatchOracle(const Facts& ours, const QJsonObject& oracle) {
    std::map<int, int> expectedByChannel;
    const QJsonObject byChannel = oracle["note_on_by_channel"].toObject();
    for (auto it = byChannel.begin(); it != byChannel.end(); ++it) {
        expectedByChannel[it.key().toInt()] = it.value().toInt();
    }
    EXPECT_EQ(ours.noteOnByChannel, expectedByChannel);
    EXPECT_EQ(ours.velocity0, oracle["note_on_velocity0"].toInt());
    EXPECT_EQ(ours.noteOff, oracle["note_off"].toInt());

    std::vector<std::array<int64_t, 3>> expectedTempos;
    for (const QJsonValue& t : oracle["tempos"].toArray()) {
        const QJsonArray a = t.toArray();
        expectedTempos.push_back({a[0].toInteger(), a[1].toInteger(), a[2].toInteger()});
    }
    EXPECT_EQ(ours.tempos, expectedTempos);

    const QJsonValue last = oracle["last_note_on_tick"];
    if (last.isNull()) {
        EXPECT_FALSE(ours.lastNoteOnTick.has_value());
    } else {
        ASSERT_TRUE(ours.lastNoteOnTick.has_value());
        EXPECT_EQ(*ours.lastNoteOnTick, last.toInteger());
    }
}

TEST(MidiFileCorpus, AgreesWithTheOracleOnEveryFileItRead) {
    const QJsonObject files = LoadOracle();
    ASSERT_FALSE(files.isEmpty());
    int compared = 0;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject oracle = it.value().toObject();
        if (!oracle["mido_ok"].toBool()) {
            continue;
        }
        const std::string name = it.key().toStdString();
        SCOPED_TRACE(name);
        const Facts ours = ReadFacts(kCorpus / name);
        const Divergence* divergence = FindDivergence(name);
        if (divergence == nullptr) {
            EXPECT_TRUE(ours.errors.empty()) << ours.errors.front();
            ExpectFactsMatchOracle(ours, oracle);
            ++compared;
            continue;
        }
        const std::vector<std::string> expectedErrors =
            *divergence->error ? std::vector<std::string>{divergence->error}
                               : std::vector<std::string>{};
        EXPECT_EQ(ours.errors, expectedErrors) << divergence->why;
        if (divergence->factsAgree) {
            ExpectFactsMatchOracle(ours, oracle);
            ++compared;
        } else {
            int ourNoteOns = 0;
            for (const auto& [channel, count] : ours.noteOnByChannel) {
                ourNoteOns += count;
            }
            EXPECT_LT(ourNoteOns, oracle["note_on_total"].toInt()) << divergence->why;
        }
    }
    EXPECT_GT(compared, 30);
}

// Every file of the corpus, MIDI or not, is read to an end: the byte source throws when the
// reader keeps asking after the end of input, and the sanitizer build catches bad memory use.
TEST(MidiFileCorpus, EveryFileIsReadToAnEnd) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(ReadFacts(entry.path()));
        EXPECT_LE(ByteSource::CallsAfterEnd(), 2);
        ++files;
    }
    EXPECT_GT(files, 40);
}

}  // namespace
}  // namespace sv
