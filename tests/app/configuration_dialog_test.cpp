// The configuration dialog driven by control id under the offscreen platform: what it shows
// when it opens, what OK stores and tells the player, which changes ask for the song to be
// opened again, the generator's own dialog, the help and the layout.
#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <fstream>

#include "ConfigDialogFixture.h"
#include "app/Playback.h"
#include "platform/files/DynamicLibrary.h"

namespace {

using svtest::ConfigDialogTest;
using svtest::MidiBytes;

// Whether a control of the shown dialog takes input.
bool Enabled(int id) {
    // Finds the dialog through Qt's active modal widget. Each control's object name is "id"
    // followed by its numeric id, for example "id101". Returns false when no dialog is shown or no
    // control has that id.
    QWidget* dialog = QApplication::activeModalWidget();
    QWidget* control =
        dialog == nullptr ? nullptr : dialog->findChild<QWidget*>(QString("id%1").arg(id));
    return control != nullptr && control->isEnabled();
}

// The File setting is a blank-separated list in which a path containing a blank is quoted, so it
// holds two songs. Stored generator 1 makes the list open at position 1. Choosing 2 and pressing
// OK stores 2 and requests a restart. The File text is left as it was, because no files were
// chosen.
TEST_F(ConfigDialogTest, ListsTheSongsAndTheCatalogueAndOkStoresTheChoice) {
    sv::WriteTextSetting(sv::Setting::File, "/m/a.mid \"/my music/b.mid\"");
    sv::WriteIntSetting(sv::Setting::Generator, 1);
    std::vector<std::string> generators;
    int selected = -2;
    int songs = 0;
    // RunWith returns the dialog's result: 1 after OK and 0 after Cancel, as the tests here check.
    intptr_t result = RunWith([&](sv::WindowHandle dialog) {
        generators = ListTexts(dialog, sv::kGeneratorListId);
        selected = sv::ListGetCurSel(dialog, sv::kGeneratorListId);
        songs = sv::ListCount(dialog, sv::kSongComboId);
        sv::SelectDlgItem(dialog, sv::kGeneratorListId, 2);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_EQ(result, 1);
    // Each entry is the one-based number in two digits, "  -  ", then the generator's name.
    EXPECT_EQ(generators,
              (std::vector<std::string>{"01  -  First", "02  -  Second", "03  -  Third"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(songs, 2);
    EXPECT_EQ(state_.songCount, 2);
    EXPECT_EQ(state_.songs[1], "/my music/b.mid");
    EXPECT_EQ(state_.currentGenerator, 2);
    EXPECT_EQ(state_.restartRequested, 1);  // another generator
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Generator, -1), 2);
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::File), "/m/a.mid \"/my music/b.mid\"");
}

TEST_F(ConfigDialogTest, WithoutSettingsTheDemoSongIsOfferedAndOkChangesNothingElse) {
    intptr_t result = RunWith([](sv::WindowHandle dialog) { sv::ClickDlgItem(dialog, sv::IDOK); });
    EXPECT_EQ(result, 1);
    // With no settings, the only song offered is the demo song in the install folder. In the mask,
    // bit k stands for channel k+1, so 0xFDFF has only bit 9 clear: channel 10.
    EXPECT_EQ(state_.songCount, 1);
    EXPECT_EQ(state_.songs[0], sv::InstallFilePath("FUNK.MID"));
    EXPECT_EQ(state_.currentGenerator, 0);
    EXPECT_EQ(state_.restartRequested, 0);
    EXPECT_EQ(state_.channelMask, 0xFDFF);  // every channel but 10 draws
}

TEST_F(ConfigDialogTest, FirstStartShowsTheDefaults) {
    std::vector<int> checked;
    bool controlBar = false;
    int generator = -2;
    int device = -2;
    RunWith([&](sv::WindowHandle dialog) {
        // Channel boxes run from kFirstChannelBoxId to +15 for channels 1 to 16, so k+1 records
        // each checked box's channel.
        for (int k = 0; k < 16; ++k) {
            if (sv::IsDlgButtonChecked(dialog, sv::kFirstChannelBoxId + k)) {
                checked.push_back(k + 1);
            }
        }
        controlBar = sv::IsDlgButtonChecked(dialog, sv::kControlBarBoxId);
        generator = sv::ListGetCurSel(dialog, sv::kGeneratorListId);
        device = sv::ListGetCurSel(dialog, sv::kDeviceListId);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_EQ(checked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(controlBar);
    EXPECT_EQ(generator, 0);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(state_.port, -1) << "the first entry is the mapper";
    EXPECT_EQ(state_.controlBarVisible, 1);
    // OK writes every key the dialog owns.
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Port, -9), 0);
    // 255 (0xFF) means channels 1 to 8 are all on. 253 (0xFD) has only bit 1 clear, so among
    // channels 9 to 16 only channel 10 is off.
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Channels1To8, -9), 255);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Channels9To16, -9), 253);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::ControlBar, -9), 1);
    EXPECT_EQ(sv::ReadTextSetting(sv::Setting::TotalTime), "00:00") << "FUNK.MID is missing";
}

