// The song scan: channels, track names and lengths of fixture files, the length text, and the
// `--scan --json` output on the whole corpus against the oracle's answers.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/SongScan.h"
#include "smf/MidiFileReader.h"
#include "tests/smf/SmfBytes.h"

namespace sv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::EndOfTrack;
using test::Header;
using test::Meta;
using test::Track;
using test::Vlq;

// SV_MIDI_CORPUS is a macro that names the corpus directory.
const fs::path kCorpus = SV_MIDI_CORPUS;

class SongScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs in parallel from sharing a directory.
        directory_ = fs::temp_directory_path() /
                     ("sv_song_scan_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const fs::path path = directory_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // The result is returned whatever Scan returned, so tests of failing files can still inspect
    // it.
    ScanResult ScanBytes(const Bytes& bytes, int16_t expectedResult = 0) {
        ScanResult result;
        EXPECT_EQ(Scan(Write("song.mid", bytes), result), expectedResult);
        return result;
    }

    fs::path directory_;
};

// Meta event type 0x03 is the track name in a Standard MIDI File.
Bytes Name(const std::string& text) {
    return Meta(0x03, Bytes(text.begin(), text.end()));
}
// Meta event 0x51 sets the tempo: three bytes, most significant first, of microseconds per quarter
// note.
Bytes Tempo(uint32_t tempo, uint32_t delta = 0) {
    return Meta(0x51, {uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)}, delta);
}
Bytes NoteOn(uint8_t channel, uint8_t velocity, uint32_t delta = 0) {
    // A note-on on key 60: status 0x90 with the channel in its low four bits.
    return Concat({Vlq(delta), {uint8_t(0x90 | channel), 60, velocity}});
}

// Expects 16 records indexed by channel, each either -1 (unused) or its own index; the map keeps
// only the used ones with their names.
std::map<int, std::string> UsedChannels(const ScanResult& result) {
    std::map<int, std::string> used;
    for (int channel = 0; channel < 16; ++channel) {
        const TrackNameRecord& record = result.records[channel];
        EXPECT_TRUE(record.channel == -1 || record.channel == channel);
        if (record.channel >= 0) {
            used[channel] = record.name;
        }
    }
    return used;
}

// Track 1 named A without notes, track 2 named B (or not) with notes on channel 0, track 3
// without a name with notes on channel 9.
Bytes ThreeTracks(bool nameB) {
    // Format 1, three tracks, 480 ticks per quarter note.
    return Concat({Header(1, 3, 480), Track(Concat({Name("A"), EndOfTrack()})),
                   Track(Concat({nameB ? Name("B") : Bytes{}, NoteOn(0, 90), NoteOn(0, 90, 10)})),
                   Track(Concat({NoteOn(9, 90, 5)}))});
}

// Without B, the name A from the first track is the latest name when the note-ons of the second
// track come; the third track's notes follow no name in their track.
TEST_F(SongScanTest, TrackNamesGoToTheChannelOfTheNextNoteOn) {
    EXPECT_EQ(UsedChannels(ScanBytes(ThreeTracks(true))),
              (std::map<int, std::string>{{0, "B"}, {9, kNoTrackName}}));
    EXPECT_EQ(UsedChannels(ScanBytes(ThreeTracks(false))),
              (std::map<int, std::string>{{0, "A"}, {9, kNoTrackName}}));
}

// The note-on at tick 9600 at 480 ticks per quarter is 20 quarters: 10 s at the default 500000, 20
// s at 1000000, and 5 s when the last tempo is 250000, even though the change only comes at tick
// 4800 (the whole length goes at the last tempo, not 12.5 s).
TEST_F(SongScanTest, LengthIsTheLatestSoundingNoteOnAtTheLastTempo) {
    const Bytes notes = Track(Concat({NoteOn(1, 80, 9600), NoteOn(2, 0, 200)}));
    struct Case {
        Bytes tempoTrack;
        int16_t seconds;
    } cases[] = {
        {Track(EndOfTrack()), 10},
        {Track(Tempo(1000000)), 20},
        {Track(Concat({Tempo(1000000), Tempo(250000, 4800)})), 5},
    };
    for (const Case& c : cases) {
        const ScanResult result = ScanBytes(Concat({Header(1, 2, 480), c.tempoTrack, notes}));
        EXPECT_EQ(result.length, c.seconds);
        // The velocity-0 note-on marks its channel but does not make the song longer.
        EXPECT_EQ(UsedChannels(result).count(2), 1u);
    }
}

