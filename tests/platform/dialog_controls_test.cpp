// Dialogs from templates, driven through the test functions of Dialogs.h and checked through
// a dialog procedure: notifications, radio groups, scroll codes and their direction, EN_CHANGE
// when the program sets a text, hidden rows, the result, Enter, Esc and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <functional>
#include <utility>

#include "WindowTestSupport.h"
#include "platform/window/Dialogs.h"
#include "platform/window/MainLoop.h"
#include "platform/window/Window.h"

namespace {

using sv::ControlKind;

// Control ids used in the template below. Control() finds each widget by the object name "id" plus
// its id.
constexpr int kLabel = 100, kEdit = 101, kNotes = 102, kCheck = 110;
// kRadioA4 is 124 because id 123 is the group box that sits between A3 and A4.
constexpr int kRadioA1 = 120, kRadioA2 = 121, kRadioA3 = 122, kRadioA4 = 124, kRadioB1 = 126,
              kRadioB2 = 127;
constexpr int kList = 130, kCombo = 131, kColours = 132, kScroll = 140, kHiddenScroll = 141,
              kHiddenLabel = 142, kDisabled = 150, kNested = 151;

// Built once on first use. Order matters: a radio group runs from one CS_GROUP control up to the
// next, so A1 to A4 form one group, B1 and B2 another, and kList's CS_GROUP closes group B.
const sv::DialogTemplate& TestTemplate() {
    static const sv::DialogTemplate dialog{
        "TESTDLG",
        "Test Dialog",
        300,
        220,
        {
            {kLabel, ControlKind::Static, "&Name:", 5, 5, 40, 9, 0},
            {kEdit, ControlKind::Edit, "", 50, 4, 60, 12, 0},
            {kNotes, ControlKind::Edit, "", 120, 4, 100, 30, sv::CS_MULTILINE | sv::CS_READONLY},
            {kCheck, ControlKind::CheckBox, "Check", 5, 20, 60, 10, 0},
            {kRadioA1, ControlKind::RadioButton, "A1", 5, 40, 40, 10, sv::CS_GROUP},
            {kRadioA2, ControlKind::RadioButton, "A2", 5, 52, 40, 10, 0},
            {kRadioA3, ControlKind::RadioButton, "A3", 5, 64, 40, 10, 0},
            // A frame between the buttons does not end their group; only CS_GROUP does.
            {123, ControlKind::GroupBox, "", 50, 38, 50, 40, 0},
            {kRadioA4, ControlKind::RadioButton, "A4", 55, 40, 40, 10, 0},
            {kRadioB1, ControlKind::RadioButton, "B1", 5, 80, 40, 10, sv::CS_GROUP},
            {kRadioB2, ControlKind::RadioButton, "B2", 5, 92, 40, 10, 0},
            {kList, ControlKind::ListBox, "", 110, 40, 80, 50, sv::CS_VSCROLL | sv::CS_GROUP},
            {kCombo, ControlKind::ComboBox, "", 200, 40, 80, 60, 0},
            {kColours, ControlKind::ComboBox, "", 200, 60, 80, 60, sv::CS_COLOURITEMS},
            {kScroll, ControlKind::HScrollBar, "", 5, 110, 120, 10, 0},
            {kHiddenScroll, ControlKind::HScrollBar, "", 5, 125, 120, 10, sv::CS_HIDDEN},
            {kHiddenLabel, ControlKind::Static, "hidden", 130, 125, 40, 10, sv::CS_HIDDEN},
            {kDisabled, ControlKind::PushButton, "Off", 5, 140, 40, 14, sv::CS_DISABLED},
            {kNested, ControlKind::PushButton, "Nested", 50, 140, 40, 14, 0},
            {-1, ControlKind::Icon, "", 250, 140, 20, 20, 0},
            {sv::IDOK, ControlKind::PushButton, "&OK", 100, 195, 50, 14, sv::CS_DEFAULT},
            {sv::IDCANCEL, ControlKind::PushButton, "&Cancel", 160, 195, 50, 14, 0},
        }};
    return dialog;
}

// What the procedure saw, and what the test wants it to do.
struct ProcedureLog {
    std::vector<sv::Message> messages;
    // When false, the procedure leaves IDCANCEL unanswered, so closing can only end the dialog by
    // the default path.
    bool handleCancel = true;
    // Makes WM_INITDIALOG end the dialog with 33 before it is shown.
    bool endInInit = false;
    int value = 0;  // the scroll bar's value, owned by the procedure as in the dialogs
    // Called from the procedure when the Nested button is clicked, with the outer dialog's handle.
    std::function<void(sv::WindowHandle)> onNested;
};
ProcedureLog procedureLog;

// For WM_COMMAND, wParam carries the control id and lParam the notification code, as in {kEdit,
// EN_CHANGE}.
std::vector<std::pair<uintptr_t, intptr_t>> Commands() {
    std::vector<std::pair<uintptr_t, intptr_t>> commands;
    for (const sv::Message& m : procedureLog.messages) {
        if (m.id == sv::WM_COMMAND) {
            commands.emplace_back(m.wParam, m.lParam);
        }
    }
    return commands;
}

// The low word is the scroll code. The high word is cast to int16_t so negative positions survive:
// -20 travels as 0xFFEC and reads back as -20.
std::vector<std::pair<uint32_t, int>> Scrolls() {
    std::vector<std::pair<uint32_t, int>> scrolls;
    for (const sv::Message& m : procedureLog.messages) {
        if (m.id == sv::WM_HSCROLL) {
            scrolls.emplace_back(m.wParam & 0xFFFF, static_cast<int16_t>(m.wParam >> 16));
        }
    }
    return scrolls;
}

intptr_t TestProc(sv::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Every message is logged first, including the ones the procedure ignores below.
    procedureLog.messages.push_back(sv::Message{dialog, message, wParam, lParam});
    switch (message) {
        case sv::WM_INITDIALOG:
            // Setting the text here is itself reported as EN_CHANGE. That is why every command
            // list in these tests starts with {kEdit, EN_CHANGE}.
            sv::SetDlgItemText(dialog, kEdit, "42");
            // The limit of 4 binds typing only; the program may still set longer texts later.
            sv::LimitDlgItemText(dialog, kEdit, 4);
            for (const char* item : {"zero", "one", "two"}) {
                sv::ListAddString(dialog, kList, item);
                sv::ListAddString(dialog, kCombo, item);
            }
            // Colour items have empty text, and each colour is stored as the item's data.
            for (uint32_t colour : {sv::Rgb(255, 0, 0), sv::Rgb(0, 0, 255)}) {
                const int index = sv::ListAddString(dialog, kColours, "");
                sv::ListSetItemData(dialog, kColours, index, colour);
            }
            sv::ListSetCurSel(dialog, kColours, 1);
            // Range -30 to 30, starting at procedureLog.value, which is 0 unless a test sets it
            // first.
            sv::SetScrollRange(sv::GetDlgItem(dialog, kScroll), -30, 30);
            sv::SetScrollPos(sv::GetDlgItem(dialog, kScroll), procedureLog.value);
            if (procedureLog.endInInit) {
                sv::EndDialog(dialog, 33);
            }
            return 1;
        // The bar never moves by itself; the procedure works out the new value and sets it. A line
        // moves by 1 and a page by 10: starting at -1, SB_PAGERIGHT gives 9.
        case sv::WM_HSCROLL: {
            int value = procedureLog.value;
            switch (wParam & 0xFFFF) {
                case sv::SB_LINELEFT:
                    value -= 1;
                    break;
                case sv::SB_LINERIGHT:
                    value += 1;
                    break;
                case sv::SB_PAGELEFT:
                    value -= 10;
                    break;
                case sv::SB_PAGERIGHT:
                    value += 10;
                    break;
                case sv::SB_THUMBTRACK:
                case sv::SB_THUMBPOSITION:
                    // Both thumb codes bring the target position as a signed 16-bit high word.
                    value = static_cast<int16_t>(wParam >> 16);
                    break;
                default:
                    break;
            }
            // Clamped to the range, so 25 plus a page of 10 lands on 30, not 35.
            procedureLog.value = std::clamp(value, -30, 30);
            // lParam is the handle of the scroll bar that reported, so the position goes back to
            // that bar.
            sv::SetScrollPos(static_cast<sv::WindowHandle>(lParam), procedureLog.value);
            return 0;
        }
        case sv::WM_COMMAND:
            // OK ends the run with 11 and Cancel with 22, which are the results the tests check.
            if (wParam == sv::IDOK) {
                sv::EndDialog(dialog, 11);
                return 1;
            }
            if (wParam == sv::IDCANCEL && procedureLog.handleCancel) {
                sv::EndDialog(dialog, 22);
                return 1;
            }
            if (wParam == kNested && procedureLog.onNested) {
                procedureLog.onNested(dialog);
                return 1;
            }
            // Returning 0 leaves the command unanswered. A close with handleCancel false still
            // ends the run, with result 0.
            return 0;
        case sv::WM_DESTROY:
            // By the time WM_DESTROY arrives the dialog is already ending, so this EndDialog
            // leaves the result as it was.
            sv::EndDialog(dialog, 0);  // as the program's procedures do; changes nothing now
            return 1;
        default:
            return 0;
    }
}

// Looks only inside the active modal widget, which is the innermost dialog when dialogs are
// nested. Returns null when no dialog is running.
QWidget* Control(int id) {
    QWidget* dialog = QApplication::activeModalWidget();
    return dialog == nullptr ? nullptr
                             : dialog->findChild<QWidget*>(QStringLiteral("id%1").arg(id));
}

// sendEvent delivers press and release at once to the given widget, bypassing focus and the event
// queue.
void SendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// The release lists no buttons still held, as a real release would.
void ClickAt(QWidget* target, QPoint position) {
    QMouseEvent press(QEvent::MouseButtonPress, position, target->mapToGlobal(position),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, position, target->mapToGlobal(position),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Rebuilds the slider option a horizontal QScrollBar would paint with, since its own option
// builder is not public. With it, the style reports where a sub-control lies, and its centre is a
// point that hits that part.
QPoint CentreOf(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
}

// SetUp gives each test a fresh ProcedureLog; TearDown removes the hook so it cannot drive another
// test's dialog.
class DialogControlsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { svtest::StartOffscreenGui(); }
    void SetUp() override { procedureLog = ProcedureLog{}; }
    void TearDown() override { sv::SetDialogShownHook(nullptr); }

    // Runs the test dialog; `drive` acts on it once it is shown.
    intptr_t Run(std::function<void(sv::WindowHandle)> drive, sv::WindowHandle owner = 0) {
        // The watchdog spans exactly the modal run, so a dialog that `drive` fails to end aborts
        // instead of hanging.
        svtest::Watchdog watchdog;
        // Only TESTDLG is driven; nested dialogs install their own hook.
        sv::SetDialogShownHook([drive](sv::WindowHandle dialog, const std::string& name) {
            if (name == "TESTDLG") {
                drive(dialog);
            }
        });
        // 77 arrives as WM_INITDIALOG's lParam, as the test below checks.
        return sv::RunDialog(TestTemplate(), owner, TestProc, 77);
    }
};

TEST_F(DialogControlsTest, InitialisationAndTheProgramsOwnChangesAreReported) {
    bool active = false;
    const intptr_t result = Run([&](sv::WindowHandle dialog) {
        // Sampled inside the run so it can be compared with the value after the run returns.
        active = sv::ModalDialogActive();
        // Every control carries its id as its object name.
        for (int id : {kLabel, kEdit, kCheck, kList, kCombo, kScroll, sv::IDOK}) {
            EXPECT_NE(Control(id), nullptr) << id;
        }
        EXPECT_EQ(sv::GetDlgCtrlID(sv::GetDlgItem(dialog, kEdit)), kEdit);
        EXPECT_EQ(sv::GetDlgItemText(dialog, kLabel), "&Name:");
        // The label's buddy is the edit box that follows it in the template.
        EXPECT_EQ(qobject_cast<QLabel*>(Control(kLabel))->buddy(), Control(kEdit));
        EXPECT_EQ(sv::GetDlgItemText(dialog, kEdit), "42");
        sv::ClickDlgItem(dialog, sv::IDOK);
    });
    EXPECT_TRUE(active);
    EXPECT_FALSE(sv::ModalDialogActive());
    EXPECT_EQ(result, 11);
    // At least WM_INITDIALOG and WM_DESTROY, so the first and last entries can be read safely.
    ASSERT_GE(procedureLog.messages.size(), 2u);
    EXPECT_EQ(procedureLog.messages[0].id, sv::WM_INITDIALOG);
    EXPECT_EQ(procedureLog.messages[0].lParam, 77);
    // Setting the edit box's text from WM_INITDIALOG reports EN_CHANGE, nothing else does.
    EXPECT_EQ(Commands(), (std::vector<std::pair<uintptr_t, intptr_t>>{
                              {kEdit, sv::EN_CHANGE}, {sv::IDOK, sv::BN_CLICKED}}));
    EXPECT_EQ(procedureLog.messages.back().id, sv::WM_DESTROY);
}

TEST_F(DialogControlsTest, ButtonsCheckBoxesAndRadioGroups) {
    Run([](sv::WindowHandle dialog) {
        // ClickDlgItem returns true for an enabled control and reports BN_CLICKED the way a user's
        // click would.
        EXPECT_TRUE(sv::ClickDlgItem(dialog, kCheck));
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, kCheck));
        sv::ClickDlgItem(dialog, kCheck);
        EXPECT_FALSE(sv::IsDlgButtonChecked(dialog, kCheck));

        sv::ClickDlgItem(dialog, kRadioA2);
        sv::ClickDlgItem(dialog, kRadioB1);
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, kRadioA2));
        // A4 shares A2's group despite the group box between them, so checking A4 clears A2.
        sv::ClickDlgItem(dialog, kRadioA4);  // same group, across the frame
        EXPECT_FALSE(sv::IsDlgButtonChecked(dialog, kRadioA2));
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, kRadioA4));
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, kRadioB1)) << "another group";
        // The second click on A4 is reported again, which is why A4 appears twice in the expected
        // commands.
        sv::ClickDlgItem(dialog, kRadioA4);  // clicking a checked button keeps it checked
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, kRadioA4));

        // The program's own checks clear the rest of the range A1 to A4 but report nothing;
        // neither they nor CheckDlgButton appear in the command list.
        sv::CheckRadioButton(dialog, kRadioA1, kRadioA4, kRadioA3);
        EXPECT_TRUE(sv::IsDlgButtonChecked(dialog, kRadioA3));
        EXPECT_FALSE(sv::IsDlgButtonChecked(dialog, kRadioA4));
        sv::CheckDlgButton(dialog, kRadioB1, false);
        EXPECT_FALSE(sv::IsDlgButtonChecked(dialog, kRadioB1));

        // A disabled button cannot be clicked and reports nothing; once enabled, it reports its
        // click.
        EXPECT_FALSE(sv::ClickDlgItem(dialog, kDisabled));
        sv::EnableWindow(sv::GetDlgItem(dialog, kDisabled), true);
        EXPECT_TRUE(sv::ClickDlgItem(dialog, kDisabled));
        sv::EndDialog(dialog, 5);
    });
    EXPECT_EQ(Commands(),
              (std::vector<std::pair<uintptr_t, intptr_t>>{{kEdit, sv::EN_CHANGE},
                                                           {kCheck, sv::BN_CLICKED},
                                                           {kCheck, sv::BN_CLICKED},
                                                           {kRadioA2, sv::BN_CLICKED},
                                                           {kRadioB1, sv::BN_CLICKED},
                                                           {kRadioA4, sv::BN_CLICKED},
                                                           {kRadioA4, sv::BN_CLICKED},
                                                           {kDisabled, sv::BN_CLICKED}}));
}

