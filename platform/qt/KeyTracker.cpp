// The held-key table fed from the toolkit's key events.
#include "platform/qt/KeyTracker.h"

#include <map>

#include "platform/Types.h"
#include "platform/window/Keyboard.h"

namespace sv::detail {
namespace {

// Each press is recorded under its native scan code, when the platform gives one, and under its
// toolkit key. A release looks up the scan code first and then the toolkit key, so it finds the
// code its press set down even if Shift changed the toolkit key in between.
struct PressedKeys {
    std::map<quint32, uint8_t> byScanCode;
    std::map<int, uint8_t> byQtKey;
};

// Built on first use; ForgetHeldKeys replaces it with empty maps.
PressedKeys& Pressed() {
    static PressedKeys pressed;
    return pressed;
}

bool IsModifierKey(int qtKey) {
    return qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt ||
           qtKey == Qt::Key_AltGr || qtKey == Qt::Key_Meta;
}

}  // namespace

KeyTranslation TrackKeyPress(const QKeyEvent& event) {
    const KeyTranslation translation = TranslateKey(event.key(), event.modifiers(), event.text());
    if (!IsModifierKey(event.key())) {
        // The modifiers of a modifier key's own event vary between platforms; those of
        // other keys are reliable.
        TrackModifiers(event.modifiers());
    }
    // Keys without a code are neither recorded nor set down, but the modifier state above has
    // still been updated from the event.
    if (translation.virtualKey == 0) {
        return translation;
    }
    PressedKeys& pressed = Pressed();
    // A zero scan code means none is known, so it is never stored and the release falls back to
    // the toolkit key.
    if (event.nativeScanCode() != 0) {
        pressed.byScanCode[event.nativeScanCode()] = translation.virtualKey;
    }
    pressed.byQtKey[event.key()] = translation.virtualKey;
    SetKeyDown(translation.virtualKey, true);
    return translation;
}

uint8_t TrackKeyRelease(const QKeyEvent& event) {
    PressedKeys& pressed = Pressed();
    uint8_t virtualKey = 0;
    if (auto found = pressed.byScanCode.find(event.nativeScanCode());
        event.nativeScanCode() != 0 && found != pressed.byScanCode.end()) {
        virtualKey = found->second;
        pressed.byScanCode.erase(found);
    } else if (auto byKey = pressed.byQtKey.find(event.key()); byKey != pressed.byQtKey.end()) {
        virtualKey = byKey->second;
    } else {
        virtualKey = TranslateKey(event.key(), event.modifiers(), event.text()).virtualKey;
    }
    // Forget every toolkit key that named this press.
    for (auto it = pressed.byQtKey.begin(); it != pressed.byQtKey.end();) {
        // Example: Plus pressed stores 0xBB under its scan code and under Key_Plus. Releasing it
        // as Equal finds 0xBB by scan code, and this loop also drops the Key_Plus entry, which the
        // lookup above leaves behind.
        it = it->second == virtualKey ? pressed.byQtKey.erase(it) : std::next(it);
    }
    if (virtualKey != 0) {
        SetKeyDown(virtualKey, false);
    }
    return virtualKey;
}

void TrackModifiers(Qt::KeyboardModifiers modifiers) {
    SetKeyDown(VK_SHIFT, modifiers.testFlag(Qt::ShiftModifier));
    SetKeyDown(VK_CONTROL, modifiers.testFlag(Qt::ControlModifier));
    SetKeyDown(VK_MENU, modifiers.testFlag(Qt::AltModifier));
}

void ForgetHeldKeys() {
    Pressed() = PressedKeys{};
    ReleaseAllKeys();
}

}  // namespace sv::detail