TEST_F(SongScanTest, LongTrackNamesAreCutTo79Bytes) {
    const std::string longName(100, 'n');
    // A 100-byte name; only its first 79 bytes are kept.
    const Bytes file = Concat({Header(0, 1, 96), Track(Concat({Name(longName), NoteOn(4, 1)}))});
    EXPECT_EQ(UsedChannels(ScanBytes(file))[4], longName.substr(0, 79));
}

TEST_F(SongScanTest, UnreadableAndUnusualFiles) {
    ScanResult result;
    // A missing file gives -1 and no channels.
    EXPECT_EQ(Scan((directory_ / "missing.mid").string(), result), -1);
    EXPECT_TRUE(UsedChannels(result).empty());

    // A file that is not MIDI still scans with result 0, but has no channels and length 0.
    const ScanResult text = ScanBytes(Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    EXPECT_TRUE(UsedChannels(text).empty());
    EXPECT_EQ(text.length, 0);

    // Time code: 25 frames of 40 ticks; the notes count, the length does not.
    const uint16_t timeCode = (0xE7 << 8) | 40;
    const ScanResult smpte =
        ScanBytes(Concat({Header(0, 1, timeCode), Track(Concat({Name("X"), NoteOn(3, 9, 5000)}))}));
    EXPECT_EQ(UsedChannels(smpte), (std::map<int, std::string>{{3, "X"}}));
    EXPECT_EQ(smpte.length, 0);

    // Far too long for 16 bits: held at the largest length the field can say.
    const ScanResult huge = ScanBytes(
        Concat({Header(0, 1, 1), Track(Concat({Tempo(0xFFFFFF), NoteOn(0, 9, 0x0FFFFFFF)}))}));
    // 32767 is the largest value of the int16_t length.
    EXPECT_EQ(huge.length, 32767);
}

// The first scan leaves a tempo of 1 s and a name after the last note; the second, 384 ticks at 96
// per quarter, must come out at 4 quarters of the default tempo, 2 s, and with no name.
TEST_F(SongScanTest, NothingCarriesOverFromAnEarlierScan) {
    ScanBytes(Concat(
        {Header(0, 1, 96), Track(Concat({Tempo(1000000), NoteOn(0, 9, 960), Name("left over")}))}));
    const ScanResult second =
        ScanBytes(Concat({Header(0, 1, 96), Track(Concat({NoteOn(5, 9, 96 * 4)}))}));
    EXPECT_EQ(UsedChannels(second), (std::map<int, std::string>{{5, kNoTrackName}}));
    EXPECT_EQ(second.length, 2);
}

// Below 3600 s the text is mm:ss, from 3600 s on hh:mm:ss: 3725 s is 1 h, 2 min, 5 s; hours go
// past 24.
TEST(LengthText, MinutesBelowAnHourHoursFromThenOn) {
    EXPECT_EQ(LengthText(59), "00:59");
    EXPECT_EQ(LengthText(600), "10:00");
    EXPECT_EQ(LengthText(3599), "59:59");
    EXPECT_EQ(LengthText(3600), "01:00:00");
    EXPECT_EQ(LengthText(3725), "01:02:05");
    EXPECT_EQ(LengthText(40 * 3600 + 7), "40:00:07");  // a total of many songs
}

// Fails the test when the text is not valid JSON or not an array, and returns an empty array then.
QJsonArray ParseJson(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << text;
    EXPECT_TRUE(document.isArray());
    return document.array();
}

TEST_F(SongScanTest, JsonOutputEscapesRawTrackNames) {
    // The name mixes quotes, a backslash, control characters, a Latin-1 byte, a valid UTF-8
    // sequence and a trailing lead byte with nothing after it.
    const std::string awkward = std::string("say \"hi\"\\ \x01\t") + "\xE9t\xC3\xA9" + "\xC3";
    const std::string good =
        Write("a \"quoted\" name.mid",
              Concat({Header(0, 1, 480), Track(Concat({Name(awkward), NoteOn(9, 1, 960)}))}));
    const std::string missing = (directory_ / "missing.mid").string();
    std::ostringstream out;
    // One missing file makes the exit code 1, but both files are still reported.
    EXPECT_EQ(RunScanCommand({good, missing}, true, out), 1);

    const QJsonArray files = ParseJson(out.str());
    ASSERT_EQ(files.size(), 2);
    const QJsonObject first = files[0].toObject();
    EXPECT_EQ(first["file"].toString().toStdString(), good);
    EXPECT_EQ(first["result"].toInt(), 0);
    // 960 ticks at 480 per quarter and the default tempo: 2 quarters of 0.5 s, 1 s.
    EXPECT_EQ(first["seconds"].toInt(), 1);
    EXPECT_EQ(first["length_text"].toString(), "00:01");
    const QJsonArray channels = first["channels"].toArray();
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0].toObject()["channel"].toInt(), 9);
    // Latin-1 é, then a valid UTF-8 é, then a lone lead byte read as Latin-1.
    EXPECT_EQ(channels[0].toObject()["name"].toString(),
              QString::fromUtf8("say \"hi\"\\ \x01\t\xC3\xA9t\xC3\xA9\xC3\x83"));

    const QJsonObject second = files[1].toObject();
    EXPECT_EQ(second["result"].toInt(), -1);
    // A file that could not be read has null length fields instead of 0.
    EXPECT_TRUE(second["seconds"].isNull());
    EXPECT_TRUE(second["length_text"].isNull());
    EXPECT_TRUE(second["channels"].toArray().isEmpty());
}