TEST_F(DialogControlsTest, ListsReportTheUsersSelectionOnly) {
    Run([](sv::WindowHandle dialog) {
        EXPECT_EQ(sv::ListCount(dialog, kList), 3);
        // -1 means nothing is selected.
        EXPECT_EQ(sv::ListGetCurSel(dialog, kList), -1);
        sv::ListSetCurSel(dialog, kList, 2);  // the program's choice: silent
        EXPECT_EQ(sv::ListGetCurSel(dialog, kList), 2);
        // A user-style selection is the one that reports LBN_SELCHANGE.
        EXPECT_TRUE(sv::SelectDlgItem(dialog, kList, 1));
        EXPECT_EQ(sv::ListGetCurSel(dialog, kList), 1);
        EXPECT_EQ(sv::ListGetText(dialog, kList, 1), "one");
        sv::ListSetItemData(dialog, kList, 1, 1234);
        EXPECT_EQ(sv::ListGetItemData(dialog, kList, 1), 1234u);

        sv::ListSetCurSel(dialog, kCombo, 0);
        EXPECT_TRUE(sv::SelectDlgItem(dialog, kCombo, 2));
        EXPECT_EQ(sv::ListGetCurSel(dialog, kCombo), 2);
        // A combo box's item text is its text.
        EXPECT_EQ(sv::GetDlgItemText(dialog, kCombo), "two");
        // Index 3 is past the three items, so the call fails and reports nothing.
        EXPECT_FALSE(sv::SelectDlgItem(dialog, kCombo, 3));
        // ListReset removes all items, leaving a count of 0.
        sv::ListReset(dialog, kList);
        EXPECT_EQ(sv::ListCount(dialog, kList), 0);

        // Colour items are swatches: the closed box shows the chosen colour as its icon.
        auto* colours = qobject_cast<QComboBox*>(Control(kColours));
        EXPECT_EQ(sv::ListGetItemData(dialog, kColours, 1), sv::Rgb(0, 0, 255));
        const QImage swatch =
            colours->itemIcon(colours->currentIndex()).pixmap(colours->iconSize()).toImage();
        // Colour items show no text: the closed box draws the current item's colour as its icon,
        // and the centre pixel is blue.
        EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(0, 0, 255));
        // Two one-pixel frames around the colour: black, and white on the item the user is on
        // in the open list (drawn in the Selected mode, or Active in menu-like lists).
        const QIcon icon = colours->itemIcon(1);
        // Pixels at depth 0 and 1 from the edge belong to the frames and take the mode's frame
        // colour, while depth 2 is already the fill.
        for (const auto& [mode, frame] : {std::pair{QIcon::Normal, QColor(Qt::black)},
                                          std::pair{QIcon::Selected, QColor(Qt::white)},
                                          std::pair{QIcon::Active, QColor(Qt::white)}}) {
            const QImage image = icon.pixmap(colours->iconSize(), mode).toImage();
            EXPECT_EQ(image.pixelColor(0, 0), frame) << mode;
            EXPECT_EQ(image.pixelColor(1, image.height() / 2), frame) << mode;
            EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), frame) << mode;
            EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 255)) << mode;
        }
        sv::EndDialog(dialog, 0);
    });
    // Only the two user-style selections are reported, each once; the program's ListSetCurSel
    // calls are silent.
    EXPECT_EQ(
        Commands(),
        (std::vector<std::pair<uintptr_t, intptr_t>>{
            {kEdit, sv::EN_CHANGE}, {kList, sv::LBN_SELCHANGE}, {kCombo, sv::CBN_SELCHANGE}}));
}

