// The key command summary: reading "keys.ref" (first comma splits, notes skipped, 50 entries,
// 255-character lines) and the dialog that lists it, under the offscreen platform.
#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "DialogTestSupport.h"
#include "app/KeySummaryDialog.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Turns entries into name and text pairs so whole results compare with EXPECT_EQ.
Entries Pairs(const std::vector<sv::KeyHelpEntry>& entries) {
    Entries pairs;
    for (const sv::KeyHelpEntry& entry : entries) {
        pairs.emplace_back(entry.keyName, entry.functionText);
    }
    return pairs;
}

class KeySummaryTest : public svtest::DialogTest {
  protected:
    std::string KeysPath() const { return (install_ / "keys.ref").string(); }
    void WriteKeys(const std::string& text) const {
        // Binary mode writes "\r\n" and a missing final break exactly as given.
        std::ofstream(KeysPath(), std::ios::binary) << text;
    }
    intptr_t Run(const std::function<void(sv::WindowHandle)>& drive) {
        // RunDriven shows the dialog named "KEYHELP", calls drive with its window and returns what
        // the dialog returns.
        return RunDriven(
            "KEYHELP", [&] { return sv::RunKeySummaryDialog(owner_); }, drive);
    }
};

TEST_F(KeySummaryTest, LinesFollowTheFileFormat) {
    // A 300-character run makes a line far over the limit: "k," and 253 x's fill the 255 kept
    // characters, the other 47 x's and ",tail" are lost, and "n,next" is still read as its own
    // line.
    const std::string x300(300, 'x');
    struct Case {
        const char* name;
        std::string text;
        Entries expected;
    };
    // Only the first comma splits, so later commas stay in the text; lines without one are notes
    // and give no entry.
    const Case cases[] = {
        {"the first comma splits",
         "F1,Opens the configuration dialog, stops the music\n",
         {{"F1", "Opens the configuration dialog, stops the music"}}},
        {"notes without a comma do not shift the texts",
         "a,one\n\nA note about the keys\nb,two\n",
         {{"a", "one"}, {"b", "two"}}},
        {"the last line without a break keeps its last character",
         "a,one\nb,two",
         {{"a", "one"}, {"b", "two"}}},
        {"a carriage return before the break is part of the break",
         "a,one\r\nb,two\r\n",
         {{"a", "one"}, {"b", "two"}}},
        {"empty names and texts are entries", ",x\ny,\n", {{"", "x"}, {"y", ""}}},
        {"a line of 254 characters and its break is read whole",
         "k," + std::string(252, 'x') + "\n",
         {{"k", std::string(252, 'x')}}},
        {"a longer line keeps its first 255 characters and loses the rest",
         "k," + x300 + ",tail\nn,next\n",
         {{"k", std::string(253, 'x')}, {"n", "next"}}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        // Each case rewrites the same file, so no case sees another's text.
        WriteKeys(c.text);
        EXPECT_EQ(Pairs(sv::ReadKeyHelpFile(KeysPath())), c.expected) << c.name;
    }
}

TEST_F(KeySummaryTest, AtMostFiftyEntriesAreRead) {
    std::string text;
    // Sixty notes lie between sixty entries; notes do not count, so reading stops after key49, the
    // fiftieth entry.
    for (int i = 0; i < 60; ++i) {
        text += "note " + std::to_string(i) + "\nkey" + std::to_string(i) + ",text\n";
    }
    WriteKeys(text);
    const std::vector<sv::KeyHelpEntry> entries = sv::ReadKeyHelpFile(KeysPath());
    ASSERT_EQ(entries.size(), 50u);
    EXPECT_EQ(entries.back().keyName, "key49");
    // A missing file gives an empty list rather than failing.
    EXPECT_TRUE(sv::ReadKeyHelpFile((install_ / "missing.ref").string()).empty());
}

TEST_F(KeySummaryTest, TheShippedReferenceFitsTheReader) {
    const std::string shipped = std::string(SV_SOURCE_DIR) + "/data/keys.ref";
    std::ifstream file(shipped);
    ASSERT_TRUE(file) << shipped;
    int entries = 0;
    std::string line;
    while (std::getline(file, line)) {
        // getline drops the break, so the line must be shorter than the limit for it and its break
        // to be read whole.
        EXPECT_LT(line.size(), sv::kKeyHelpLineLimit) << "would be cut: " << line;
        entries += line.find(',') != std::string::npos ? 1 : 0;
    }
    EXPECT_LE(entries, static_cast<int>(sv::kMaxKeyHelpEntries))
        << "entries past the 50th are never shown";
    // Equal counts mean every comma line of the shipped file becomes an entry and every note is
    // skipped.
    EXPECT_EQ(sv::ReadKeyHelpFile(shipped).size(), static_cast<size_t>(entries));
}

TEST_F(KeySummaryTest, TheListShowsTheKeysAndTheBoxTheSelectedFunction) {
    // The first line has no comma and is left out, so the list holds three keys and index 2 is
    // "-".
    WriteKeys("Key reference\nF1,Opens the menu, stops the music\n+,Faster\n-,Slower\n");
    std::vector<std::string> keys;
    int selected = -2;
    std::string first;
    std::string third;
    std::string title;
    const intptr_t result = Run([&](sv::WindowHandle dialog) {
        for (int i = 0; i < sv::ListCount(dialog, sv::kKeyListId); ++i) {
            keys.push_back(sv::ListGetText(dialog, sv::kKeyListId, i));
        }
        // The first entry is selected as the dialog opens, and the box already shows its text.
        selected = sv::ListGetCurSel(dialog, sv::kKeyListId);
        first = sv::GetDlgItemText(dialog, sv::kKeyFunctionId);
        sv::SelectDlgItem(dialog, sv::kKeyListId, 2);
        third = sv::GetDlgItemText(dialog, sv::kKeyFunctionId);
        title = sv::GetWindowTitle(dialog);
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    // OK gives 1; closing the window instead gives 0, as the next test shows.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(title, "SONOVIS Keyboard Command Summary");
    EXPECT_EQ(keys, (std::vector<std::string>{"F1", "+", "-"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(first, "Opens the menu, stops the music");
    EXPECT_EQ(third, "Slower");
}

TEST_F(KeySummaryTest, WithoutTheFileTheDialogIsEmptyAndClosingGivesZero) {
    int count = -1;
    std::string text = "?";
    const intptr_t result = Run([&](sv::WindowHandle dialog) {
        count = sv::ListCount(dialog, sv::kKeyListId);
        text = sv::GetDlgItemText(dialog, sv::kKeyFunctionId);
        // The window is closed directly, since there is no entry to choose.
        QApplication::activeModalWidget()->close();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(sv::MessageBoxLog().empty()) << "a missing file is not reported";
}

}  // namespace
