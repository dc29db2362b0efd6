// The colour configuration dialog under the offscreen platform: channel labels and disabled
// channels, the swatches, what OK writes to section "Colors" of image.ini (all sixteen keys
// and "random", out-of-range indices unchanged), Cancel and Help.
#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "DialogTestSupport.h"
#include "app/ColourDialog.h"
#include "imagelib/ColorPalette.h"
#include "platform/files/Profile.h"

namespace {

namespace fs = std::filesystem;
using Drive = std::function<void(sv::WindowHandle)>;

constexpr int kFirstButton = sv::kColourChannelButtonId;

class ColourDialogTest : public svtest::DialogTest {
  protected:
    intptr_t Run(uint16_t activeChannels, const Drive& drive) {
        return RunDriven(
            "COLOR_CFG", [&] { return sv::RunColourDialog(owner_, activeChannels, names_); },
            drive);
    }
    std::string IniPath() const { return (install_ / "image.ini").string(); }
    void WriteIni(const std::string& text) const { std::ofstream(IniPath()) << text; }
    std::string Stored(const std::string& key) const {
        return sv::ReadProfileString(IniPath(), "Colors", key, "<missing>");
    }
    static int Swatch(sv::WindowHandle dialog) {
        return sv::ListGetCurSel(dialog, sv::kColourSwatchesId);
    }