TEST_F(ConfigDialogTest, CancelInOpenConfigurationClosesTheProgram) {
    // The hook runs once the dialog is shown and cancels it. Cancel at program start posts
    // WM_CLOSE and playback never starts.
    sv::SetDialogShownHook([](sv::WindowHandle dialog, const std::string&) {
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    sv::OpenConfiguration(state_);
    EXPECT_TRUE(Contains(DrainMessages(), sv::WM_CLOSE));
    EXPECT_EQ(state_.playing, 0);
}

TEST_F(ConfigDialogTest, CancelWritesNothing) {
    sv::WriteTextSetting(sv::Setting::File, "/m/a.mid");
    const intptr_t result = RunWith([](sv::WindowHandle dialog) {
        sv::SelectDlgItem(dialog, sv::kGeneratorListId, 2);
        sv::ClickDlgItem(dialog, sv::kFirstChannelBoxId);
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    // After Cancel, neither changed key was written, so each read returns its -9 default.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Generator, -9), -9);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Channels1To8, -9), -9);
}

TEST_F(ConfigDialogTest, ChannelBoxesAndControlBarReachTheSettingsAndTheState) {
    // 0x0F means channels 1 to 4. In the second byte, bit 7 is channel 16.
    sv::WriteIntSetting(sv::Setting::Channels1To8, 0x0F);
    sv::WriteIntSetting(sv::Setting::Channels9To16, 0x80);
    sv::WriteIntSetting(sv::Setting::ControlBar, 0);
    RunAndOk([](sv::WindowHandle dialog) {
        sv::ClickDlgItem(dialog, sv::kFirstChannelBoxId + 0);   // channel 1 off
        sv::ClickDlgItem(dialog, sv::kFirstChannelBoxId + 9);   // channel 10 on
        sv::ClickDlgItem(dialog, sv::kFirstChannelBoxId + 15);  // channel 16 off
        sv::ClickDlgItem(dialog, sv::kControlBarBoxId);
    });
    // Clicking channel 1 off turns 0x0F into 0x0E. Clicking channel 10 on and channel 16 off turns
    // 0x80 into 0x02.
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Channels1To8, -9), 0x0E);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::Channels9To16, -9), 0x02);
    EXPECT_EQ(sv::ReadIntSetting(sv::Setting::ControlBar, -9), 1);
    // The state's mask puts channels 9 to 16 in the high byte and channels 1 to 8 in the low byte,
    // so 0x02 and 0x0E combine to 0x020E.
    EXPECT_EQ(state_.channelMask, 0x020E);
    EXPECT_EQ(state_.controlBarVisible, 1);
}

TEST_F(ConfigDialogTest, AStoredGeneratorOutsideTheCatalogueOpensAtTheFirst) {
    // The catalogue has positions 0 to 2, so a stored 3 is outside it and the list opens at
    // position 0.
    sv::WriteIntSetting(sv::Setting::Generator, 3);
    int selected = -2;
    RunAndOk([&](sv::WindowHandle dialog) {
        selected = sv::ListGetCurSel(dialog, sv::kGeneratorListId);
    });
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(state_.currentGenerator, 0);
    EXPECT_EQ(state_.restartRequested, 0) << "the list still shows the position it opened at";
}

