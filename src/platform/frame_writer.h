// Turns PC cells into the escape bytes that make a terminal show them. Pure: it
// compares new cells with a shadow of what the terminal shows, appends bytes for
// the cells that differ and updates the shadow; the caller owns the one write of
// a finished frame. Rows and columns are 0-based; the terminal's are 1-based.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen_cell.h"

namespace tram::platform {

// How changed cells reach the terminal.
enum class FrameStyle : std::uint8_t {
    Runs,       // cursor moves only where a run of changed cells breaks; bright
                // colours 90-97 for intensity; the bottom-right cell is written
    EveryCell,  // as Runs, but a cursor move before every changed cell
    PcAnsi,     // the PC's ANSI stream: one reset-bold-blink-fg-bg sequence per
                // colour change, a move whenever the previous cell of the same
                // span was not just to the left, bottom-right cell never written
};

// How an attribute byte is drawn.
enum class AttributeDrawing : std::uint8_t {
    Colour,      // PC colours 0-7 as the ANSI colours of the PC's table
    Monochrome,  // foreground 1 underlined, non-black background reversed,
                 // black on black concealed, intensity bold, blink blinking
};

// What the terminal repeats with REP (CSI n b). Some repeat only characters of one byte.
enum class RepeatSupport : std::uint8_t { None, Ascii, Any };

struct FrameFormat {
    FrameStyle style = FrameStyle::Runs;
    AttributeDrawing drawing = AttributeDrawing::Colour;
    // In the Runs style a run of five or more equal cells goes out as one cell and a REP,
    // for the characters the terminal repeats.
    RepeatSupport repeats = RepeatSupport::None;
};

// The terminal cursor as the program wants it at the end of a frame.
enum class CursorLook : std::uint8_t { Underline, Block };
struct CursorRequest {
    bool isVisible = false;
    CursorLook look = CursorLook::Underline;
    int row = 0;  // screen row and column the cursor should sit on
    int column = 0;
};

// What the terminal is believed to show. Cells marked stale are unknown (just
// after entering the alternate screen, after a resume): they differ from
// everything, so the next span that covers them writes them.
struct TerminalShadow {
    std::array<Cell, kScreenCells> cells{};
    std::array<std::bitset<kScreenColumns>, kScreenRows> stale{};  // by row, then column
    int lastAttribute = -1;  // attribute of the last colour sequence sent; -1 none yet
    int cursorRow = -1;      // where the terminal's cursor is; -1 unknown
    int cursorColumn = -1;
    int cursorVisible = -1;  // 1 shown, 0 hidden, -1 unknown
    int cursorLook = -1;     // CursorLook last sent; -1 unknown
};

// Every cell stale and every cursor property unknown.
void forgetTerminal(TerminalShadow& shadow);
// The shadow holds exactly these cells (for example, blanks just cleared with
// CSI 2J); attribute and cursor stay unknown.
void assumeTerminalShows(TerminalShadow& shadow, Cell everywhere);

// Appends the bytes for the cells of one span of one row that differ from the
// shadow. Spans that leave the screen are cut at its edge.
void encodeRowSpan(const FrameFormat& format, std::span<const Cell> cells, int row, int column,
                   TerminalShadow& shadow, std::string& out);
// Appends what brings the terminal cursor to the request (visibility, shape and,
// while visible, its position); nothing when it already matches.
void encodeCursor(const CursorRequest& wanted, TerminalShadow& shadow, std::string& out);
// Appends every cell of the shadow again (after the terminal lost its picture).
void encodeRepaint(const FrameFormat& format, TerminalShadow& shadow, std::string& out);

// The colour sequence for one attribute as the given format sends it.
void appendAttributeSequence(const FrameFormat& format, std::uint8_t attribute, std::string& out);
// What changes the terminal from attribute `from` (-1: unknown) to `to`: outside the PC's
// stream only the parts that differ (foreground, background, one flag), when that is
// shorter than the whole sequence.
void appendAttributeChange(const FrameFormat& format, int from, std::uint8_t to, std::string& out);

// Synchronized-output brackets: terminals that know them show the frame at once.
inline constexpr std::string_view kFrameBegin = "\x1b[?2026h";
inline constexpr std::string_view kFrameEnd = "\x1b[?2026l";
// Outside the PC's stream a body this short goes out bare: one small write is never torn,
// and the brackets would cost 16 bytes.
inline constexpr std::size_t kLongestBareFrame = 256;
// The bytes to write for one frame body: empty when the body is empty.
std::string wrapFrame(const FrameFormat& format, std::string_view body);

}  // namespace tram::platform