    std::array<std::string, 16> names_;
};

TEST_F(ColourDialogTest, ActiveChannelsAreLabelledAndTheOthersDisabled) {
    names_[0] = "Acoustic Grand Piano";
    names_[1] = "Bass";
    names_[2] = "Not in the song";
    names_[9] = "Caf\xE9 Ol\xE9 Orchestra";        // Latin-1, as many songs hold it
    names_[15] = "\xCE\xA9mega Synth Pad Deluxe";  // UTF-8: cut by characters, not bytes
    std::vector<std::string> labels;
    std::vector<bool> clickable;
    std::vector<bool> checked;
    std::vector<uint32_t> items;
    int swatch = -2;
    bool random = false;
    const intptr_t result = Run(0x8203, [&](sv::WindowHandle dialog) {
        for (int k = 0; k < 16; ++k) {
            labels.push_back(sv::GetDlgItemText(dialog, kFirstButton + k));
            checked.push_back(sv::IsDlgButtonChecked(dialog, kFirstButton + k));
        }
        for (int i = 0; i < sv::ListCount(dialog, sv::kColourSwatchesId); ++i) {
            items.push_back(sv::ListGetItemData(dialog, sv::kColourSwatchesId, i));
        }
        swatch = Swatch(dialog);
        random = sv::IsDlgButtonChecked(dialog, sv::kColourRandomId);
        // Clicking last: a click on an enabled button changes the current channel.
        for (int k = 0; k < 16; ++k) {
            clickable.push_back(sv::ClickDlgItem(dialog, kFirstButton + k));
        }
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(labels[0], "01 - Acoustic Grand");
    EXPECT_EQ(labels[1], "02 - Bass          ");
    EXPECT_EQ(labels[2], "Channel 3");
    EXPECT_EQ(labels[9], "10 - Caf\u00E9 Ol\u00E9 Orche");
    EXPECT_EQ(labels[15], "16 - \u03A9mega Synth Pa");
    for (int k = 0; k < 16; ++k) {
        const bool active = (0x8203 >> k & 1) != 0;
        EXPECT_EQ(clickable[k], active) << "channel " << k + 1;
        EXPECT_EQ(checked[k], k == 0) << "channel " << k + 1 << ": the lowest active is current";
    }
    EXPECT_EQ(items, std::vector<uint32_t>(sv::ColorPalette.begin(), sv::ColorPalette.end()));
    EXPECT_EQ(swatch, 0) << "channel 1's default without image.ini";
    EXPECT_TRUE(random) << "\"random\" defaults to 1";
}

TEST_F(ColourDialogTest, TheLowestActiveChannelIsCurrentAndEachButtonShowsItsColour) {
    WriteIni("[Colors]\nchannel10=7\n");
    bool channel2Checked = false;
    int swatchOfChannel2 = -2;
    int swatchOfChannel10 = -2;
    bool channel10Checked = false;
    Run(0x0202, [&](sv::WindowHandle dialog) {
        channel2Checked = sv::IsDlgButtonChecked(dialog, kFirstButton + 1);
        swatchOfChannel2 = Swatch(dialog);
        sv::ClickDlgItem(dialog, kFirstButton + 9);
        channel10Checked = sv::IsDlgButtonChecked(dialog, kFirstButton + 9) &&
                           !sv::IsDlgButtonChecked(dialog, kFirstButton + 1);
        swatchOfChannel10 = Swatch(dialog);
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    EXPECT_TRUE(channel2Checked);
    EXPECT_EQ(swatchOfChannel2, 2) << "white, channel 2's default";
    EXPECT_TRUE(channel10Checked);
    EXPECT_EQ(swatchOfChannel10, 7);
}

TEST_F(ColourDialogTest, OkWritesAllSixteenChannelsAndRandom) {
    WriteIni("[Grid]\nspeed1=3\n[Colors]\nchannel3=5\nrandom=1\n");
    const intptr_t result = Run(0xFFFF, [](sv::WindowHandle dialog) {
        sv::ClickDlgItem(dialog, kFirstButton + 2);
        sv::SelectDlgItem(dialog, sv::kColourSwatchesId, 4);  // the fifth swatch
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_EQ(result, 1);
    for (int channel = 1; channel <= 16; ++channel) {
        const int expected = channel == 3 ? 4 : sv::kDefaultColorIndex[channel - 1];
        EXPECT_EQ(Stored("channel" + std::to_string(channel)), std::to_string(expected))
            << "channel " << channel;
    }
    EXPECT_EQ(Stored("random"), "1");
    EXPECT_EQ(sv::ReadProfileString(IniPath(), "Grid", "speed1", ""), "3")
        << "other sections are kept";
}

TEST_F(ColourDialogTest, IndicesOutsideThePaletteSelectNoSwatchAndAreWrittenBackUnchanged) {
    WriteIni(
        "[Colors]\nchannel1=25\nchannel2=-1\nchannel4=abc\nchannel5= 7xyz\nchannel6=70000\n"
        "random=1\n");
    std::vector<int> swatches;
    Run(0xFFFF, [&](sv::WindowHandle dialog) {
        for (int k : {0, 1, 3, 4, 5}) {
            sv::ClickDlgItem(dialog, kFirstButton + k);
            swatches.push_back(Swatch(dialog));
        }
        sv::ClickDlgItem(dialog, sv::kColourRandomId);  // clears "Use Colors Randomly"
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    // A value that is no number reads as the channel's default, as the plug-ins read it.
    EXPECT_EQ(swatches, (std::vector<int>{-1, -1, 6, 7, -1}));
    EXPECT_EQ(Stored("channel1"), "25");
    EXPECT_EQ(Stored("channel2"), "-1");
    EXPECT_EQ(Stored("channel4"), "6");
    EXPECT_EQ(Stored("channel5"), "7");
    EXPECT_EQ(Stored("channel6"), "70000");
    EXPECT_EQ(Stored("random"), "0");
}

TEST_F(ColourDialogTest, WithoutActiveChannelsNothingIsCurrentAndAPickIsNotKept) {
    WriteIni("[Colors]\nchannel1=9\nrandom=0\n");
    int swatch = -2;
    int anyChecked = 0;
    int anyClickable = 0;
    bool random = true;
    Run(0, [&](sv::WindowHandle dialog) {
        for (int k = 0; k < 16; ++k) {
            anyChecked += sv::IsDlgButtonChecked(dialog, kFirstButton + k) ? 1 : 0;
            anyClickable += sv::ClickDlgItem(dialog, kFirstButton + k) ? 1 : 0;
        }
        swatch = Swatch(dialog);
        random = sv::IsDlgButtonChecked(dialog, sv::kColourRandomId);
        sv::SelectDlgItem(dialog, sv::kColourSwatchesId, 12);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_EQ(anyChecked, 0);
    EXPECT_EQ(anyClickable, 0);
    EXPECT_EQ(swatch, -1);
    EXPECT_FALSE(random);
    EXPECT_EQ(Stored("channel1"), "9");
    for (int channel = 2; channel <= 16; ++channel) {
        EXPECT_EQ(Stored("channel" + std::to_string(channel)),
                  std::to_string(sv::kDefaultColorIndex[channel - 1]));
    }
    EXPECT_EQ(Stored("random"), "0");
}

TEST_F(ColourDialogTest, HelpOpensTheColourTopicAndCancelWritesNothing) {
    fs::copy_file(fs::path(SV_BINARY_DIR) / "SONOVIS.HLP", install_ / "SONOVIS.HLP");
    uint32_t context = 0;
    const intptr_t result = Run(0xFFFF, [&](sv::WindowHandle dialog) {
        sv::ClickDlgItem(dialog, sv::kColourHelpId);
        context = sv::HelpWindowContext();
        sv::SelectDlgItem(dialog, sv::kColourSwatchesId, 12);
        sv::ClickDlgItem(dialog, sv::kColourRandomId);
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(context, sv::kColourHelpContext);
    EXPECT_EQ(context, 1022u);
    EXPECT_FALSE(fs::exists(IniPath()));
}

TEST_F(ColourDialogTest, ClosingTheWindowWritesNothing) {
    const intptr_t result = Run(0xFFFF, [](sv::WindowHandle dialog) {
        sv::SelectDlgItem(dialog, sv::kColourSwatchesId, 12);
        QApplication::activeModalWidget()->close();
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(IniPath()));
}

TEST_F(ColourDialogTest, AColourFileThatCannotBeWrittenIsReported) {
    fs::create_directories(IniPath());  // a directory where the file should be
    const intptr_t result =
        Run(0xFFFF, [](sv::WindowHandle dialog) { sv::ClickDlgItem(dialog, sv::IDOK); });
    EXPECT_EQ(result, 1);
    const std::vector<sv::ShownMessageBox> boxes = sv::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find(IniPath()), std::string::npos) << boxes[0].text;
}

}  // namespace