TEST_F(SongScanTest, TextOutputListsResultLengthAndChannels) {
    const std::string good = Write("song.mid", ThreeTracks(true));
    std::ostringstream out;
    EXPECT_EQ(RunScanCommand({good}, false, out), 0);
    // All note-ons of ThreeTracks lie within a few ticks of the start, so the length is 0 s.
    EXPECT_EQ(out.str(), good +
                             "\n  result 0, length 0 s (00:00)\n  channel 0: B\n"
                             "  channel 9: No track name\n");
}

// Names and paths that would drive the user's terminal come out escaped: escape sequences,
// bell, line breaks, C1 controls and stray bytes; valid UTF-8 text stays as it is.
TEST_F(SongScanTest, TextOutputEscapesWhatWouldDriveTheTerminal) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // Control bytes come out as \x with two lowercase hex digits, a backslash is doubled, and a C1
    // control is escaped byte by byte both as UTF-8 (C2 9B) and as a lone byte.
    const Case cases[] = {
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"A\n  channel 5: fake", "A\\x0a  channel 5: fake"},
        {"tab\there\x7f", "tab\\x09here\\x7f"},
        {"csi \xC2\x9B"
         "31m and \x9B",
         "csi \\xc2\\x9b31m and \\x9b"},
        {"caf\xC3\xA9 \\ d", "caf\xC3\xA9 \\\\ d"},
    };
    for (const Case& c : cases) {
        const std::string song = Write(
            "song.mid", Concat({Header(0, 1, 480), Track(Concat({Name(c.name), NoteOn(0, 1)}))}));
        std::ostringstream out;
        EXPECT_EQ(RunScanCommand({song}, false, out), 0);
        // Escaping the line break keeps a name from forging a further "channel" line in this
        // output.
        EXPECT_EQ(out.str(),
                  song + "\n  result 0, length 0 s (00:00)\n  channel 0: " + c.shown + "\n")
            << c.shown;
    }
    const std::string strange = Write("bell\x07.mid", ThreeTracks(true));
    std::ostringstream out;
    RunScanCommand({strange}, false, out);
    // The file's path on the first line is escaped the same way as the names.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), (directory_ / "bell\\x07.mid").string());
}

