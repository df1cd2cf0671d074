// The notepad: a full-width line editor for a text held in one heap block (the song's
// comments, a bank's bytes as hex). A text is lines ended by line feeds, then a zero byte;
// its length counts the zero, and the empty text is "\n\0". While it runs the block always
// holds the text as it stands, so a failed growth leaves the text as it was. Lines are at
// most 77 characters; the text never grows past 65,535 bytes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/window.h"
#include "store/heapmem.h"

namespace tram::screen {

inline constexpr std::size_t kNotepadLineWidth = 77;
inline constexpr std::uint32_t kNotepadTextLimit = 65535;

// The lines of a text as the notepad opens it: a zero byte before the end is a blank, a
// line longer than 77 is split, and there is always at least one line.
std::vector<std::string> notepadLines(std::span<const std::uint8_t> text);
// Bytes of the text the lines make: each line and its line feed, then the zero.
std::uint32_t notepadTextSize(const std::vector<std::string>& lines);

struct NotepadState {
    Window* window = nullptr;  // while it runs
    std::vector<std::string> lines;
    store::Handle block = store::kNoHandle;  // the caller's block, kept equal to `lines`
    int cursorLine = 0;                      // line index
    int firstShown = 0;                      // line on the window's first text row
    int column = 0;                          // remembered column, 0-77
    int height = 0;                          // window rows, frame included
};
extern NotepadState notepadState;
void resetNotepad();

// Edits the text in `block` (length bytes, zero included; the block may move) in a window
// of `height` rows by 80 columns at `topRow`. Returns when F10 or Alt-X is pressed, with
// the text's new length. When the text cannot be opened (no window, no memory to split
// its lines) the reason is reported and the length comes back unchanged.
std::uint16_t notepad(store::Handle block, std::uint16_t length, int topRow, int height,
                      std::string_view title);

}  // namespace tram::screen
