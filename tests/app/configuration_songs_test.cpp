// The songs in the configuration dialog under the offscreen platform: the file selection and
// its limit of 50, the per-song markers, the current song's channels and length, and the
// stored total time.
#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <fstream>

#include "ConfigDialogFixture.h"
#include "app/SongList.h"

namespace {

using svtest::ConfigDialogTest;
using svtest::MidiBytes;

// Chooses `names` in the shown file dialog and presses its Open button.
void ChooseFiles(const std::vector<std::string>& names) {
    // The file dialog must be the active modal widget. Quoted names separated by blanks select
    // several files at once, and trimming drops the trailing blank.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog";
    QString selection;
    for (const std::string& name : names) {
        selection += QString("\"%1\" ").arg(QString::fromStdString(name));
    }
    dialog->selectFile(selection.trimmed());
    // QFileDialog's own accept is not public, so it is called through QDialog's public slot. It
    // closes the dialog as if Open had been pressed.
    static_cast<QDialog*>(dialog)->accept();
}

class SongSelectionTest : public ConfigDialogTest {
  protected:
    // `count` one-second songs in a folder whose name has a blank.
    std::vector<std::string> MakeSongs(int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char name[32];
            // Extensions alternate between "mid" and "MID" (song00.mid, song01.MID, …), so the
            // checks can see that case is kept.
            std::snprintf(name, sizeof name, "song%02d.%s", i, i % 2 == 0 ? "mid" : "MID");
            Song("my songs/" + std::string(name), svtest::NoteSong(1));
            names.push_back(name);
        }
        return names;
    }
    std::string Folder() const { return (root_ / "my songs").string(); }

    // Opens the dialog, selects `names` of the folder in the file dialog, then presses OK.
    void SelectAndOk(const std::vector<std::string>& names) {
        sv::WriteTextSetting(sv::Setting::FilePath, Folder());
        sv::WriteTextSetting(sv::Setting::TotalTime, "99:00");  // no scan at opening
        // Song 3 is current before the choice; a new selection must bring it back to 0.
        state_.currentSong = 3;
        RunWith(
            [&](sv::WindowHandle dialog) {
                sv::ClickDlgItem(dialog, sv::kSelectFilesId);
                comboCount_ = sv::ListCount(dialog, sv::kSongComboId);
                comboSelection_ = sv::ListGetCurSel(dialog, sv::kSongComboId);
                total_ = sv::GetDlgItemText(dialog, sv::kTotalTimeId);
                sv::ClickDlgItem(dialog, sv::IDOK);
            },
            [&](const std::string& name) {
                shown_.push_back(name);
                if (name == "#OpenFile") {
                    ChooseFiles(names);
                }
            });
    }

    int comboCount_ = 0;
    int comboSelection_ = -2;
    std::string total_;
    std::vector<std::string> shown_;
};

TEST_F(SongSelectionTest, FiftyFilesAreKeptWholeAndStoredQuoted) {
    const std::vector<std::string> names = MakeSongs(50);
    sv::SetProgressDelay(0);  // so that the progress window shows for this short scan
    SelectAndOk(names);
    EXPECT_EQ(state_.songCount, 50);
    EXPECT_EQ(comboCount_, 50);
    EXPECT_EQ(comboSelection_, 0);
    EXPECT_EQ(state_.currentSong, 0);
    EXPECT_EQ(state_.restartRequested, 1);
    // Names keep their case; a path with a blank survives the round trip through "file".
    EXPECT_EQ(state_.songs[1], Folder() + "/song01.MID");
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(Folder() + "/" + name);
    }
    // The split limit is 100, so all 50 stored entries come back. More than 1024 characters shows
    // the stored list is not cut short.
    EXPECT_EQ(sv::SplitFileList(sv::ReadTextSetting(sv::Setting::File), 100), paths);
    EXPECT_GT(sv::ReadTextSetting(sv::Setting::File).size(), 1024u) << "no cut at 1,023";
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::FilePath), Folder());
    // Fifty one-second songs add up to "00:50".
    EXPECT_EQ(total_, "00:50");
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::TotalTime), "00:50");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(shown_, (std::vector<std::string>{"#OpenFile", "#Progress"}));
}