// Which changes need the song opened again.
TEST_F(ConfigDialogTest, OnlyChangesOfSongGeneratorDeviceOrParametersAskForARestart) {
    sv::WriteTextSetting(sv::Setting::File, Song("a.mid", svtest::NoteSong(1)) + " " +
                                                Song("b.mid", svtest::NoteSong(2)));
    struct Case {
        const char* change;
        std::function<void(sv::WindowHandle)> act;
        int16_t restart;
    };
    // A restart is decided by comparing with what the dialog opened with, not by counting changes:
    // the generator changed and changed back gives 0. Any choice in the song combo gives 1, even
    // choosing the song that is already current.
    const Case cases[] = {
        {"nothing", [](sv::WindowHandle) {}, 0},
        {"a channel box",
         [](sv::WindowHandle d) { sv::ClickDlgItem(d, sv::kFirstChannelBoxId + 3); }, 0},
        {"the control bar", [](sv::WindowHandle d) { sv::ClickDlgItem(d, sv::kControlBarBoxId); },
         0},
        {"the generator", [](sv::WindowHandle d) { sv::SelectDlgItem(d, sv::kGeneratorListId, 1); },
         1},
        {"the generator and back",
         [](sv::WindowHandle d) {
             sv::SelectDlgItem(d, sv::kGeneratorListId, 1);
             sv::SelectDlgItem(d, sv::kGeneratorListId, 0);
         },
         0},
        {"the device", [](sv::WindowHandle d) { sv::SelectDlgItem(d, sv::kDeviceListId, 1); }, 1},
        {"the song", [](sv::WindowHandle d) { sv::SelectDlgItem(d, sv::kSongComboId, 1); }, 1},
        {"the same song again",
         [](sv::WindowHandle d) { sv::SelectDlgItem(d, sv::kSongComboId, 0); }, 1},
    };
    for (const Case& c : cases) {
        state_.restartRequested = 1;  // the dialog clears it when it opens
        // Each case opens with song 0 current, so choosing position 0 is the same song.
        state_.currentSong = 0;
        RunAndOk(c.act);
        EXPECT_EQ(state_.restartRequested, c.restart) << c.change;
        // Back to the stored state for the next case.
        sv::WriteIntSetting(sv::Setting::Generator, 0);
        sv::WriteIntSetting(sv::Setting::Port, 0);
    }
}

TEST_F(ConfigDialogTest, CtrlHeldAtOkAsksForTheSongsOwnSettings) {
    RunAndOk([](sv::WindowHandle) {});
    EXPECT_EQ(state_.savePerSong, 0);
    // The key is pressed while the dialog is open and read when OK is pressed. It is released
    // afterwards, so the last run shows the request cleared again.
    RunAndOk([](sv::WindowHandle) { sv::SetKeyDown(sv::VK_CONTROL, true); });
    EXPECT_EQ(state_.savePerSong, 1);
    sv::SetKeyDown(sv::VK_CONTROL, false);
    RunAndOk([](sv::WindowHandle) {});
    EXPECT_EQ(state_.savePerSong, 0) << "the dialog clears the request when it opens";
}

// --- the generator's own dialog ----------------------------------------------------------

class ConfigureTest : public ConfigDialogTest {
  protected:
    // Loads the fixture plug-in into library slot 0. Generators 0 to 2 all use that slot, with
    // entry indexes 1 to 3. The final Calls() throws away whatever the plug-in logged while
    // loading, so each test sees only its own calls.
    void SetUp() override {
        ConfigDialogTest::SetUp();
        library_ = sv::LoadLibraryFile(std::string(SV_FIXTURE_DIR) + "/fixture_configurable.so");
        ASSERT_NE(library_, 0) << sv::LastLibraryError();
        state_.libraries[0] = library_;
        for (int k = 0; k < 3; ++k) {
            state_.generatorIndex[k] = static_cast<int16_t>(k + 1);
            state_.generatorLibrary[k] = 0;
        }
        Calls();
    }
    void TearDown() override {
        sv::UnloadLibrary(library_);
        ConfigDialogTest::TearDown();
    }
    // The calls the plug-in saw since the last look.
    std::string Calls() {
        using Text = const char* (*)();
        using Reset = void (*)();
        // FIXTURE_CALLS gives the plug-in's log and FIXTURE_RESET clears it. The text is copied
        // before the reset.
        std::string calls = reinterpret_cast<Text>(sv::FindExport(library_, "FIXTURE_CALLS"))();
        reinterpret_cast<Reset>(sv::FindExport(library_, "FIXTURE_RESET"))();
        return calls;
    }
    sv::LibraryHandle library_ = 0;
};

