// The screen layer under the windows: how the terminal is reached (scheme, cell
// size, output mode, chosen once by initScreen), the colour maps, the composed
// screen image, the terminal shadow and the hardware cursor. Rows and columns are
// 0-based. Everything written between beginFrame and endFrame reaches the
// terminal as one write; calls outside a frame are frames of their own.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/frame_writer.h"
#include "platform/screen_cell.h"

namespace tram::screen {

using platform::Cell;
struct Window;

enum class OutputMode : std::uint8_t { Dump, Snow, Bios, Ansi };

// What the TERM words (or detection) chose.
struct TermChoice {
    bool isColour = true;
    bool isBigCell = false;  // 14 scan lines; decides the cursor shapes
    OutputMode mode = OutputMode::Dump;
    platform::RepeatSupport repeats = platform::RepeatSupport::None;  // REP (CSI n b)
};

// Receives each finished frame, already wrapped in synchronized-output brackets.
using FrameSink = void (*)(std::string_view bytes);

inline constexpr int kCursorStackDepth = 8;
struct CursorPosition {
    int row = 0;
    int column = 0;
};

struct ScreenOutputState {
    int rows = platform::kScreenRows;
    int columns = platform::kScreenColumns;
    TermChoice choice{};
    bool isInitialised = false;
    std::uint8_t (*colourMap)(int foreground, int background) = nullptr;  // by scheme
    std::array<Cell, platform::kScreenCells> image{};  // composed picture, row after row
    platform::TerminalShadow shadow{};
    platform::FrameFormat format{};
    std::uint8_t cursorStart = 6;  // scan lines; bit 5 of start set = cursor off
    std::uint8_t cursorEnd = 7;
    int cursorVisibility = 0;  // hidden while negative
    CursorPosition cursor{};   // where the hardware cursor is (the layer keeps it)
    std::array<CursorPosition, kCursorStackDepth> cursorStack{};
    int cursorDepth = 0;            // pushes, counted beyond the 8 that are saved
    std::string pending;            // frame body collected so far
    int frameDepth = 0;             // nested beginFrame calls
    bool isCursorDeferred = false;  // the start-up frame leaves the cursor as the session set it
    FrameSink sink = nullptr;       // none: frames are dropped (no terminal)
};

extern ScreenOutputState screenOutput;
void resetScreenOutput();

// Splits at space, comma and slash (empty words skipped), lower-cases, and
// matches the first three words exactly. Missing value: detection.
TermChoice parseTermWords(std::optional<std::string_view> value);
// Which characters the terminal repeats with REP. Any, for the terminal types of TERM that
// know it (xterm and the terminals that call themselves xterm, VTE, kitty, foot, WezTerm);
// one-byte characters only inside tmux (TMUX set, or TERM tmux*, or screen* with TMUX set);
// none inside GNU screen (STY set, or TERM screen* without TMUX), on the Linux console and
// elsewhere. A word "norep" in TRAM_TERM or TERM turns it off, a word "rep" in TRAM_TERM on.
struct TerminalEnvironment {
    std::optional<std::string_view> tramTerm;
    std::optional<std::string_view> term;
    bool isInTmux = false;    // TMUX is set
    bool isInScreen = false;  // STY is set
};
platform::RepeatSupport terminalRepeats(const TerminalEnvironment& environment);
// TRAM_TERM, falling back to TERM.
TermChoice termChoiceFromEnvironment();

// Chooses from the environment, sets everything up and returns the root window,
// or none when the window cannot be made. Frames go to the terminal session
// unless a sink was set before; the session's repaint comes back to repaintScreen.
Window* initScreen();
Window* initScreenWith(const TermChoice& choice);
void leaveScreen();

// The two colour maps; mapColour uses the one of the scheme in force.
std::uint8_t colourSchemeMap(int foreground, int background);
std::uint8_t monochromeSchemeMap(int foreground, int background);
std::uint8_t mapColour(int foreground, int background);

void writeRowSpan(const Cell* cells, int row, int column, int count);
void placeCursor(int column, int row);  // column first
bool setCursorPosition(int row, int column);
void setCursorShape(std::uint8_t start, std::uint8_t end);
void showCursor();
void hideCursor();
void blockCursor();
void normalCursor();
void pushCursor();
void popCursor();

// Line modes do not exist in a terminal: all three keep 25 rows.
void ensure25Lines();
void set43Lines();
void set50Lines();

void setFrameSink(FrameSink sink);
void beginFrame();
void endFrame();
// The terminal lost its picture (resume, resize back to a usable size): write
// everything it should show again.
void repaintScreen();

}  // namespace tram::screen