TEST_F(SongSelectionTest, TheFiftyFirstFileIsDroppedWithAMessage) {
    const std::vector<std::string> names = MakeSongs(51);
    SelectAndOk(names);
    // Of 51 chosen files only the first 50, song00 to song49, are kept. The message uses the
    // dialog style.
    EXPECT_EQ(state_.songCount, 50);
    EXPECT_EQ(comboCount_, 50);
    EXPECT_EQ(state_.songs[49], Folder() + "/" + names[49]);
    EXPECT_EQ(sv::SplitFileList(sv::ReadTextSetting(sv::Setting::File), 100).size(), 50u);
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Error: " + std::string(sv::kTooManyFilesText)}));
    EXPECT_TRUE(sv::MessageBoxLog()[0].dialogStyle);
    EXPECT_EQ(shown_, (std::vector<std::string>{"#OpenFile", "#MessageBox"}))
        << "a short scan shows no progress window";
}

TEST_F(SongSelectionTest, OneFileIsTheWholeListAndCancelKeepsTheOldOne) {
    MakeSongs(2);
    sv::WriteTextSetting(sv::Setting::File, "/old/a.mid /old/b.mid");
    SelectAndOk({"song01.MID"});
    EXPECT_EQ(state_.songCount, 1);
    EXPECT_EQ(state_.songs[0], Folder() + "/song01.MID");
    EXPECT_EQ(state_.songs[1], "") << "no song of the old list stays behind";
    // One chosen file replaces the whole list. It is stored quoted because its folder name has a
    // blank.
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::File), "\"" + Folder() + "/song01.MID\"");

    sv::WriteTextSetting(sv::Setting::File, "/old/a.mid /old/b.mid");
    RunWith(
        [](sv::WindowHandle dialog) {
            sv::ClickDlgItem(dialog, sv::kSelectFilesId);
            sv::ClickDlgItem(dialog, sv::IDOK);
        },
        [](const std::string& name) {
            if (name == "#OpenFile") {
                // Rejecting the file dialog keeps the old two-song list and asks for no restart.
                static_cast<QDialog*>(QApplication::activeModalWidget())->reject();
            }
        });
    EXPECT_EQ(state_.songCount, 2);
    EXPECT_EQ(state_.songs[1], "/old/b.mid");
    EXPECT_EQ(state_.restartRequested, 0);
}

TEST_F(ConfigDialogTest, SongsWithTheirOwnFilesAreMarked) {
    struct Case {
        const char* song;
        std::vector<const char*> ownFiles;
        const char* entry;
    };
    // A song is marked " *" when an .ini with its base name exists and " ^" for an .mkp. The own
    // file's extension must match the letters' case of the song's extension, so "wrongcase.INI"
    // does not count for ".mid". A .kar song gets no marker.
    const Case cases[] = {
        {"plain.mid", {}, "plain.mid"},
        {"settings.mid", {"settings.ini"}, "settings.mid *"},
        {"KEYS.MID", {"KEYS.MKP"}, "KEYS.MID ^"},
        {"Both.Mid", {"Both.Ini", "Both.Mkp"}, "Both.Mid * ^"},
        {"wrongcase.mid", {"wrongcase.INI"}, "wrongcase.mid"},
        {"karaoke.kar", {"karaoke.ini"}, "karaoke.kar"},
    };
    std::vector<std::string> songs;
    for (const Case& c : cases) {
        songs.push_back(Song(c.song, svtest::NoteSong(1)));
        for (const char* own : c.ownFiles) {
            std::ofstream(root_ / own) << "[SonoVis]\n";
        }
    }
    sv::WriteTextSetting(sv::Setting::File, sv::JoinFileList(songs));
    std::vector<std::string> entries;
    RunAndOk([&](sv::WindowHandle dialog) { entries = ListTexts(dialog, sv::kSongComboId); });
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i], cases[i].entry);
    }
}