TEST_F(ConfigureTest, TheButtonFollowsTheGeneratorAndOpensItsDialogWithTheSongsChannels) {
    MidiBytes song;
    // Track names bind to channels: Piano to index 0 and Drums to index 9. The plug-in reports
    // them one-based as "1=Piano;10=Drums;".
    song.TrackName(0, "Piano").NoteOn(0, 0, 60, 100).TrackName(0, "Drums").NoteOn(0, 9, 36, 90);
    sv::WriteTextSetting(sv::Setting::File, Song("named.mid", song));
    std::vector<bool> enabled;
    RunAndOk([&](sv::WindowHandle dialog) {
        enabled.push_back(Enabled(sv::kConfigureButtonId));
        sv::SelectDlgItem(dialog, sv::kGeneratorListId, 1);
        enabled.push_back(Enabled(sv::kConfigureButtonId));
        sv::SelectDlgItem(dialog, sv::kGeneratorListId, 2);
        enabled.push_back(Enabled(sv::kConfigureButtonId));
        sv::ClickDlgItem(dialog, sv::kConfigureButtonId);
        // Back to the generator the dialog opened with: only the parameters changed.
        sv::SelectDlgItem(dialog, sv::kGeneratorListId, 0);
    });
    // The button is enabled at positions 0 and 2 and disabled at position 1.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Calls(), "Config(3,513);1=Piano;10=Drums;");
    EXPECT_EQ(state_.restartRequested, 1) << "new parameters need the generator bound again";
}

TEST_F(ConfigureTest, AGeneratorWithoutOptionsSaysSo) {
    sv::WriteIntSetting(sv::Setting::Generator, 1);
    RunAndOk([&](sv::WindowHandle dialog) {
        EXPECT_FALSE(Enabled(sv::kConfigureButtonId));
        // The button is disabled for it; the command can still arrive.
        sv::SendMessage(dialog, sv::WM_COMMAND, sv::kConfigureButtonId, sv::BN_CLICKED);
    });
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Configure: " + std::string(sv::kNoOptionsText)}));
    ASSERT_EQ(sv::MessageBoxLog().size(), 1u);
    EXPECT_FALSE(sv::MessageBoxLog()[0].dialogStyle) << "the standard message box";
    EXPECT_EQ(state_.restartRequested, 0);
}

TEST_F(ConfigDialogTest, ALibraryWithoutTheConfigurationEntryLeavesTheButtonDisabled) {
    // With this library in slot 0 behind generator 0, the button starts disabled.
    const sv::LibraryHandle library =
        sv::LoadLibraryFile(std::string(SV_FIXTURE_DIR) + "/fixture_three.so");
    ASSERT_NE(library, 0);
    state_.libraries[0] = library;
    state_.generatorIndex[0] = 1;
    bool enabled = true;
    RunAndOk([&](sv::WindowHandle dialog) { enabled = Enabled(sv::kConfigureButtonId); });
    sv::UnloadLibrary(library);
    EXPECT_FALSE(enabled);
}

// --- help and the layout -----------------------------------------------------------------

TEST_F(ConfigDialogTest, HelpOpensAtItsTopicAndOkOrCancelCloseIt) {
    // Writes a minimal help file that holds an anchor, so the help window can open.
    // HelpWindowContext reports the open topic, and 0 once help is closed, whichever of OK or
    // Cancel closed the dialog.
    std::ofstream(install_ / "SONOVIS.HLP") << "<html><body><a name=\"1005\">Setup</a></body>";
    for (int closer : {sv::IDOK, sv::IDCANCEL}) {
        uint32_t topic = 0;
        RunWith([&](sv::WindowHandle dialog) {
            sv::ClickDlgItem(dialog, sv::kConfigHelpButtonId);
            topic = sv::HelpWindowContext();
            sv::ClickDlgItem(dialog, closer);
        });
        EXPECT_EQ(topic, sv::kConfigHelpContext);
        EXPECT_EQ(sv::HelpWindowContext(), 0u) << "closed by " << closer;
    }
    std::filesystem::remove(install_ / "SONOVIS.HLP");
    // Once the file is removed, Help shows a message that contains the full expected path instead
    // of opening.
    RunAndOk([](sv::WindowHandle dialog) { sv::ClickDlgItem(dialog, sv::kConfigHelpButtonId); });
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Help: The help file " +
                                                        (install_ / "SONOVIS.HLP").string() +
                                                        " cannot be found."}));
}