TEST_F(DialogControlsTest, EditBoxesReportEveryChangeAndKeepTheTypingLimit) {
    Run([](sv::WindowHandle dialog) {
        // Clearing the log drops the EN_CHANGE from initialisation, so only this drive's changes
        // are counted below.
        procedureLog.messages.clear();
        sv::TypeDlgItemText(dialog, kEdit, "999999");
        // The typing limit of 4 keeps "9999" of the six digits typed.
        EXPECT_EQ(sv::GetDlgItemText(dialog, kEdit), "9999");
        bool ok = false;
        EXPECT_EQ(sv::GetDlgItemInt(dialog, kEdit, &ok), 9999);
        EXPECT_TRUE(ok);
        // The program may set more than a user may type.
        sv::SetDlgItemText(dialog, kEdit, "-123456");
        EXPECT_EQ(sv::GetDlgItemInt(dialog, kEdit, &ok), -123456);
        sv::SetDlgItemText(dialog, kEdit, " -12x");
        // Leading blanks and trailing non-digits are ignored: " -12x" reads as -12 and counts as a
        // number.
        EXPECT_EQ(sv::GetDlgItemInt(dialog, kEdit, &ok), -12);
        EXPECT_TRUE(ok);
        // No digits, a lone sign, or a value past the int range each give 0 with ok false.
        for (const char* text : {"abc", "", "-", "99999999999"}) {
            sv::SetDlgItemText(dialog, kEdit, text);
            EXPECT_EQ(sv::GetDlgItemInt(dialog, kEdit, &ok), 0) << text;
            EXPECT_FALSE(ok) << text;
        }
        sv::SetDlgItemInt(dialog, kEdit, -7);
        EXPECT_EQ(sv::GetDlgItemText(dialog, kEdit), "-7");
        sv::SetDlgItemText(dialog, kNotes, "read only\ntext");
        EXPECT_EQ(sv::GetDlgItemText(dialog, kNotes), "read only\ntext");
        EXPECT_FALSE(sv::TypeDlgItemText(dialog, kNotes, "typed"));
        sv::EndDialog(dialog, 0);
    });
    // Worked count: clearing the box is 1, the four accepted keystrokes are 4, and the program
    // changes are 7. Those are six SetDlgItemText calls plus one SetDlgItemInt. The read-only
    // notes box changes once by program and refuses typing.
    const auto commands = Commands();
    // One change for the clearing, one per accepted keystroke, one per program change.
    EXPECT_EQ(std::count(commands.begin(), commands.end(),
                         std::pair<uintptr_t, intptr_t>{kEdit, sv::EN_CHANGE}),
              1 + 4 + 7);
    EXPECT_EQ(std::count(commands.begin(), commands.end(),
                         std::pair<uintptr_t, intptr_t>{kNotes, sv::EN_CHANGE}),
              1);
}

