// The parameter dialog of the built plug-ins, run through IMAGE_CONFIG under the offscreen
// Qt platform and driven with the dialog runner's test functions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "imagelib/ImageExports.h"
#include "platform/qt/Gui.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Window.h"
#include "tests/imagelib/ImageTestDirs.h"
#include "tests/imagelib/PluginLoader.h"

// Under the leak checker: fontconfig keeps some of what it allocates while Qt lays out the
// dialog's text and frees it only at its own exit; that is not a leak of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // Opens the parameter dialog of the built plug-ins through their Image_Config export on the Qt
    // offscreen platform and drives it from a hook that runs once the dialog is shown. The tests
    // check control texts, scroll positions and ranges, visibility, the image.ini keys written on
    // OK, and the help window. A global environment starts the GUI once for the whole program; Run
    // installs the hook and a watchdog, makes the blocking configuration call and removes the hook
    // afterwards. Dialog items follow a fixed layout: each row has label 100 + row, scroll bar 120
    // + row and edit box 140 + row, the parameter radio buttons start at 160, 159 resets to
    // defaults and 998 opens help. The returned suppression text tells the leak checker to ignore
    // what it traces to libfontconfig.
    return "leak:libfontconfig.so\n";
}

namespace {

// Starts the GUI once before the first test and stops it after the last.
class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // setenv with overwrite 0 keeps any platform already set in the environment.
        ASSERT_TRUE(sv::StartGui(argc_, argv_));
    }
    void TearDown() override { sv::StopGui(); }

  private:
    // Writable storage for a one-entry argv holding the program name, kept in members so it lives
    // as long as the environment does.
    int argc_ = 1;
    char name_[16] = "param_dialog";
    char* argv_[2] = {name_, nullptr};
};

// gtest takes ownership of the environment; the variable only makes the registration happen during
// static initialisation.
[[maybe_unused]] auto* const guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

using Drive = std::function<void(sv::WindowHandle dialog)>;

class ParamDialogTest : public ::testing::Test {
  protected:
    // Runs generator `number`'s dialog of plug-in `library` and lets `drive` act on it once it
    // is shown; a watchdog ends a dialog that `drive` left open.
    void Run(svtest::Plugin& plugin, int16_t number, uint16_t mask, const Drive& drive) {
        const auto config = plugin.Get<sv::ImageConfigFunction>("Image_Config");
        ASSERT_NE(config, nullptr);
        // Stays 0 unless the hook ran, which the check after the call relies on.
        sv::WindowHandle shown = 0;
        bool watchdogFired = false;
        // The hook runs inside the blocking config call once the dialog is visible, and drive has
        // to close the dialog itself.
        sv::SetDialogShownHook([&](sv::WindowHandle dialog, const std::string& name) {
            shown = dialog;
            shownTemplate_ = name;
            drive(dialog);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Ends a still-open dialog with result -2 so that config returns instead of hanging the
        // suite.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            watchdogFired = true;
            if (shown != 0) {
                sv::EndDialog(shown, -2);
            }
        });
        watchdog.start(15000);
        // Blocks until the dialog ends; mask selects the channels whose rows are shown, and names_
        // supplies the track names for their labels.
        config(0, number, mask, names_.data());
        watchdog.stop();
        // The hook captures locals of this call by reference, so it must be removed before they go
        // out of scope.
        sv::SetDialogShownHook(nullptr);
        EXPECT_NE(shown, 0) << "the dialog was not shown";
        EXPECT_FALSE(watchdogFired) << "the dialog had to be ended by the watchdog";
    }

