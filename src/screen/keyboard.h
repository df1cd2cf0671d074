// The keyboard as the program sees it: a queue of key codes filled from the input
// source, the shift flags of the last key or mouse report, Scroll Lock, and the
// terminal fallbacks (F12 makes the next key an Alt key, Shift-F12 toggles Scroll
// Lock). Key codes: character codes 1-255, 256 + PC scan code for the rest.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/key_codes.h"
// The rest of the input services, so one include gives them all.
#include "screen/events.h"
#include "screen/mouse.h"
#include "screen/sound.h"

namespace tram::screen {

using platform::KeyCode;

// Shift flags as the PC keyboard reports them.
inline constexpr std::uint8_t kShiftRight = 0x01;
inline constexpr std::uint8_t kShiftLeft = 0x02;
inline constexpr std::uint8_t kShiftCtrl = 0x04;
inline constexpr std::uint8_t kShiftAlt = 0x08;
inline constexpr std::uint8_t kShiftScrollLock = 0x10;

// A key with the modifiers of its own report: a later key in the same read must
// not change what Shift meant for this one (Shift+Ctrl-F1 is the screen dump).
struct QueuedKey {
    int code = 0;
    std::uint8_t modifiers = 0;
};

struct KeyboardState {
    std::deque<QueuedKey> keys;  // decoded, not yet read
    std::uint8_t modifiers = 0;  // platform kMod* bits of the last key or mouse report
    bool isScrollLock = false;
    bool isAltPending = false;       // F12 was pressed: the next key takes Alt
    bool isQuitSeen = false;         // Quit arrived: it is returned for ever after
    std::deque<std::string> pastes;  // the text of each KeyCode::Paste queued, in order
    int textFieldDepth = 0;          // text fields waiting for input: a paste goes to them
};

extern KeyboardState keyboard;
void resetKeyboard();

// Waits for a key (sleeping in the input wait; no idle hook) and returns its code.
int readKey();
// 1 when a key is waiting, else 0. Looks at new input first.
int keyWaiting();
// Bit 0/1 Shift, bit 2 Ctrl, bit 3 Alt (of the key last read, or of a mouse
// report that came after it), bit 4 Scroll Lock.
int shiftState();
// For 272-306 the letter of that key ("_" where the key is not a letter); any
// other code unchanged.
int altLetter(int code);
int isAltLetter(int code);

// The reader and peek the hooks start with (the keyboard itself).
int biosReadKey();
int biosKeyWaiting();
// Takes the first queued key (there must be one); its modifiers become the shift state.
int takeQueuedKey();

// Called by the input pump for each decoded key (applies the F12 and Shift-F12
// fallbacks) and for the quit request.
void acceptKey(int code, std::uint8_t modifiers);
void acceptQuit();
// A paste: queued as KeyCode::Paste with its text.
void acceptPaste(const std::string& text);
// The text of the KeyCode::Paste just read (empty when there is none).
std::string takePastedText();
// While one lives, a text field waits: pastes reach it instead of being discarded.
class TextFieldInput {
  public:
    TextFieldInput() { ++keyboard.textFieldDepth; }
    ~TextFieldInput() { --keyboard.textFieldDepth; }
    TextFieldInput(const TextFieldInput&) = delete;
    TextFieldInput& operator=(const TextFieldInput&) = delete;
};
// Modifiers of a mouse report count as the shift state too.
void noteModifiers(std::uint8_t modifiers);

}  // namespace tram::screen