TEST_F(DialogControlsTest, ScrollBarsMoveTheDesktopWayAndOnlyByTheProcedure) {
    sv::WindowHandle scrollBar = 0;
    Run([&scrollBar](sv::WindowHandle dialog) {
        const sv::WindowHandle bar = sv::GetDlgItem(dialog, kScroll);
        scrollBar = bar;
        // Traced from 0: a line left gives -1, a page right gives 9, and the thumb at -20 gives
        // -20.
        sv::ScrollDlgItem(dialog, kScroll, sv::SB_LINELEFT);
        EXPECT_EQ(sv::GetScrollPos(bar), -1);
        sv::ScrollDlgItem(dialog, kScroll, sv::SB_PAGERIGHT);
        EXPECT_EQ(sv::GetScrollPos(bar), 9);
        sv::ScrollDlgItem(dialog, kScroll, sv::SB_THUMBPOSITION, -20);
        EXPECT_EQ(sv::GetScrollPos(bar), -20);

        // The real widget: keys and mouse, left is minus.
        auto* widget = qobject_cast<QScrollBar*>(Control(kScroll));
        // Right adds 1, giving -19; two Lefts give -21. The sub-line arrow gives -22, the add page
        // -12, and the sub page -22 again.
        SendKey(widget, Qt::Key_Right);
        EXPECT_EQ(sv::GetScrollPos(bar), -19);
        SendKey(widget, Qt::Key_Left);
        SendKey(widget, Qt::Key_Left);
        EXPECT_EQ(sv::GetScrollPos(bar), -21);
        ClickAt(widget, CentreOf(widget, QStyle::SC_ScrollBarSubLine));
        EXPECT_EQ(sv::GetScrollPos(bar), -22);
        ClickAt(widget, CentreOf(widget, QStyle::SC_ScrollBarAddPage));
        EXPECT_EQ(sv::GetScrollPos(bar), -12);
        ClickAt(widget, CentreOf(widget, QStyle::SC_ScrollBarSubPage));
        EXPECT_EQ(sv::GetScrollPos(bar), -22);

        // A procedure that does not move the bar leaves it where it was.
        const sv::WindowHandle hidden = sv::GetDlgItem(dialog, kHiddenScroll);
        // A hidden bar cannot be scrolled, and it sends nothing, so the move list ends with the
        // last click.
        EXPECT_FALSE(sv::IsWindowVisible(hidden));
        EXPECT_FALSE(sv::ScrollDlgItem(dialog, kHiddenScroll, sv::SB_LINERIGHT));
        sv::ShowWindow(hidden, sv::SW_SHOW);
        sv::ShowWindow(sv::GetDlgItem(dialog, kHiddenLabel), sv::SW_SHOW);
        EXPECT_TRUE(sv::IsWindowVisible(hidden));
        EXPECT_FALSE(Control(kHiddenLabel)->isHidden());
        // Hiding with SW_HIDE hides the underlying widget too.
        sv::ShowWindow(sv::GetDlgItem(dialog, kScroll), sv::SW_HIDE);
        EXPECT_TRUE(Control(kScroll)->isHidden());
        sv::EndDialog(dialog, 0);
    });
    const auto scrolls = Scrolls();
    std::vector<std::pair<uint32_t, int>> moves;
    for (const auto& scroll : scrolls) {
        // SB_ENDSCROLL reports are only counted below, not placed in the sequence. Positions are
        // kept only for codes from SB_THUMBPOSITION up, so {SB_LINELEFT, anything} becomes
        // {SB_LINELEFT, 0}.
        if (scroll.first != sv::SB_ENDSCROLL) {
            moves.push_back(
                {scroll.first, scroll.first >= sv::SB_THUMBPOSITION ? scroll.second : 0});
        }
    }
    // Each thumb move reports SB_THUMBTRACK and then SB_THUMBPOSITION with the same position.
    EXPECT_EQ(moves, (std::vector<std::pair<uint32_t, int>>{{sv::SB_LINELEFT, 0},
                                                            {sv::SB_PAGERIGHT, 0},
                                                            {sv::SB_THUMBTRACK, -20},
                                                            {sv::SB_THUMBPOSITION, -20},
                                                            {sv::SB_LINERIGHT, 0},
                                                            {sv::SB_LINELEFT, 0},
                                                            {sv::SB_LINELEFT, 0},
                                                            {sv::SB_LINELEFT, 0},
                                                            {sv::SB_PAGERIGHT, 0},
                                                            {sv::SB_PAGELEFT, 0}}));
    // Nine actions were taken, and at least six of them must have reported an end.
    EXPECT_GE(std::count_if(scrolls.begin(), scrolls.end(),
                            [](const auto& s) { return s.first == sv::SB_ENDSCROLL; }),
              6);
    // Every report names the scroll bar's window.
    for (const sv::Message& m : procedureLog.messages) {
        if (m.id == sv::WM_HSCROLL) {
            // lParam equals the handle that GetDlgItem gave for kScroll.
            EXPECT_EQ(m.lParam, scrollBar);
        }
    }
}

