// The key mapping: toolkit key events to virtual-key codes and characters, the desktop way.
#include <gtest/gtest.h>

#include <optional>

#include "platform/Types.h"
#include "platform/qt/KeyMap.h"

namespace {

// Short names for the modifier sets used in the table.
constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;
constexpr auto kKeypad = Qt::KeypadModifier;

// One expectation: the toolkit key, modifiers and text in, the virtual-key code and character out;
// character nullopt means the key yields no character.
struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    uint8_t virtualKey;
    std::optional<uint8_t> character;
};

// With text present a letter's character follows the text, so unshifted Key_Q with "Q" gives 'Q';
// without text, shift picks the case. Control letters give their alphabet position whatever the
// text ('Z' gives 26, 'G' gives 7), while alt and control with a digit give none. A shifted digit
// key keeps its digit's code, and a key with no code maps to 0.
const Case kCases[] = {
    {"letter", Qt::Key_A, kNone, "a", 'A', 'a'},
    {"shifted letter", Qt::Key_A, kShift, "A", 'A', 'A'},
    {"caps lock letter", Qt::Key_Q, kNone, "Q", 'Q', 'Q'},
    {"letter without text", Qt::Key_M, kNone, "", 'M', 'm'},
    {"shifted letter without text", Qt::Key_M, kShift, "", 'M', 'M'},
    {"ctrl+a", Qt::Key_A, kCtrl, "\x01", 'A', 1},
    {"ctrl+z", Qt::Key_Z, kCtrl, "", 'Z', 26},
    {"ctrl+shift+g", Qt::Key_G, kCtrl | kShift, "", 'G', 7},
    {"alt+letter", Qt::Key_A, kAlt, "a", 'A', std::nullopt},
    {"digit", Qt::Key_1, kNone, "1", '1', '1'},
    {"zero", Qt::Key_0, kNone, "0", '0', '0'},
    {"ctrl+digit", Qt::Key_3, kCtrl, "3", '3', std::nullopt},
    {"ctrl+zero", Qt::Key_0, kCtrl, "", '0', std::nullopt},
    {"shifted digit key", Qt::Key_Exclam, kShift, "!", '1', '!'},
    {"keypad digit", Qt::Key_5, kKeypad, "5", 0x65, '5'},
    {"ctrl+keypad digit", Qt::Key_5, kKeypad | kCtrl, "", 0x65, std::nullopt},
    {"keypad plus", Qt::Key_Plus, kKeypad, "+", 0x6B, '+'},
    {"keypad minus", Qt::Key_Minus, kKeypad, "-", 0x6D, '-'},
    {"F1", Qt::Key_F1, kNone, "", sv::VK_F1, std::nullopt},
    {"F2", Qt::Key_F2, kNone, "", 0x71, std::nullopt},
    {"shift+F8", Qt::Key_F8, kShift, "", 0x77, std::nullopt},
    {"F12", Qt::Key_F12, kNone, "", sv::VK_F12, std::nullopt},
    {"left", Qt::Key_Left, kNone, "", sv::VK_LEFT, std::nullopt},
    {"up", Qt::Key_Up, kNone, "", sv::VK_UP, std::nullopt},
    {"ctrl+right", Qt::Key_Right, kCtrl, "", sv::VK_RIGHT, std::nullopt},
    {"shift+down", Qt::Key_Down, kShift, "", sv::VK_DOWN, std::nullopt},
    {"escape", Qt::Key_Escape, kNone, "\x1b", 0x1B, 27},
    {"tab", Qt::Key_Tab, kNone, "\t", 0x09, 9},
    {"shift+tab", Qt::Key_Backtab, kShift, "", 0x09, 9},
    {"space", Qt::Key_Space, kNone, " ", 0x20, ' '},
    {"ctrl+space", Qt::Key_Space, kCtrl, "", 0x20, ' '},
    {"return", Qt::Key_Return, kNone, "\r", sv::VK_RETURN, 13},
    {"backspace", Qt::Key_Backspace, kNone, "\b", sv::VK_BACK, 8},
    {"delete", Qt::Key_Delete, kNone, "", sv::VK_DELETE, std::nullopt},
    {"shift", Qt::Key_Shift, kShift, "", sv::VK_SHIFT, std::nullopt},
    {"control", Qt::Key_Control, kCtrl, "", sv::VK_CONTROL, std::nullopt},
    {"plus", Qt::Key_Plus, kShift, "+", 0xBB, '+'},
    {"equal", Qt::Key_Equal, kNone, "=", 0xBB, '='},
    {"minus", Qt::Key_Minus, kNone, "-", 0xBD, '-'},
    {"left bracket", Qt::Key_BracketLeft, kNone, "[", 0xDB, '['},
    {"right bracket", Qt::Key_BracketRight, kNone, "]", 0xDD, ']'},
    {"question mark", Qt::Key_Question, kShift, "?", 0xBF, '?'},
    {"symbol without text", Qt::Key_BracketRight, kNone, "", 0xDD, ']'},
    {"ctrl+left bracket", Qt::Key_BracketLeft, kCtrl, "", 0xDB, 0x1B},
    {"ctrl+plus", Qt::Key_Plus, kCtrl | kShift, "", 0xBB, std::nullopt},
    {"a key with no code", Qt::Key_VolumeUp, kNone, "", 0, std::nullopt},
};

TEST(KeyMapTest, TranslatesTheDesktopWay) {
    for (const Case& c : kCases) {
        // The text goes through Latin-1; each failure is labelled with the row's description.
        const sv::KeyTranslation t =
            sv::TranslateKey(c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(t.virtualKey, c.virtualKey) << c.what;
        EXPECT_EQ(t.character, c.character) << c.what;
    }
}

// F1..F16 own the codes 0x70..0x7F, which the program reads as generator keys; no printable
// key may land there.
TEST(KeyMapTest, OnlyFunctionKeysUseTheFunctionKeyCodes) {
    // Qt key values 0x20..0xFF coincide with their Latin-1 characters, so each is sent with its
    // own character as text, plain, shifted and on the keypad.
    for (int key = 0x20; key <= 0xFF; ++key) {
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(kNone), Qt::KeyboardModifiers(kShift),
              Qt::KeyboardModifiers(kKeypad)}) {
            const uint8_t code = sv::TranslateKey(key, modifiers, QString(QChar(key))).virtualKey;
            EXPECT_FALSE(code >= 0x70 && code <= 0x7F) << "Qt key " << key;
        }
    }
    for (int n = 0; n < 16; ++n) {
        // Qt's F1..F16 are consecutive key values, and each must map to 0x70 + n.
        EXPECT_EQ(sv::TranslateKey(Qt::Key_F1 + n, kNone, "").virtualKey, 0x70 + n);
    }
}

}  // namespace
