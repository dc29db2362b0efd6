// Qt key events to virtual-key codes and characters, the desktop way.
//
// The virtual-key code names the physical key (as on a US keyboard), the character is what
// was typed. Qt reports the shifted symbol as the key ("+" is Key_Plus, Shift+1 is
// Key_Exclam), so the shifted symbols of a key map back to that key's code.
#include "platform/qt/KeyMap.h"

#include "platform/Types.h"

#include <array>

namespace sv {
namespace {

constexpr int kNoCharacter = -1;

struct KeyRow {
    int qtKey;
    uint8_t virtualKey;
    int character;         // without Ctrl or Alt; kNoCharacter for none
    int controlCharacter;  // with Ctrl; kNoCharacter for none
};

// Keys whose code and character do not depend on the text of the event.
constexpr std::array kSpecialKeys = {
    KeyRow{Qt::Key_Escape, VK_ESCAPE, 27, 27},
    KeyRow{Qt::Key_Tab, VK_TAB, 9, kNoCharacter},
    KeyRow{Qt::Key_Backtab, VK_TAB, 9, kNoCharacter},
    KeyRow{Qt::Key_Backspace, VK_BACK, 8, 127},
    KeyRow{Qt::Key_Return, VK_RETURN, 13, 10},
    KeyRow{Qt::Key_Enter, VK_RETURN, 13, 10},
    KeyRow{Qt::Key_Space, VK_SPACE, ' ', ' '},
    KeyRow{Qt::Key_PageUp, VK_PRIOR, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_PageDown, VK_NEXT, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_End, VK_END, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Home, VK_HOME, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Left, VK_LEFT, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Up, VK_UP, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Right, VK_RIGHT, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Down, VK_DOWN, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Insert, VK_INSERT, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Delete, VK_DELETE, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Shift, VK_SHIFT, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Control, VK_CONTROL, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Alt, VK_MENU, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_AltGr, VK_MENU, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Pause, 0x13, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_CapsLock, 0x14, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Print, 0x2C, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Meta, 0x5B, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_Menu, 0x5D, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_NumLock, 0x90, kNoCharacter, kNoCharacter},
    KeyRow{Qt::Key_ScrollLock, 0x91, kNoCharacter, kNoCharacter},
};

// Printable keys of the main block other than letters and digits: both symbols of a key
// give that key's code (VK_OEM_*). Ctrl gives a character only for the three keys that
// have a control character.
constexpr std::array kSymbolKeys = {
    KeyRow{Qt::Key_Equal, 0xBB, '=', kNoCharacter},
    KeyRow{Qt::Key_Plus, 0xBB, '+', kNoCharacter},
    KeyRow{Qt::Key_Minus, 0xBD, '-', kNoCharacter},
    KeyRow{Qt::Key_Underscore, 0xBD, '_', kNoCharacter},
    KeyRow{Qt::Key_Comma, 0xBC, ',', kNoCharacter},
    KeyRow{Qt::Key_Less, 0xBC, '<', kNoCharacter},
    KeyRow{Qt::Key_Period, 0xBE, '.', kNoCharacter},
    KeyRow{Qt::Key_Greater, 0xBE, '>', kNoCharacter},
    KeyRow{Qt::Key_Slash, 0xBF, '/', kNoCharacter},
    KeyRow{Qt::Key_Question, 0xBF, '?', kNoCharacter},
    KeyRow{Qt::Key_Semicolon, 0xBA, ';', kNoCharacter},
    KeyRow{Qt::Key_Colon, 0xBA, ':', kNoCharacter},
    KeyRow{Qt::Key_Apostrophe, 0xDE, '\'', kNoCharacter},
    KeyRow{Qt::Key_QuoteDbl, 0xDE, '"', kNoCharacter},
    KeyRow{Qt::Key_QuoteLeft, 0xC0, '`', kNoCharacter},
    KeyRow{Qt::Key_AsciiTilde, 0xC0, '~', kNoCharacter},
    KeyRow{Qt::Key_BracketLeft, 0xDB, '[', 0x1B},
    KeyRow{Qt::Key_BraceLeft, 0xDB, '{', kNoCharacter},
    KeyRow{Qt::Key_Backslash, 0xDC, '\\', 0x1C},
    KeyRow{Qt::Key_Bar, 0xDC, '|', kNoCharacter},
    KeyRow{Qt::Key_BracketRight, 0xDD, ']', 0x1D},
    KeyRow{Qt::Key_BraceRight, 0xDD, '}', kNoCharacter},
    // The shifted digits of a US keyboard.
    KeyRow{Qt::Key_Exclam, '1', '!', kNoCharacter},
    KeyRow{Qt::Key_At, '2', '@', kNoCharacter},
    KeyRow{Qt::Key_NumberSign, '3', '#', kNoCharacter},
    KeyRow{Qt::Key_Dollar, '4', '$', kNoCharacter},
    KeyRow{Qt::Key_Percent, '5', '%', kNoCharacter},
    KeyRow{Qt::Key_AsciiCircum, '6', '^', kNoCharacter},
    KeyRow{Qt::Key_Ampersand, '7', '&', kNoCharacter},
    KeyRow{Qt::Key_Asterisk, '8', '*', kNoCharacter},
    KeyRow{Qt::Key_ParenLeft, '9', '(', kNoCharacter},
    KeyRow{Qt::Key_ParenRight, '0', ')', kNoCharacter},
};

// The numeric keypad with Num Lock on (Qt marks its keys with KeypadModifier).
constexpr std::array kKeypadKeys = {
    KeyRow{Qt::Key_Asterisk, 0x6A, '*', kNoCharacter},
    KeyRow{Qt::Key_Plus, 0x6B, '+', kNoCharacter},
    KeyRow{Qt::Key_Minus, 0x6D, '-', kNoCharacter},
    KeyRow{Qt::Key_Period, 0x6E, '.', kNoCharacter},
    KeyRow{Qt::Key_Comma, 0x6E, ',', kNoCharacter},
    KeyRow{Qt::Key_Slash, 0x6F, '/', kNoCharacter},
};

constexpr uint8_t kNumpad0 = 0x60;

template <size_t N>
const KeyRow* FindRow(const std::array<KeyRow, N>& rows, int qtKey) {
    for (const KeyRow& row : rows) {
        if (row.qtKey == qtKey) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<uint8_t> CharacterOf(int value) {
    if (value == kNoCharacter) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

// The one character of the event's text, when it is a single Latin-1 character.
std::optional<uint8_t> TypedCharacter(const QString& text) {
    if (text.size() != 1 || text[0].unicode() > 0xFF || text[0].unicode() < 0x20) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(text[0].unicode());
}

KeyTranslation FromRow(const KeyRow& row, bool control, bool alt, const QString& text) {
    if (alt) {
        return {row.virtualKey, std::nullopt};
    }
    if (control) {
        return {row.virtualKey, CharacterOf(row.controlCharacter)};
    }
    if (row.character >= 0x21 && row.character <= 0x7E) {
        // The layout decides what a symbol key types; the table is the fallback for events
        // without text.
        if (std::optional<uint8_t> typed = TypedCharacter(text)) {
            return {row.virtualKey, typed};
        }
    }
    return {row.virtualKey, CharacterOf(row.character)};
}

KeyTranslation Letter(int qtKey, bool control, bool alt, bool shift, const QString& text) {
    const int offset = qtKey - Qt::Key_A;
    const auto virtualKey = static_cast<uint8_t>('A' + offset);
    if (alt) {
        return {virtualKey, std::nullopt};
    }
    if (control) {
        return {virtualKey, static_cast<uint8_t>(offset + 1)};
    }
    // The text knows about Caps Lock; without text, Shift decides.
    if (std::optional<uint8_t> typed = TypedCharacter(text)) {
        if (*typed == 'A' + offset || *typed == 'a' + offset) {
            return {virtualKey, typed};
        }
    }
    return {virtualKey, static_cast<uint8_t>((shift ? 'A' : 'a') + offset)};
}

}  // namespace

KeyTranslation TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool noCharacter = control || alt;

    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return Letter(qtKey, control, alt, shift, text);
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        const auto digit = static_cast<uint8_t>('0' + (qtKey - Qt::Key_0));
        const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
        const auto virtualKey =
            keypad ? static_cast<uint8_t>(kNumpad0 + (qtKey - Qt::Key_0)) : digit;
        if (noCharacter) {
            return {virtualKey, std::nullopt};
        }
        return {virtualKey, TypedCharacter(text).value_or(digit)};
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return {static_cast<uint8_t>(VK_F1 + (qtKey - Qt::Key_F1)), std::nullopt};
    }
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const KeyRow* row = FindRow(kKeypadKeys, qtKey)) {
            return FromRow(*row, control, alt, text);
        }
    }
    if (const KeyRow* row = FindRow(kSpecialKeys, qtKey)) {
        return FromRow(*row, control, alt, text);
    }
    if (const KeyRow* row = FindRow(kSymbolKeys, qtKey)) {
        return FromRow(*row, control, alt, text);
    }
    return {};
}

}  // namespace sv