    static std::string Text(sv::WindowHandle dialog, int id) {
        return sv::GetDlgItemText(dialog, id);
    }
    // Scroll position of the scroll bar for row 0 to 15, i.e. item 120 + row.
    static int Thumb(sv::WindowHandle dialog, int row) {
        return sv::GetScrollPos(sv::GetDlgItem(dialog, 120 + row));
    }
    static bool Visible(sv::WindowHandle dialog, int id) {
        return sv::IsWindowVisible(sv::GetDlgItem(dialog, id));
    }
    // The scroll bar widget of a row of the open dialog, for its range.
    static QScrollBar* ScrollBarWidget(int row) {
        // Dialog items appear as widgets named id<number>, e.g. id125 for row 5; the modal dialog
        // is searched first, then every visible top-level window.
        const QString name = QStringLiteral("id%1").arg(120 + row);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* bar = modal->findChild<QScrollBar*>(name)) {
                return bar;
            }
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) {
                if (auto* bar = top->findChild<QScrollBar*>(name)) {
                    return bar;
                }
            }
        }
        return nullptr;
    }
    static void ExpectRange(int row, int minimum, int maximum) {
        QScrollBar* bar = ScrollBarWidget(row);
        ASSERT_NE(bar, nullptr) << "row " << row;
        EXPECT_EQ(bar->minimum(), minimum) << "row " << row;
        EXPECT_EQ(bar->maximum(), maximum) << "row " << row;
    }

    template <typename Function>
    static Function Export(svtest::Plugin& plugin, const char* name) {
        return plugin.Get<Function>(name);
    }

    svtest::ImageTestDirs dirs_;
    // Track names for channels 1 to 4, with the rest left null; the third name is longer than a
    // label's name field.
    std::array<const char*, 16> names_ = {"Piano", "Bass", "A very long track name", "Drums"};
    std::string shownTemplate_;
};

TEST_F(ParamDialogTest, GridWithoutImageIniShowsZerosAndItsRanges) {
    svtest::Plugin plugin(1);
    Run(plugin, 4, 0xFFFF, [&](sv::WindowHandle dialog) {
        EXPECT_EQ(sv::GetWindowTitle(dialog), "Grid Configuration");
        EXPECT_EQ(Text(dialog, 160), "Object Size");
        EXPECT_EQ(Text(dialog, 161), "Shrink/Expand Rate");
        // Object Size (160) is selected on opening; clicking 161 switches every row to
        // Shrink/Expand Rate.
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, 160));
        EXPECT_FALSE(sv::IsDlgButtonChecked(dialog, 161));
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(Text(dialog, 140 + row), "0") << row;
            EXPECT_EQ(Thumb(dialog, row), 0) << row;
            // Object Size uses 0 to 150 from its range text 0,150,0.
            ExpectRange(row, 0, 150);
        }
        sv::ClickDlgItem(dialog, 161);
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, 161));
        EXPECT_FALSE(sv::IsDlgButtonChecked(dialog, 160));
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(Text(dialog, 140 + row), "0") << row;
            // Shrink/Expand Rate uses -30 to 30.
            ExpectRange(row, -30, 30);
        }
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    EXPECT_EQ(shownTemplate_, "PARAMS2_CFG");
    // Cancel must not create the file.
    EXPECT_FALSE(std::filesystem::exists(dirs_.IniPath())) << "Cancel wrote image.ini";
}