TEST_F(DialogControlsTest, EnterIsTheDefaultButtonAndEscIsCancel) {
    // Enter in the edit box presses the CS_DEFAULT button, OK, giving 11; Esc is Cancel, giving
    // 22.
    EXPECT_EQ(Run([](sv::WindowHandle) { SendKey(Control(kEdit), Qt::Key_Return); }), 11);
    EXPECT_EQ(Run([](sv::WindowHandle) { SendKey(Control(kEdit), Qt::Key_Escape); }), 22);
    // Enter on a focused push button presses that button.
    procedureLog = ProcedureLog{};
    EXPECT_EQ(Run([](sv::WindowHandle) {
                  Control(sv::IDCANCEL)->setFocus();
                  SendKey(Control(sv::IDCANCEL), Qt::Key_Return);
              }),
              22);
    EXPECT_EQ(Commands().back(), (std::pair<uintptr_t, intptr_t>{sv::IDCANCEL, sv::BN_CLICKED}));
}

TEST_F(DialogControlsTest, ClosingTheWindowIsCancelAndNeverLocksTheUserIn) {
    // Closing the window counts as Cancel, so the procedure answers 22.
    EXPECT_EQ(Run([](sv::WindowHandle) { QApplication::activeModalWidget()->close(); }), 22);
    procedureLog.handleCancel = false;
    // With Cancel unanswered, the close still ends the run, with 0, and the dialog is destroyed.
    EXPECT_EQ(Run([](sv::WindowHandle) { QApplication::activeModalWidget()->close(); }), 0);
    EXPECT_EQ(procedureLog.messages.back().id, sv::WM_DESTROY);
}

