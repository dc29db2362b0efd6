// The About dialog: its sound is asked for first (and only when the file is there), then the
// dialog shows its texts and four colour icons.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <mutex>

#include "DialogTestSupport.h"
#include "app/AboutDialog.h"
#include "platform/files/Sound.h"

namespace {

namespace fs = std::filesystem;

// Whether the picture has a strongly coloured pixel: the colour icon has, the grey program
// icon has not.
bool Colourful(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (c.alpha() > 128 && spread > 128) {
                return true;
            }
        }
    }
    return false;
}

struct ShownAbout {
    std::string title;
    std::vector<std::string> texts;
    int colourIcons = 0;
    int icons = 0;
};

class AboutDialogTest : public svtest::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // As at start-up: the grey program icon is what stands in for a missing colour icon.
        sv::SetApplicationIcon((fs::path(SV_BINARY_DIR) / "sonovis.png").string());
    }
    void TearDown() override {
        sv::SetSoundAcceptedHook(nullptr);
        sv::sndPlaySound(nullptr, 0);
        DialogTest::TearDown();
    }
    void InstallShipped(const char* name) {
        fs::copy_file(fs::path(SV_BINARY_DIR) / name, install_ / name);
    }
    // Opens the dialog, notes what it shows and in what order the sound and the dialog came,
    // and closes it with `close`.
    intptr_t Run(const std::function<void(sv::WindowHandle)>& close) {
        sv::SetSoundAcceptedHook([this](const std::string& path, uint32_t flags) {
            std::lock_guard lock(eventsMutex_);
            events_.push_back("sound " + path + " " + std::to_string(flags));
        });
        return RunDriven(
            "ABOUT", [&] { return sv::RunAboutDialog(owner_); },
            [&](sv::WindowHandle dialog) {
                {
                    std::lock_guard lock(eventsMutex_);
                    events_.push_back("dialog");
                }
                shown_.title = sv::GetWindowTitle(dialog);
                for (QLabel* label : QApplication::activeModalWidget()->findChildren<QLabel*>()) {
                    if (!label->pixmap().isNull()) {
                        ++shown_.icons;
                        shown_.colourIcons += Colourful(label->pixmap()) ? 1 : 0;
                    } else if (!label->text().isEmpty()) {
                        shown_.texts.push_back(label->text().toStdString());
                    }
                }
                close(dialog);
            });
    }

    std::mutex eventsMutex_;
    std::vector<std::string> events_;
    ShownAbout shown_;
};

TEST_F(AboutDialogTest, PlaysItsSoundThenShowsItsTextsAndColourIcons) {
    InstallShipped("ABOUT.WAV");
    InstallShipped("sonovis-color.png");
    const intptr_t result =
        Run([](sv::WindowHandle dialog) { sv::ClickDlgItem(dialog, sv::IDOK); });
    EXPECT_EQ(result, 1);
    const std::string sound = "sound " + (install_ / "ABOUT.WAV").string() + " " +
                              std::to_string(sv::SND_ASYNC | sv::SND_NODEFAULT);
    EXPECT_EQ(events_, (std::vector<std::string>{sound, "dialog"}));
    EXPECT_EQ(shown_.title, "About SONOVIS");
    for (const std::string& text :
         {std::string("* SONOVIS *"), std::string("(Interactive Music Visualizer)"),
          std::string("Version ") + SV_VERSION}) {
        EXPECT_NE(std::find(shown_.texts.begin(), shown_.texts.end(), text), shown_.texts.end())
            << "missing text: " << text;
    }
    EXPECT_EQ(shown_.icons, 4);
    EXPECT_EQ(shown_.colourIcons, 4);
}

TEST_F(AboutDialogTest, WithoutItsFilesTheDialogStillOpensSilently) {
    const intptr_t result =
        Run([](sv::WindowHandle) { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(events_, (std::vector<std::string>{"dialog"})) << "a missing file plays nothing";
    EXPECT_EQ(shown_.icons, 4) << "the program icon stands in";
    EXPECT_EQ(shown_.colourIcons, 0);
}

}  // namespace