// Files where the reader's rules end the read before the oracle's did (see the reader's
// corpus test): the scan uses what was read up to the error, so its channels and length come
// from that part of the file.
const std::set<std::string> kReadEndsEarly = {"edge/test-running-status-metaevent.mid"};

// `--scan --json` over the whole corpus ends, and for every file the oracle read it reports
// the channels with sounding notes and the length of the latest sounding note-on at the last
// tempo in reading order.
TEST(SongScanCorpus, JsonReportAgreesWithTheOracle) {
    // The oracle's expectations are under "files", keyed by each file's path relative to the
    // corpus.
    QFile oracleFile(QString::fromStdString((kCorpus / "oracle.json").string()));
    ASSERT_TRUE(oracleFile.open(QIODevice::ReadOnly));
    const QJsonObject oracle =
        QJsonDocument::fromJson(oracleFile.readAll()).object()["files"].toObject();

    std::vector<std::string> paths;
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
        if (entry.is_regular_file()) {
            paths.push_back(entry.path().string());
            // generic_string gives '/' separators, matching the oracle's keys.
            names.push_back(fs::relative(entry.path(), kCorpus).generic_string());
        }
    }
    std::ostringstream out;
    // Exit code 0 needs every corpus file to scan without error.
    EXPECT_EQ(RunScanCommand(paths, true, out), 0);
    const QJsonArray report = ParseJson(out.str());
    // The report has one entry per path, in the order given, so entry i belongs to names[i].
    ASSERT_EQ(report.size(), qsizetype(paths.size()));

    int compared = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const QJsonObject expected = oracle[QString::fromStdString(names[i])].toObject();
        // Files the oracle could not read and those in kReadEndsEarly are not compared.
        if (!expected["mido_ok"].toBool() || kReadEndsEarly.count(names[i]) != 0) {
            continue;
        }
        SCOPED_TRACE(names[i]);
        const QJsonObject ours = report[qsizetype(i)].toObject();
        EXPECT_EQ(ours["result"].toInt(), 0);

        std::set<int> ourChannels;
        for (const QJsonValue& c : ours["channels"].toArray()) {
            ourChannels.insert(c.toObject()["channel"].toInt());
        }
        std::set<int> sounding;
        for (const QString& channel : expected["note_on_by_channel"].toObject().keys()) {
            sounding.insert(channel.toInt());
        }
        // Every channel with a note-on in the oracle must be reported; equality is required only
        // without velocity-0 note-ons, since those also mark a channel.
        for (int channel : sounding) {
            EXPECT_EQ(ourChannels.count(channel), 1u) << "channel " << channel;
        }
        if (expected["note_on_velocity0"].toInt() == 0) {
            EXPECT_EQ(ourChannels, sounding);
        }

        // 500000 is the default when the oracle lists no tempo; the third element of each tempo
        // entry is the tempo, and the last one wins.
        uint32_t lastTempo = 500000;
        for (const QJsonValue& t : expected["tempos"].toArray()) {
            lastTempo = uint32_t(t.toArray()[2].toInteger());
        }
        const auto division = int16_t(expected["division"].toInt());
        const QJsonValue lastTick = expected["last_note_on_tick"];
        int seconds = 0;
        // A non-positive division (time code) or a file with no note-on gives 0 s, as the scan
        // reports.
        if (division > 0 && !lastTick.isNull()) {
            seconds = int(mfseconds(uint32_t(lastTick.toInteger()), division, lastTempo));
        }
        EXPECT_EQ(ours["seconds"].toInt(), seconds);
        EXPECT_EQ(ours["length_text"].toString().toStdString(), LengthText(seconds));
        ++compared;
    }
    // Keeps the test from passing when nearly every file is skipped.
    EXPECT_GT(compared, 30);
}

}  // namespace
}  // namespace sv