TEST_F(DialogControlsTest, EndingDuringInitialisationNeverShowsTheDialog) {
    procedureLog.endInInit = true;
    bool shown = false;
    // Ending during WM_INITDIALOG returns 33 without the shown-hook ever running.
    EXPECT_EQ(Run([&](sv::WindowHandle) { shown = true; }), 33);
    EXPECT_FALSE(shown);
    EXPECT_EQ(procedureLog.messages.back().id, sv::WM_DESTROY);
}

TEST_F(DialogControlsTest, FocusReturnsToTheOwnerAndOtherWindowsKeepGettingMessages) {
    sv::WindowHandle owner = sv::CreateAppWindow(svtest::RecorderClass(), "owner");
    sv::ShowWindow(owner, sv::SW_SHOW);
    sv::SetFocus(owner);
    // Drains the messages caused by showing and focusing the window, then forgets them. What is
    // recorded afterwards comes from the dialog run.
    svtest::DispatchAll();
    svtest::Received().clear();
    sv::SetTimer(owner, 4, 5);
    Run(
        [owner](sv::WindowHandle dialog) {
            // While the dialog runs, it holds the focus.
            EXPECT_EQ(sv::GetFocus(), dialog);
            // The modal run keeps dispatching to other windows, so this message and the owner's
            // timer ticks reach the owner.
            sv::PostMessage(owner, sv::WM_USER, 0, 0);
            // A timer of the owner ends the dialog once its ticks come through.
            static sv::WindowHandle running;
            running = dialog;
            ASSERT_TRUE(sv::RegisterWindowClass(
                "TimerEnder",
                [](sv::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
                    if (m == sv::WM_TIMER) {
                        // The first tick from this window's timer ends the dialog from outside its
                        // procedure.
                        sv::EndDialog(running, 1);
                    }
                    return sv::DefWindowProc(w, m, wp, lp);
                }));
            sv::WindowHandle ender = sv::CreateAppWindow("TimerEnder", "ender");
            sv::SetTimer(ender, 1, 20);
        },
        owner);
    sv::KillTimer(owner, 4);
    const std::vector<uint32_t> ids = svtest::ReceivedIds(owner);
    EXPECT_NE(std::find(ids.begin(), ids.end(), sv::WM_USER), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), sv::WM_TIMER), ids.end());
    // The last message the owner gets is WM_SETFOCUS, showing that focus went back to it when the
    // dialog ended.
    EXPECT_EQ(ids.back(), sv::WM_SETFOCUS);
    EXPECT_EQ(sv::GetFocus(), owner);
    // The ender window is only known by its title here, so it is found that way and destroyed.
    sv::DestroyWindow(sv::FindWindowByTitle("ender"));
    sv::DestroyWindow(owner);
}

