// Turns the bytes a terminal sends into the program's key codes and mouse reports.
// Pure: it looks only at the pending bytes and answers Complete (this many bytes
// make one item), Partial (a prefix of something longer: call again with more
// bytes, or with timedOut once the escape timeout has run out) or None (nothing
// pending). Unknown and malformed sequences come back Complete with nothing to
// deliver, so they are dropped and never hold up the next key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key_codes.h"

namespace tram::platform {

// Terminals disagree on CSI 23~ and 24~: F11/F12 on xterm and its followers,
// Shift-F1/Shift-F2 on rxvt and the Linux console.
enum class KeyDialect : std::uint8_t { Xterm, Rxvt };
// rxvt* and linux select Rxvt; everything else (xterm, tmux, screen, ...) Xterm.
KeyDialect keyDialectForTerm(std::string_view term);

enum class MouseAction : std::uint8_t { Press, Release, Motion };

// One mouse report. A release or a motion with no button names no button
// (button -1): every button is up then.
struct MouseReport {
    MouseAction action = MouseAction::Motion;
    int button = -1;  // 0 left, 1 right, 2 middle; -1 none
    int row = 0;      // 0-based cell, as reported (may lie beyond the screen)
    int column = 0;
    std::uint8_t modifiers = 0;  // kModShift | kModAlt | kModCtrl
};

struct KeyPress {
    int code = 0;                // KeyCode or a character code
    std::uint8_t modifiers = 0;  // what was held, as far as the terminal told
};

enum class ItemKind : std::uint8_t {
    Nothing,           // dropped: unknown, malformed or uninteresting (focus reports)
    Key,               // a key for the program
    Mouse,             // a mouse report
    Unmappable,        // a typed character that code page 437 cannot show: beep
    KittyReply,        // CSI ? flags u: the terminal speaks the kitty keyboard protocol
    DeviceAttributes,  // CSI ? ... c: the answer to the probe's DA1
};

struct InputItem {
    ItemKind kind = ItemKind::Nothing;
    KeyPress key{};
    MouseReport mouse{};
};

enum class Match : std::uint8_t { None, Partial, Complete };

struct Decoded {
    Match match = Match::None;
    std::size_t length = 0;  // bytes taken, for Complete
    InputItem item{};
};

// Longest sequence the decoder waits for; longer unfinished ones are dropped.
inline constexpr std::size_t kMaxSequenceLength = 64;

// Decodes the first item of `pending`. With timedOut, never answers Partial: a
// lone ESC is the Escape key, ESC + an unfinished introducer is that Alt key,
// anything else unfinished is dropped.
Decoded decodeInput(std::string_view pending, bool timedOut, KeyDialect dialect);

// The key the program sees for a character typed with modifiers (kitty's CSI u
// and xterm's CSI 27;m;c~ forms): Ctrl-letter gives 1-26, Alt-letter and Alt-digit
// the Alt codes, Ctrl-Space the Space key with Shift, Ctrl-Return 10. Returns
// code 0 when the combination has no code.
KeyPress keyForCharacter(char32_t character, std::uint8_t modifiers);

}  // namespace tram::platform
