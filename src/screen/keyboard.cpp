#include "screen/keyboard.h"

#include <string_view>

#include "platform/state_reset.h"
#include "platform/term_session.h"

namespace tram::screen {

KeyboardState keyboard;

void resetKeyboard() {
    keyboard = {};
}
TRAM_REGISTER_RESET(100, resetKeyboard);

namespace {

// The letters of the top three letter rows in scan-code order, from Alt-Q (272);
// "_" marks scan codes that are not letters.
constexpr std::string_view kAltLetters = "QWERTYUIOP____ASDFGHJKL_____ZXCVBNM";
constexpr int kFirstAltLetter = KeyCode::AltQ;

// What F12's one-shot Alt does to the next key: letters and digits take their Alt
// codes, the function keys their Alt forms; other keys pass unchanged.
int withAlt(int code) {
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    if (code >= 'A' && code <= 'Z') {
        const auto at = kAltLetters.find(static_cast<char>(code));
        return kFirstAltLetter + static_cast<int>(at);
    }
    if (code == '0') return KeyCode::Alt0;
    if (code >= '1' && code <= '9') return KeyCode::Alt1 + (code - '1');
    if (code >= KeyCode::F1 && code <= KeyCode::F10) return KeyCode::AltF1 + (code - KeyCode::F1);
    if (code >= KeyCode::ShiftF1 && code <= KeyCode::CtrlF10)
        return KeyCode::AltF1 + (code - KeyCode::ShiftF1) % 10;
    return code;
}

}  // namespace

void noteModifiers(std::uint8_t modifiers) {
    keyboard.modifiers = modifiers;
}

void acceptKey(int code, std::uint8_t modifiers) {
    noteModifiers(modifiers);
    if (code == KeyCode::F12) {
        keyboard.isAltPending = true;
        return;
    }
    if (code == KeyCode::ShiftF12) {
        keyboard.isScrollLock = !keyboard.isScrollLock;
        return;
    }
    if (keyboard.isAltPending) {
        keyboard.isAltPending = false;
        code = withAlt(code);
        keyboard.modifiers |= platform::kModAlt;
    }
    keyboard.keys.push_back({code, keyboard.modifiers});
}

void acceptQuit() {
    keyboard.isQuitSeen = true;
}

void acceptPaste(const std::string& text) {
    keyboard.keys.push_back({KeyCode::Paste, 0});
    keyboard.pastes.push_back(text);
}

std::string takePastedText() {
    if (keyboard.pastes.empty()) return {};
    std::string text = std::move(keyboard.pastes.front());
    keyboard.pastes.pop_front();
    return text;
}

namespace {
// A paste with no text field waiting is discarded, with a beep, before anyone sees it.
void discardStrayPastes() {
    while (!keyboard.keys.empty() && keyboard.keys.front().code == KeyCode::Paste &&
           keyboard.textFieldDepth == 0) {
        keyboard.keys.pop_front();
        takePastedText();
        beep();
    }
}
}  // namespace

int biosKeyWaiting() {
    pumpInput();
    discardStrayPastes();
    return (!keyboard.keys.empty() || keyboard.isQuitSeen) ? 1 : 0;
}

int biosReadKey() {
    while (biosKeyWaiting() == 0) waitOneTick();
    if (keyboard.keys.empty()) return KeyCode::Quit;
    return takeQueuedKey();
}

int takeQueuedKey() {
    const QueuedKey key = keyboard.keys.front();
    keyboard.keys.pop_front();
    keyboard.modifiers = key.modifiers;
    return key.code;
}

int readKey() {
    return biosReadKey();
}
int keyWaiting() {
    return biosKeyWaiting();
}

int shiftState() {
    std::uint8_t modifiers = keyboard.modifiers;
    bool isScrollLock = keyboard.isScrollLock;
    // The Linux console knows what is held now, and its Scroll Lock light.
    if (const auto console = platform::consoleKeyboard()) {
        modifiers = console->modifiers;
        isScrollLock = isScrollLock || console->isScrollLock;
    }
    int flags = 0;
    if ((modifiers & platform::kModShift) != 0) flags |= kShiftLeft;
    if ((modifiers & platform::kModCtrl) != 0) flags |= kShiftCtrl;
    if ((modifiers & platform::kModAlt) != 0) flags |= kShiftAlt;
    if (isScrollLock) flags |= kShiftScrollLock;
    return flags;
}

int altLetter(int code) {
    if (code < kFirstAltLetter || code > KeyCode::AltM) return code;
    return kAltLetters[static_cast<std::size_t>(code - kFirstAltLetter)];
}

int isAltLetter(int code) {
    return altLetter(code) != code ? 1 : 0;
}

}  // namespace tram::screen