TEST_F(DialogControlsTest, ADialogRunsInsideAnother) {
    procedureLog.onNested = [](sv::WindowHandle outer) {
        const sv::DialogTemplate inner{
            "INNER",
            "Inner",
            100,
            50,
            {{sv::IDOK, ControlKind::PushButton, "OK", 25, 20, 50, 14, sv::CS_DEFAULT}}};
        // This hook replaces Run's. The outer dialog's `drive` is already running, so only INNER
        // is driven from here on.
        sv::SetDialogShownHook([](sv::WindowHandle dialog, const std::string& name) {
            if (name == "INNER") {
                sv::ClickDlgItem(dialog, sv::IDOK);
            }
        });
        // The inner procedure returns 0 for everything, and its OK ends the inner run with 99.
        const intptr_t result = sv::RunDialog(
            inner, outer, [](sv::WindowHandle d, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
                if (m == sv::WM_COMMAND && wp == sv::IDOK) {
                    sv::EndDialog(d, 99);
                }
                return 0;
            });
        EXPECT_EQ(result, 99);
        // Focus returns to the outer dialog when the inner one ends.
        EXPECT_EQ(sv::GetFocus(), outer);
        // The outer dialog is still live after the inner run, so its edit can be set here, and its
        // `drive` checks the new text.
        sv::SetDlgItemText(outer, kEdit, "after inner");
    };
    // After the nested run returns, the outer dialog still ends through its own OK, with 11.
    EXPECT_EQ(Run([](sv::WindowHandle dialog) {
                  sv::ClickDlgItem(dialog, kNested);
                  EXPECT_EQ(sv::GetDlgItemText(dialog, kEdit), "after inner");
                  sv::ClickDlgItem(dialog, sv::IDOK);
              }),
              11);
}

}  // namespace