TEST_F(ParamDialogTest, TypedValuesAreClampedWithoutRewritingTheBox) {
    dirs_.Write("Grid", "objectsize3", "400");  // beyond the range, as Init would use it
    svtest::Plugin plugin(1);
    Run(plugin, 4, 0xFFFF, [&](sv::WindowHandle dialog) {
        // The out-of-range value is clamped the moment its box shows it.
        EXPECT_EQ(Text(dialog, 142), "400");
        // The 400 from the file puts the thumb at the maximum, 150.
        EXPECT_EQ(Thumb(dialog, 2), 150);

        // Typed text stays in the box exactly as typed; only the thumb is clamped, here to 150.
        sv::TypeDlgItemText(dialog, 141, "999");
        EXPECT_EQ(Text(dialog, 141), "999");
        EXPECT_EQ(Thumb(dialog, 1), 150);

        sv::TypeDlgItemText(dialog, 143, "-5");
        EXPECT_EQ(Text(dialog, 143), "-5");
        // -5 lies below the minimum of 0.
        EXPECT_EQ(Thumb(dialog, 3), 0);

        sv::TypeDlgItemText(dialog, 144, "77");
        sv::TypeDlgItemText(dialog, 145, "12");
        sv::TypeDlgItemText(dialog, 145, "xy");  // not a number: 0
        // Row 4 keeps 77, and row 5 reads 0 because the non-number replaced 12.
        EXPECT_EQ(Thumb(dialog, 4), 77);
        EXPECT_EQ(Thumb(dialog, 5), 0);

        sv::ClickDlgItem(dialog, 161);
        // After switching to Shrink/Expand Rate, -31 clamps to that range's minimum of -30.
        sv::TypeDlgItemText(dialog, 140, "-31");
        EXPECT_EQ(Thumb(dialog, 0), -30);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    // OK writes the clamped values. Row 1 is channel 2, so the typed 999 becomes objectsize2=150,
    // and the 400 from the file becomes 150 as well.
    EXPECT_EQ(dirs_.Read("Grid", "objectsize2"), "150");
    EXPECT_EQ(dirs_.Read("Grid", "objectsize3"), "150");
    EXPECT_EQ(dirs_.Read("Grid", "objectsize4"), "0");
    EXPECT_EQ(dirs_.Read("Grid", "objectsize5"), "77");
    EXPECT_EQ(dirs_.Read("Grid", "objectsize6"), "0");
    EXPECT_EQ(dirs_.Read("Grid", "sizeinc1"), "-30");
    // Untouched entries are written too, as 0.
    EXPECT_EQ(dirs_.Read("Grid", "sizeinc2"), "0");
}

TEST_F(ParamDialogTest, HiddenRowsForChannelsOutsideTheMaskAndOkWritesEveryKey) {
    svtest::Plugin plugin(1);
    // Mask 0x0005 has bits 0 and 2 set, so only rows 0 and 2 (channels 1 and 3) are visible.
    Run(plugin, 4, 0x0005, [&](sv::WindowHandle dialog) {
        for (int row = 0; row < 16; ++row) {
            const bool shown = row == 0 || row == 2;
            EXPECT_EQ(Visible(dialog, 100 + row), shown) << row;
            EXPECT_EQ(Visible(dialog, 120 + row), shown) << row;
            EXPECT_EQ(Visible(dialog, 140 + row), shown) << row;
        }
        // Names padded or cut to 14 characters.
        EXPECT_EQ(Text(dialog, 100), "01 - Piano         ");
        // Piano is padded with nine blanks to fill 14 characters, and the long name is cut to A
        // very long tr.
        EXPECT_EQ(Text(dialog, 102), "03 - A very long tr");
        // A row outside the mask is labelled with its channel number instead of the track name
        // Bass.
        EXPECT_EQ(Text(dialog, 101), "MIDI Channel 2");
        sv::TypeDlgItemText(dialog, 142, "33");
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    for (int channel = 1; channel <= 16; ++channel) {
        const std::string n = std::to_string(channel);
        // OK writes both keys for all 16 channels, hidden ones included; only channel 3 was typed.
        EXPECT_EQ(dirs_.Read("Grid", "objectsize" + n), channel == 3 ? "33" : "0") << n;
        EXPECT_EQ(dirs_.Read("Grid", "sizeinc" + n), "0") << n;
    }
}

TEST_F(ParamDialogTest, DefaultValuesResetEveryParameterButSaveNothingYet) {
    for (int channel = 1; channel <= 16; ++channel) {
        const std::string n = std::to_string(channel);
        // Every channel starts away from the Sparks defaults in all three parameters.
        dirs_.Write("Sparks", "speed" + n, "50");
        dirs_.Write("Sparks", "objectsize" + n, "100");
        dirs_.Write("Sparks", "sizeinc" + n, "-7");
    }
    svtest::Plugin plugin(1);
    Run(plugin, 5, 0xFFFF, [&](sv::WindowHandle dialog) {
        EXPECT_EQ(sv::GetWindowTitle(dialog), "Sparks Configuration");
        // The three-parameter template has a third radio button, 162.
        EXPECT_EQ(Text(dialog, 162), "Shrink/Expand Rate");
        sv::ClickDlgItem(dialog, 161);
        EXPECT_EQ(Text(dialog, 147), "100");
        // 159 resets every parameter of every channel to its default: object size to 25 from
        // 4,120,25, speed to 10 and size increment to 0.
        sv::ClickDlgItem(dialog, 159);
        EXPECT_EQ(Text(dialog, 147), "25");
        EXPECT_EQ(Thumb(dialog, 7), 25);
        // The reset values are not written before OK.
        EXPECT_EQ(dirs_.Read("Sparks", "objectsize8"), "100");
        sv::ClickDlgItem(dialog, 160);
        // Back on Speed, the reset default of 10 shows.
        EXPECT_EQ(Text(dialog, 140), "10");
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_EQ(shownTemplate_, "PARAMS3_CFG");
    for (int channel = 1; channel <= 16; ++channel) {
        const std::string n = std::to_string(channel);
        EXPECT_EQ(dirs_.Read("Sparks", "speed" + n), "10");
        EXPECT_EQ(dirs_.Read("Sparks", "objectsize" + n), "25");
        EXPECT_EQ(dirs_.Read("Sparks", "sizeinc" + n), "0");
    }
}

TEST_F(ParamDialogTest, ScrollBarsStepTheDesktopWay) {
    dirs_.Write("Grid", "objectsize1", "50");
    svtest::Plugin plugin(1);
    Run(plugin, 4, 0xFFFF, [&](sv::WindowHandle dialog) {
        struct Step {
            uint32_t code;
            int position;
            int expected;
        };
        // Starting from 50, line steps move by 1 and page steps by 10. Thumb codes set the given
        // position and end-scroll keeps it. From 145 a page right stops at 150, and from 5 a page
        // left stops at 0.
        const Step steps[] = {
            {sv::SB_LINERIGHT, 0, 51},        {sv::SB_LINELEFT, 0, 50},
            {sv::SB_PAGERIGHT, 0, 60},        {sv::SB_PAGELEFT, 0, 50},
            {sv::SB_THUMBTRACK, 77, 77},      {sv::SB_ENDSCROLL, 0, 77},
            {sv::SB_THUMBPOSITION, 145, 145}, {sv::SB_PAGERIGHT, 0, 150},
            {sv::SB_LINERIGHT, 0, 150},       {sv::SB_THUMBPOSITION, 5, 5},
            {sv::SB_PAGELEFT, 0, 0},          {sv::SB_LINELEFT, 0, 0},
            {sv::SB_LINERIGHT, 0, 1},
        };
        for (const Step& step : steps) {
            // Only the thumb codes use the position argument; the line and page steps pass 0.
            sv::ScrollDlgItem(dialog, 120, step.code, step.position);
            EXPECT_EQ(Text(dialog, 140), std::to_string(step.expected)) << "code " << step.code;
            EXPECT_EQ(Thumb(dialog, 0), step.expected) << "code " << step.code;
        }
        EXPECT_EQ(Text(dialog, 141), "0");  // other rows keep their values
        sv::ClickDlgItem(dialog, 161);
        // Row 1 under Shrink/Expand Rate: -12, then two page lefts give -22 and -32, the second
        // clamped to -30.
        sv::ScrollDlgItem(dialog, 121, sv::SB_THUMBTRACK, -12);
        EXPECT_EQ(Text(dialog, 141), "-12");
        sv::ScrollDlgItem(dialog, 121, sv::SB_PAGELEFT);
        sv::ScrollDlgItem(dialog, 121, sv::SB_PAGELEFT);
        EXPECT_EQ(Text(dialog, 141), "-30");
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    // The last step left row 0 at 1.
    EXPECT_EQ(dirs_.Read("Grid", "objectsize1"), "1");
    EXPECT_EQ(dirs_.Read("Grid", "sizeinc2"), "-30");
}

TEST_F(ParamDialogTest, AfterInitTheDialogStartsFromTheLiveValues) {
    dirs_.Write("Grid", "objectsize1", "30");
    svtest::Plugin plugin(1);
    // The plug-in's exports are called directly to run the generator outside the dialog.
    const auto init = Export<void (*)()>(plugin, "Grid_Init");
    const auto key = Export<int16_t (*)(int16_t)>(plugin, "Grid_Key");
    ASSERT_TRUE(init && key);
    init();
    // 0x0275 splits into key code 0x75 and selector 2, so channel 2's object size goes from the
    // missing value 0 to 2.
    ASSERT_EQ(key(0x0275), 1);                 // channel 2's object size + 2
    dirs_.Write("Grid", "objectsize2", "99");  // not read again: the generator runs with 2
    Run(plugin, 4, 0xFFFF, [&](sv::WindowHandle dialog) {
        EXPECT_EQ(Text(dialog, 140), "30");
        // Once Init has run, the dialog shows the generator's live values instead of rereading the
        // file.
        EXPECT_EQ(Text(dialog, 141), "2");
        EXPECT_EQ(Text(dialog, 142), "0");
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
    // Cancel leaves the file as it was written.
    EXPECT_EQ(dirs_.Read("Grid", "objectsize2"), "99");
    // A generator that has not been initialised still reads image.ini.
    dirs_.Write("Drops", "objectsize4", "123");
    Run(plugin, 1, 0xFFFF, [&](sv::WindowHandle dialog) {
        EXPECT_EQ(Text(dialog, 143), "123");
        // The Droplets object size default comes from its range text 0,200,100.
        EXPECT_EQ(Text(dialog, 140), "100");
        sv::ClickDlgItem(dialog, sv::IDCANCEL);
    });
}

TEST_F(ParamDialogTest, HelpOpensAtItsTopicAndClosesWithTheDialog) {
    // The help file goes into the install directory with an anchor for context 1003.
    std::ofstream(dirs_.Install() / "SONOVIS.HLP")
        << "<html><body><a name=\"1003\">Image generator parameters</a></body></html>\n";
    svtest::Plugin plugin(1);
    for (int closer : {sv::IDOK, sv::IDCANCEL}) {
        Run(plugin, 8, 0xFFFF, [&](sv::WindowHandle dialog) {
            // 998 is the help button.
            sv::ClickDlgItem(dialog, 998);
            EXPECT_EQ(sv::HelpWindowContext(), 1003u);
            sv::ClickDlgItem(dialog, closer);
        });
        // Ending the dialog with either button closes the help window, which then reports context
        // 0.
        EXPECT_EQ(sv::HelpWindowContext(), 0u) << "closed with " << closer;
    }
}

TEST_F(ParamDialogTest, OneParameterTemplateOfTheSecondLibrary) {
    svtest::Plugin plugin(2);
    // Generator 4 of SV_IMG2 is Color Cube, the fourth name in its catalogue.
    Run(plugin, 4, 0xFFFF, [&](sv::WindowHandle dialog) {
        EXPECT_EQ(sv::GetWindowTitle(dialog), "Color Cube Configuration");
        EXPECT_EQ(Text(dialog, 160), "Color Cycle Speed");
        // A one-parameter dialog has no second radio button, so item 161 does not exist.
        EXPECT_EQ(sv::GetDlgItem(dialog, 161), 0);
        EXPECT_EQ(Text(dialog, 145), "3");
        ExpectRange(5, 1, 50);
        // Default values followed by OK writes the default 3 for every channel, checked here for
        // channel 16.
        sv::ClickDlgItem(dialog, 159);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_EQ(shownTemplate_, "PARAMS1_CFG");
    EXPECT_EQ(dirs_.Read("Color Cube", "cyclespeed16"), "3");
}

}  // namespace
