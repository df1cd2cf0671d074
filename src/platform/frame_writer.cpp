/*
 * Turns wanted screen cells into terminal escape sequences, sending little more than what differs
 * from a TerminalShadow, the record of what the terminal shows. encodeRowSpan positions the
 * cursor, switches the attribute and sends the character for each changed cell, then updates the
 * shadow; encodeCursor does the same for the cursor, and wrapFrame finishes the collected text.
 * The functions only append to the caller's string, yet the shadow changes at once. The text must
 * therefore reach the terminal complete and in order; if it does not, forgetTerminal or
 * encodeRepaint brings the two back together.
 */
#include "platform/frame_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <tuple>

#include "platform/cp437.h"

namespace tram::platform {

namespace {

// Index: PC colour 0-7; value: the ANSI colour number (the two orders swap the
// red and blue bits).
constexpr std::array<int, 8> kAnsiColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

// Terminal cursor codes for the two shapes the program uses (DECSCUSR).
constexpr std::array<std::string_view, 2> kCursorLookSequence = {"\x1b[4 q", "\x1b[2 q"};

void appendNumber(std::string& out, int value) {
    // Twelve characters hold any 32-bit int, whose longest form is a minus sign and ten digits.
    // to_chars writes no terminating zero, so the end pointer sets the length.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void appendCursorMove(std::string& out, int row, int column) {
    out += "\x1b[";
    // Rows and columns count from 0 here and from 1 on the terminal: row 0, column 0 becomes
    // ESC[1;1H.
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
    // 30-37, or 90-97 for an intense colour outside the PcAnsi style.
    int foreground = -1;        // SGR number; -1 none (monochrome)
    int background = -1;
};

Rendition renditionOf(const FrameFormat& format, std::uint8_t attribute) {
    // Bits 0-2 are the foreground, bit 3 intensity, bits 4-6 the background and bit 7 blinking. In
    // colour, 0x1F gives foreground 7 and background 1: PcAnsi draws it as bold, 37 and 44, the
    // other styles as 97 and 44.
    const int f = attribute & 7;
    const int b = (attribute >> 4) & 7;
    const bool intense = (attribute & 0x08) != 0;
    Rendition r;
    r.isBlinking = (attribute & 0x80) != 0;
    if (format.drawing == AttributeDrawing::Monochrome) {
        r.isBold = intense;
        // Any background colour counts as reverse video and rules out underlining and concealment.
        // So 0x70 is reversed, 0x01 underlined, 0x00 concealed and 0x07 plain.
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
    // Colour attribute 0x1F comes out as ESC[0m ESC[1m ESC[37m ESC[44m.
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
    // The leading 0 resets everything, so the result does not depend on the attribute in force
    // before.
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

// Parameters of one SGR sequence, gathered without allocating.
struct SgrParameters {
    // Eight is exactly enough for the largest set: the reset, five flags and two colours. add does
    // not check the bound, so a further flag needs a larger array.
    std::array<int, 8> values{};
    std::size_t count = 0;
    void add(int value) { values[count++] = value; }
    std::size_t length() const {  // of CSI ... m
        // Three bytes for ESC, [ and m, plus the semicolons between the values. For 0, 97, 44 that
        // is 3 + 2 + 5 digits = 10.
        std::size_t bytes = 3 + (count > 0 ? count - 1 : 0);
        for (std::size_t i = 0; i < count; ++i)
            bytes += values[i] >= 100 ? 3 : values[i] >= 10 ? 2 : 1;
        return bytes;
    }
    void append(std::string& out) const {
        out += "\x1b[";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) out += ';';
            appendNumber(out, values[i]);
        }
        out += 'm';
    }
};

SgrParameters fullParameters(const Rendition& r) {
    SgrParameters p;
    // Same parameters in the same order as appendCombinedSequence, so length() measures what a
    // full sequence would cost.
    p.add(0);
    if (r.isBold) p.add(1);
    if (r.isBlinking) p.add(5);
    if (r.isUnderlined) p.add(4);
    if (r.isReversed) p.add(7);
    if (r.isConcealed) p.add(8);
    for (int code : {r.foreground, r.background})
        if (code >= 0) p.add(code);
    return p;
}

// Only what differs: each flag by its own on or off code, each colour by its code.
SgrParameters changedParameters(const Rendition& from, const Rendition& to) {
    // Legend: the flag, its on code, its off code.
    const std::tuple<bool Rendition::*, int, int> kFlags[] = {
        {&Rendition::isBold, 1, 22},       {&Rendition::isBlinking, 5, 25},
        {&Rendition::isUnderlined, 4, 24}, {&Rendition::isReversed, 7, 27},
        {&Rendition::isConcealed, 8, 28},
    };
    SgrParameters p;
    for (const auto& [flag, on, off] : kFlags)
        if (from.*flag != to.*flag) p.add(to.*flag ? on : off);
    // Both renditions must come from the same format. Then either both have colours or neither
    // has, and the -1 of monochrome is never added as a code.
    if (from.foreground != to.foreground) p.add(to.foreground);
    if (from.background != to.background) p.add(to.background);
    return p;
}

bool needsMove(const FrameFormat& format, const TerminalShadow& shadow, int row, int column,
               int previousWritten) {
    switch (format.style) {
        case FrameStyle::Runs:
            return shadow.cursorRow != row || shadow.cursorColumn != column;
        case FrameStyle::EveryCell:
            return true;
        case FrameStyle::PcAnsi:
            // Relies only on cells written by the current call, not on the shadow's cursor: a move
            // is left out just when the cell to the left was the last one written.
            return previousWritten != column - 1;
    }
    return true;
}

// In the Runs style a short gap of unchanged cells is cheaper to send again than
// to jump over: a cursor move costs at least six bytes.
constexpr int kLongestBridge = 4;

bool bridgeGap(const FrameFormat& format, TerminalShadow& shadow, int row, int column,
               std::string& out) {
    // An unknown cursor has row -1 and fails here, so the caller sends a real move.
    if (format.style != FrameStyle::Runs || shadow.cursorRow != row) return false;
    const int from = shadow.cursorColumn;
    if (from >= column || column - from > kLongestBridge) return false;
    const auto first = static_cast<std::size_t>(row * kScreenColumns + from);
    const auto count = static_cast<std::size_t>(column - from);
    // All cells of the gap are checked before any is sent, so a refusal leaves the output
    // untouched and the caller can still jump. With the cursor at column 10 and the target at 13,
    // cells 10 to 12 must be current, in the attribute in force and plain ASCII.
    for (std::size_t i = first; i < first + count; ++i) {
        const Cell& cell = shadow.cells[i];
        if (shadow
                .stale[static_cast<std::size_t>(row)][i - first + static_cast<std::size_t>(from)] ||
            cell.attribute != shadow.lastAttribute)
            return false;
        if (cell.character < 0x20 || cell.character >= 0x7F) return false;  // one byte each
    }
    for (std::size_t i = first; i < first + count; ++i)
        out += static_cast<char>(shadow.cells[i].character);
    shadow.cursorColumn = column;
    return true;
}

}  // namespace

void forgetTerminal(TerminalShadow& shadow) {
    // The cells themselves are kept and only marked as doubtful; encodeRepaint takes the picture
    // from them afterwards. The -1 values match no real attribute, position, look or visibility,
    // so the next use of each sends it in full.
    for (auto& row : shadow.stale) row.set();
    shadow.lastAttribute = -1;
    shadow.cursorRow = -1;
    shadow.cursorColumn = -1;
    shadow.cursorVisible = -1;
    shadow.cursorLook = -1;
}

void assumeTerminalShows(TerminalShadow& shadow, Cell everywhere) {
    shadow.cells.fill(everywhere);
    for (auto& row : shadow.stale) row.reset();
    // The cell contents are taken as known, but not where the cursor stands or which attribute is
    // in force. Cursor visibility and look keep their recorded values.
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

void appendAttributeChange(const FrameFormat& format, int from, std::uint8_t to, std::string& out) {
    // A negative from means the attribute in force is unknown, so there is nothing to take a
    // difference from.
    if (format.style == FrameStyle::PcAnsi || from < 0)
        return appendAttributeSequence(format, to, out);
    const Rendition target = renditionOf(format, to);
    const SgrParameters whole = fullParameters(target);
    const SgrParameters changed =
        changedParameters(renditionOf(format, static_cast<std::uint8_t>(from)), target);
    // Different attributes can look alike, as 0x07 and 0x02 do in monochrome. Without this return
    // the empty list would win as the shorter one and send ESC[m, which resets the rendition. When
    // something does change, 0x1F to 0x17 in the Runs style needs only ESC[37m, 5 bytes against 10
    // for the full form.
    if (changed.count == 0) return;
    (changed.length() < whole.length() ? changed : whole).append(out);
}

namespace {
constexpr int kShortestRepeat = 5;  // cells; shorter runs cost no more written out

// How many cells after cells[i] repeat it and are worth covering with REP: the run of equal
// cells, without the unchanged ones at its end; 0 when the run is too short.
int repeatCount(const FrameFormat& format, std::span<const Cell> cells, std::size_t i,
                const TerminalShadow& shadow, int row, int column) {
    if (format.repeats == RepeatSupport::None || format.style != FrameStyle::Runs) return 0;
    const std::uint8_t c = cells[i].character;
    if (format.repeats == RepeatSupport::Ascii && (c < 0x20 || c > 0x7E)) return 0;
    std::size_t end = i + 1;
    while (end < cells.size() && cells[end] == cells[i]) ++end;
    const auto& staleInRow = shadow.stale[static_cast<std::size_t>(row)];
    // Drops cells from the end while the terminal already shows them, stopping at the last one
    // that needs sending. Of ten equal cells whose last three are current, seven remain and the
    // result is 6.
    while (end > i + 1) {
        const auto at = static_cast<std::size_t>(column) + (end - 1 - i);
        if (staleInRow[at] ||
            shadow.cells[static_cast<std::size_t>(row * kScreenColumns) + at] != cells[end - 1])
            break;
        --end;
    }
    const auto run = static_cast<int>(end - i);
    // One less than the run, because the caller has already sent the first cell itself.
    return run >= kShortestRepeat ? run - 1 : 0;
}
}  // namespace

void encodeRowSpan(const FrameFormat& format, std::span<const Cell> cells, int row, int column,
                   TerminalShadow& shadow, std::string& out) {
    if (row < 0 || row >= kScreenRows) return;
    int first = 0;
    int count = static_cast<int>(cells.size());
    if (column < 0) {
        // Cells left of the screen are skipped: ten cells at column -3 start with the fourth one,
        // at column 0, and leave seven.
        first = -column;
        column = 0;
    }
    count = std::min(count - first, kScreenColumns - column);
    if (count <= 0) return;
    // The PC's ANSI path never writes the bottom-right cell: there it would scroll.
    if (format.style == FrameStyle::PcAnsi && row == kScreenRows - 1 &&
        column + count == kScreenColumns)
        --count;

    // Most spans of a refresh are unchanged: one comparison settles them.
    const auto start = static_cast<std::size_t>(row * kScreenColumns + column);
    auto& staleInRow = shadow.stale[static_cast<std::size_t>(row)];
    // A single stale cell anywhere in the row rules out this shortcut, since the shadow may then
    // differ from the terminal. The loop below still skips each cell that is current.
    if (staleInRow.none() &&
        std::memcmp(&cells[static_cast<std::size_t>(first)], &shadow.cells[start],
                    static_cast<std::size_t>(count) * sizeof(Cell)) == 0)
        return;

    // Must not be -1: for a cell in column 0 that would look like its left neighbour, and the
    // PcAnsi style would leave out the first move.
    int previousWritten = -2;  // column of the cell this call wrote last
    for (int i = 0; i < count; ++i) {
        const Cell& cell = cells[static_cast<std::size_t>(first + i)];
        const int at = column + i;
        const auto index = static_cast<std::size_t>(row * kScreenColumns + at);
        if (!staleInRow[static_cast<std::size_t>(at)] && shadow.cells[index] == cell) continue;
        // Positioning comes before the attribute change because bridgeGap sends the gap's cells in
        // the attribute still in force.
        if (needsMove(format, shadow, row, at, previousWritten) &&
            !bridgeGap(format, shadow, row, at, out))
            appendCursorMove(out, row, at);
        if (cell.attribute != shadow.lastAttribute) {
            appendAttributeChange(format, shadow.lastAttribute, cell.attribute, out);
            shadow.lastAttribute = cell.attribute;
        }
        appendCp437AsUtf8(out, cell.character);
        const int repeats = repeatCount(format, cells.subspan(static_cast<std::size_t>(first)),
                                        static_cast<std::size_t>(i), shadow, row, column + i);
        if (repeats > 0) {
            out += "\x1b[";
            appendNumber(out, repeats);
            out += 'b';
        }
        // Records the cell and its repeats as shown; the loop index then jumps over the repeats.
        for (int k = 0; k <= repeats; ++k) {
            shadow.cells[index + static_cast<std::size_t>(k)] = cell;
            staleInRow[static_cast<std::size_t>(at + k)] = false;
        }
        i += repeats;
        previousWritten = at + repeats;
        // Autowrap is off, so the cursor stops on the last column.
        shadow.cursorRow = row;
        shadow.cursorColumn = std::min(at + repeats + 1, kScreenColumns - 1);
    }
}

void encodeCursor(const CursorRequest& wanted, TerminalShadow& shadow, std::string& out) {
    // Hiding ignores the requested position and look. They are compared with the shadow again when
    // the cursor is next shown.
    if (!wanted.isVisible) {
        if (shadow.cursorVisible != 0) out += "\x1b[?25l";
        shadow.cursorVisible = 0;
        return;
    }
    const int look = static_cast<int>(wanted.look);
    // Look and position go out before the cursor is made visible, so it does not appear in the old
    // place. Call this after the cells of a frame, because encodeRowSpan leaves the cursor behind
    // the last cell it wrote.
    if (shadow.cursorLook != look) out += kCursorLookSequence[static_cast<std::size_t>(look)];
    shadow.cursorLook = look;
    if (shadow.cursorRow != wanted.row || shadow.cursorColumn != wanted.column) {
        appendCursorMove(out, wanted.row, wanted.column);
        shadow.cursorRow = wanted.row;
        shadow.cursorColumn = wanted.column;
    }
    if (shadow.cursorVisible != 1) out += "\x1b[?25h";
    shadow.cursorVisible = 1;
}

void encodeRepaint(const FrameFormat& format, TerminalShadow& shadow, std::string& out) {
    const std::array<Cell, kScreenCells> picture = shadow.cells;
    // Marking everything stale makes encodeRowSpan send cells that equal the shadow too. In the
    // PcAnsi style the bottom-right cell is still left out and stays stale.
    forgetTerminal(shadow);
    for (int row = 0; row < kScreenRows; ++row)
        encodeRowSpan(format,
                      std::span<const Cell>(picture).subspan(
                          static_cast<std::size_t>(row * kScreenColumns), kScreenColumns),
                      row, 0, shadow, out);
}

std::string wrapFrame(const FrameFormat& format, std::string_view body) {
    // An empty body gives an empty frame, without the begin and end sequences. PcAnsi bodies are
    // otherwise always wrapped, those of the other styles only above kLongestBareFrame bytes.
    if (body.empty()) return {};
    if (format.style != FrameStyle::PcAnsi && body.size() <= kLongestBareFrame)
        return std::string(body);
    std::string frame;
    frame.reserve(kFrameBegin.size() + body.size() + kFrameEnd.size());
    frame += kFrameBegin;
    frame += body;
    frame += kFrameEnd;
    return frame;
}

}  // namespace tram::platform