TEST_F(ConfigDialogTest, TheCurrentSongShowsItsChannelsAndLength) {
    MidiBytes named;
    named.TrackName(0, "Piano").NoteOn(0, 0, 60, 100).TrackName(0, "Drums").NoteOn(0, 9, 36, 90);
    // The arithmetic counts 960 ticks per second: (2×60+5)×960 places the last note at 125
    // seconds.
    named.NoteOn(2 * 960 * 60 + 5 * 960, 0, 62, 80);  // the last note 2 minutes 5 seconds in
    const std::string first = Song("one.mid", svtest::NoteSong(3, 4));
    const std::string second = Song("named.mid", named);
    sv::WriteTextSetting(sv::Setting::File,
                         sv::JoinFileList({first, second, (root_ / "gone.mid").string()}));
    state_.currentSong = 1;
    std::vector<std::vector<std::string>> channels;
    std::vector<std::string> lengths;
    std::string total;
    RunAndOk([&](sv::WindowHandle dialog) {
        total = sv::GetDlgItemText(dialog, sv::kTotalTimeId);
        // -1 reads the controls as opened, showing current song 1. Then songs 0 and 2 are chosen.
        for (int song : {-1, 0, 2}) {
            if (song >= 0) {
                sv::SelectDlgItem(dialog, sv::kSongComboId, song);
            }
            channels.push_back(ListTexts(dialog, sv::kChannelListId));
            lengths.push_back(sv::GetDlgItemText(dialog, sv::kSongLengthId));
        }
        // Choosing song 1 again leaves the current song where it started.
        sv::SelectDlgItem(dialog, sv::kSongComboId, 1);
    });
    EXPECT_EQ(channels, (std::vector<std::vector<std::string>>{
                            {"01  -  Piano", "10  -  Drums"}, {"05  -  No track name"}, {}}));
    EXPECT_EQ(lengths, (std::vector<std::string>{"02:05", "00:03", "--:--"}));
    // 02:05 plus 00:03 makes 02:08; the missing file adds nothing.
    EXPECT_EQ(total, "02:08") << "a song that cannot be read adds nothing";
    EXPECT_EQ(state_.currentSong, 1);
}

TEST_F(ConfigDialogTest, TheStoredTotalTimeSparesTheScanAtOpening) {
    sv::WriteTextSetting(sv::Setting::File, Song("one.mid", svtest::NoteSong(3)));
    sv::WriteTextSetting(sv::Setting::TotalTime, "12:34");
    std::string total;
    RunAndOk(
        [&](sv::WindowHandle dialog) { total = sv::GetDlgItemText(dialog, sv::kTotalTimeId); });
    // A stored total is shown as it is, even though the one song lasts only 3 seconds.
    EXPECT_EQ(total, "12:34");
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::TotalTime), "12:34");

    sv::WriteTextSetting(sv::Setting::TotalTime, "");
    RunAndOk(
        [&](sv::WindowHandle dialog) { total = sv::GetDlgItemText(dialog, sv::kTotalTimeId); });
    // An empty stored total makes the dialog scan the songs, show 00:03 and store it.
    EXPECT_EQ(total, "00:03");
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::TotalTime), "00:03");
}

TEST_F(ConfigDialogTest, AnEmptySongListOpensWithoutSongs) {
    sv::WriteTextSetting(sv::Setting::File, "");
    state_.currentSong = 2;
    int count = -1;
    RunAndOk([&](sv::WindowHandle dialog) { count = sv::ListCount(dialog, sv::kSongComboId); });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(state_.songCount, 0);
    // With no songs, current song 2 is brought back to 0.
    EXPECT_EQ(state_.currentSong, 0);
}

}  // namespace
