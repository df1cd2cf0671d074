/*
 * Encodes screen cells as terminal escape sequences, leaving out whatever the shadow says the
 * terminal already shows. encodeRowSpan clips a span, skips its unchanged cells and, for each
 * other cell, settles the cursor first, then the colours, then the character. Each step is
 * recorded in the TerminalShadow as its bytes are appended, so the shadow stays true only if those
 * bytes reach the terminal in the order they were produced. encodeRepaint takes the same path with
 * everything marked stale. encodeCursor belongs after a frame's cells, since writing cells moves
 * the cursor.
 */
#include "platform/frame_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/cp437.h"

namespace tram::platform {

namespace {

// Index: PC colour 0-7; value: the ANSI colour number (the two orders swap the
// red and blue bits).
constexpr std::array<int, 8> kAnsiColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

// Terminal cursor codes for the two shapes the program uses (DECSCUSR).
constexpr std::array<std::string_view, 2> kCursorLookSequence = {"\x1b[4 q", "\x1b[2 q"};

// The buffer holds any 32-bit int, which takes at most eleven characters with its sign, so
// to_chars cannot run out of room. It writes no terminator, hence the append up to end.
void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Row 4, column 9 becomes ESC[5;10H.
void appendCursorMove(std::string& out, int row, int column) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

// The SGR parameters that draw an attribute, without the leading reset.
struct Rendition {
    bool isBold = false;
    bool isBlinking = false;
    bool isUnderlined = false;  // monochrome only
    bool isReversed = false;    // monochrome only
    bool isConcealed = false;   // monochrome only
    int foreground = -1;        // SGR number; -1 none (monochrome)
    int background = -1;
};

// Bits 0-2 are the foreground, bit 3 intensity, bits 4-6 the background and bit 7 blink. In
// colour, 0x1E has foreground 6, intensity and background 1: PcAnsi gets bold with 33 and 44, the
// other styles 93 and 44 without bold.
Rendition renditionOf(const FrameFormat& format, std::uint8_t attribute) {
    const int f = attribute & 7;
    const int b = (attribute >> 4) & 7;
    const bool intense = (attribute & 0x08) != 0;
    Rendition r;
    r.isBlinking = (attribute & 0x80) != 0;
    // Reversal wins over the other two: 0x70 is reversed although its foreground is 0, while 0x01
    // is underlined and 0x00 concealed. Both colours keep their -1, so no colour codes are sent.
    if (format.drawing == AttributeDrawing::Monochrome) {
        r.isBold = intense;
        r.isReversed = b != 0;
        r.isUnderlined = !r.isReversed && f == 1;
        r.isConcealed = !r.isReversed && f == 0;
        return r;
    }
    if (format.style == FrameStyle::PcAnsi) {
        r.isBold = intense;
        r.foreground = 30 + kAnsiColourOf[f];
    } else {
        // Most terminals no longer brighten bold text, so intensity is a bright colour.
        r.foreground = (intense ? 90 : 30) + kAnsiColourOf[f];
    }
    r.background = 40 + kAnsiColourOf[b];
    return r;
}

// The PC stream: every parameter is a sequence of its own, after a reset.
void appendPcAnsiSequence(const Rendition& r, std::string& out) {
    // The sequences that follow only switch things on, so without the reset, bold or blink from
    // the previous attribute would stay in force.
    out += "\x1b[0m";
    if (r.isBold) out += "\x1b[1m";
    if (r.isBlinking) out += "\x1b[5m";
    if (r.isUnderlined) out += "\x1b[4m";
    if (r.isReversed) out += "\x1b[7m";
    if (r.isConcealed) out += "\x1b[8m";
    for (int code : {r.foreground, r.background}) {
        if (code < 0) continue;
        out += "\x1b[";
        appendNumber(out, code);
        out += 'm';
    }
}

// Elsewhere one sequence carries it all.
void appendCombinedSequence(const Rendition& r, std::string& out) {
    // The leading 0 is the reset. In the Runs style, 0x1E comes out as ESC[0;93;44m.
    out += "\x1b[0";
    const std::pair<bool, std::string_view> flags[] = {
        {r.isBold, ";1"},     {r.isBlinking, ";5"},  {r.isUnderlined, ";4"},
        {r.isReversed, ";7"}, {r.isConcealed, ";8"},
    };
    for (const auto& [isOn, text] : flags)
        if (isOn) out += text;
    for (int code : {r.foreground, r.background}) {
        if (code < 0) continue;
        out += ';';
        appendNumber(out, code);
    }
    out += 'm';
}

// Runs relies on the shadow's cursor, which may carry over from an earlier span. PcAnsi looks only
// at the current call: previousWritten starts at -2, so the first cell written gets a move even at
// column 0, where column - 1 is -1.
bool needsMove(const FrameFormat& format, const TerminalShadow& shadow, int row, int column,
               int previousWritten) {
    switch (format.style) {
        case FrameStyle::Runs:
            return shadow.cursorRow != row || shadow.cursorColumn != column;
        case FrameStyle::EveryCell:
            return true;
        case FrameStyle::PcAnsi:
            return previousWritten != column - 1;
    }
    return true;
}

// In the Runs style a short gap of unchanged cells is cheaper to send again than
// to jump over: a cursor move costs at least six bytes.
constexpr int kLongestBridge = 4;

// Tries to reach the column by sending the cells in between again. True means the bytes are
// appended and the shadow's cursor has moved; false leaves both untouched, so the caller must send
// a move. With the cursor at column 10 and a change at 13, columns 10 to 12 go out as three bytes.
bool bridgeGap(const FrameFormat& format, TerminalShadow& shadow, int row, int column,
               std::string& out) {
    if (format.style != FrameStyle::Runs || shadow.cursorRow != row) return false;
    const int from = shadow.cursorColumn;
    // Text only moves the cursor to the right, so a target to its left needs a real move.
    if (from >= column || column - from > kLongestBridge) return false;
    const auto first = static_cast<std::size_t>(row * kScreenColumns + from);
    const auto count = static_cast<std::size_t>(column - from);
    for (std::size_t i = first; i < first + count; ++i) {
        const Cell& cell = shadow.cells[i];
        if (shadow
                .stale[static_cast<std::size_t>(row)][i - first + static_cast<std::size_t>(from)] ||
            cell.attribute != shadow.lastAttribute)
            return false;
        if (cell.character < 0x20 || cell.character >= 0x7F) return false;  // one byte each
    }
    // Appending starts only once the whole gap has passed the checks, so a refusal part way leaves
    // no stray bytes in out.
    for (std::size_t i = first; i < first + count; ++i)
        out += static_cast<char>(shadow.cells[i].character);
    shadow.cursorColumn = column;
    return true;
}

}  // namespace

// The cells keep their old values; the stale bits are what stop them from being believed. A
// lastAttribute of -1 equals no attribute byte, so the next cell written sends its colours.
void forgetTerminal(TerminalShadow& shadow) {
    for (auto& row : shadow.stale) row.set();
    shadow.lastAttribute = -1;
    shadow.cursorRow = -1;
    shadow.cursorColumn = -1;
    shadow.cursorVisible = -1;
    shadow.cursorLook = -1;
}

// Sends nothing itself: the terminal must really look like this, or cells equal to the assumed one
// are skipped and the old picture stays. Cursor visibility and shape are kept, unlike in
// forgetTerminal.
void assumeTerminalShows(TerminalShadow& shadow, Cell everywhere) {
    shadow.cells.fill(everywhere);
    for (auto& row : shadow.stale) row.reset();
    shadow.lastAttribute = -1;
    shadow.cursorRow = -1;
    shadow.cursorColumn = -1;
}

void appendAttributeSequence(const FrameFormat& format, std::uint8_t attribute, std::string& out) {
    const Rendition r = renditionOf(format, attribute);
    if (format.style == FrameStyle::PcAnsi)
        appendPcAnsiSequence(r, out);
    else
        appendCombinedSequence(r, out);
}

// The column is where cells[0] would land and may be negative: ten cells at column -3 lose the
// first three, and cells 3 to 9 go to columns 0 to 6. A span never wraps to the next row.
void encodeRowSpan(const FrameFormat& format, std::span<const Cell> cells, int row, int column,
                   TerminalShadow& shadow, std::string& out) {
    if (row < 0 || row >= kScreenRows) return;
    int first = 0;
    int count = static_cast<int>(cells.size());
    if (column < 0) {
        first = -column;
        column = 0;
    }
    count = std::min(count - first, kScreenColumns - column);
    // An empty span, or one wholly beyond the left or right edge, has a count of zero or less by
    // now.
    if (count <= 0) return;
    // The PC's ANSI path never writes the bottom-right cell: there it would scroll.
    if (format.style == FrameStyle::PcAnsi && row == kScreenRows - 1 &&
        column + count == kScreenColumns)
        --count;

    // Most spans of a refresh are unchanged: one comparison settles them.
    const auto start = static_cast<std::size_t>(row * kScreenColumns + column);
    auto& staleInRow = shadow.stale[static_cast<std::size_t>(row)];
    // The shortcut needs the whole row free of stale bits, not just the span. When it fails, the
    // loop below decides cell by cell.
    if (staleInRow.none() &&
        std::memcmp(&cells[static_cast<std::size_t>(first)], &shadow.cells[start],
                    static_cast<std::size_t>(count) * sizeof(Cell)) == 0)
        return;

    int previousWritten = -2;  // column of the cell this call wrote last
    for (int i = 0; i < count; ++i) {
        const Cell& cell = cells[static_cast<std::size_t>(first + i)];
        const int at = column + i;
        const auto index = static_cast<std::size_t>(row * kScreenColumns + at);
        // A stale cell is written even if it equals the shadow, whose value may no longer be on
        // the terminal.
        if (!staleInRow[static_cast<std::size_t>(at)] && shadow.cells[index] == cell) continue;
        // This must come before the colour change: bridged cells are sent in the attribute still
        // in force.
        if (needsMove(format, shadow, row, at, previousWritten) &&
            !bridgeGap(format, shadow, row, at, out))
            appendCursorMove(out, row, at);
        if (cell.attribute != shadow.lastAttribute) {
            appendAttributeSequence(format, cell.attribute, out);
            shadow.lastAttribute = cell.attribute;
        }
        appendCp437AsUtf8(out, cell.character);
        shadow.cells[index] = cell;
        staleInRow[static_cast<std::size_t>(at)] = false;
        previousWritten = at;
        // Autowrap is off, so the cursor stops on the last column.
        shadow.cursorRow = row;
        shadow.cursorColumn = std::min(at + 1, kScreenColumns - 1);
    }
}

// Hiding leaves the known position and shape in the shadow, so showing the cursor again sends only
// what differs.
void encodeCursor(const CursorRequest& wanted, TerminalShadow& shadow, std::string& out) {
    if (!wanted.isVisible) {
        if (shadow.cursorVisible != 0) out += "\x1b[?25l";
        shadow.cursorVisible = 0;
        return;
    }
    const int look = static_cast<int>(wanted.look);
    // The look is used as an index, so the table must keep the order of CursorLook.
    if (shadow.cursorLook != look) out += kCursorLookSequence[static_cast<std::size_t>(look)];
    shadow.cursorLook = look;
    if (shadow.cursorRow != wanted.row || shadow.cursorColumn != wanted.column) {
        appendCursorMove(out, wanted.row, wanted.column);
        shadow.cursorRow = wanted.row;
        shadow.cursorColumn = wanted.column;
    }
    // Shown last, so that a hidden cursor does not appear at its old place first.
    if (shadow.cursorVisible != 1) out += "\x1b[?25h";
    shadow.cursorVisible = 1;
}

// Feeds the shadow's own cells back as new ones; they match it, so only the stale bits get them
// sent. In the PcAnsi style the bottom-right cell is still left out and stays stale. The cursor
// becomes unknown too, so the next encodeCursor states its visibility again.
void encodeRepaint(const FrameFormat& format, TerminalShadow& shadow, std::string& out) {
    const std::array<Cell, kScreenCells> picture = shadow.cells;
    forgetTerminal(shadow);
    for (int row = 0; row < kScreenRows; ++row)
        encodeRowSpan(format,
                      std::span<const Cell>(picture).subspan(
                          static_cast<std::size_t>(row * kScreenColumns), kScreenColumns),
                      row, 0, shadow, out);
}

// The body should be a complete frame: split over two calls it becomes two updates, and the
// terminal may show the state in between.
std::string wrapFrame(std::string_view body) {
    if (body.empty()) return {};
    std::string frame;
    frame.reserve(kFrameBegin.size() + body.size() + kFrameEnd.size());
    frame += kFrameBegin;
    frame += body;
    frame += kFrameEnd;
    return frame;
}

}  // namespace tram::platform
