// What start-up checks before it takes the terminal over: a terminal type that can address
// the cursor, and a size of at least 80x25, which a smaller window is asked once to grow to.
#pragma once
#include <optional>
#include <string>

namespace tram::platform {

struct TerminalSize;

// The message that refuses the terminal type, or none: TERM=dumb cannot place the cursor,
// and an unset TERM says nothing about the terminal unless TRAM_TERM is set.
std::optional<std::string> unusableTerminalType(const char* term, const char* tramTerm);

// The window-size request for the larger of `now` and 80x25 in each direction, so a wide
// window never shrinks: CSI 8 ; rows ; columns t.
std::string growRequest(TerminalSize now);

// Asks the terminal on `fd` to grow and waits briefly for the resize; the size then.
TerminalSize askToGrow(int fd, TerminalSize now);

// The refusal when the terminal stays too small.
std::string tooSmallMessage(TerminalSize size);

}  // namespace tram::platform