TEST_F(ConfigDialogTest, TextsMnemonicsAndFramesAsTheTemplateSays) {
    const sv::DialogTemplate& t = sv::ConfigurationDialogTemplate();
    EXPECT_EQ(t.name, "CFGDLG");
    EXPECT_EQ(t.caption, "SONOVIS Configuration");
    QString lengthHeading;
    // The controls the headings' mnemonics move to (the widgets go with the dialog).
    QString deviceHeadingBuddy;
    QString generatorHeadingBuddy;
    int frames = 0;
    std::vector<std::pair<int, QKeySequence>> shortcuts;
    RunAndOk([&](sv::WindowHandle dialog) {
        QWidget* widget = QApplication::activeModalWidget();
        ASSERT_NE(widget, nullptr);
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            if (label->text().startsWith("Current Song Length")) {
                lengthHeading = label->text();
            } else if (label->text().contains("Device to Use")) {
                // A label's buddy is the control that its mnemonic moves focus to; "none" records
                // a heading that has no buddy.
                deviceHeadingBuddy = label->buddy() ? label->buddy()->objectName() : "none";
            } else if (label->text().contains("Image Generators")) {
                generatorHeadingBuddy = label->buddy() ? label->buddy()->objectName() : "none";
            }
        }
        // This counts every QFrame named "id-1", which includes labels. The static controls with
        // id -1 in the template are subtracted below, leaving 5 real frames.
        frames = static_cast<int>(widget->findChildren<QFrame*>("id-1").size());
        for (int id :
             {sv::kSelectFilesId, sv::kConfigureButtonId, sv::kColoursButtonId, sv::kAboutButtonId,
              sv::kKeyCommandsButtonId, sv::IDOK, sv::kConfigHelpButtonId, sv::IDCANCEL}) {
            // Qt derives a button's Alt shortcut from the & mnemonic in its text, so the shortcut
            // shows which letter the template marked.
            auto* button = widget->findChild<QAbstractButton*>(QString("id%1").arg(id));
            ASSERT_NE(button, nullptr) << id;
            shortcuts.emplace_back(id, button->shortcut());
        }
        EXPECT_EQ(sv::GetDlgItemText(dialog, sv::kSongLengthId), "--:--") << "FUNK.MID is missing";
    });
    EXPECT_EQ(lengthHeading, "Current Song Length & Total Time:");
    EXPECT_EQ(deviceHeadingBuddy, "id101");
    EXPECT_EQ(generatorHeadingBuddy, "id100");
    // Frames are QFrames, and labels (QLabel is a QFrame) carry the id -1 too.
    int labels = 0;
    for (const sv::DialogControl& control : t.controls) {
        labels += control.kind == sv::ControlKind::Static && control.id == -1 ? 1 : 0;
    }
    EXPECT_EQ(frames - labels, 5);
    const std::vector<std::pair<int, QKeySequence>> expected = {
        {sv::kSelectFilesId, QKeySequence(Qt::ALT | Qt::Key_F)},
        {sv::kConfigureButtonId, QKeySequence(Qt::ALT | Qt::Key_G)},
        {sv::kColoursButtonId, QKeySequence(Qt::ALT | Qt::Key_L)},
        {sv::kAboutButtonId, QKeySequence(Qt::ALT | Qt::Key_A)},
        {sv::kKeyCommandsButtonId, QKeySequence(Qt::ALT | Qt::Key_K)},
        {sv::IDOK, QKeySequence(Qt::ALT | Qt::Key_O)},
        {sv::kConfigHelpButtonId, QKeySequence(Qt::ALT | Qt::Key_H)},
        {sv::IDCANCEL, QKeySequence(Qt::ALT | Qt::Key_C)},
    };
    EXPECT_EQ(shortcuts, expected);
}

}  // namespace
