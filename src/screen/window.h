// Windows: rectangles of cells in memory with a cursor, colours and flags,
// stacked in creation order and composed into the screen image oldest first.
// Drawing changes only memory; refreshWindow and redrawScreen put it on the
// screen. Each window is one fixed block of the handle heap. Rows and columns are
// 0-based; origins are screen positions, also for sub-windows. Operations given
// no window (a creation that failed) do nothing and report failure.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen_cell.h"

namespace tram::screen {

using platform::Cell;

// Window flags.
inline constexpr std::uint8_t kWindowNoCursor = 0x01;  // refresh leaves the hardware cursor alone
inline constexpr std::uint8_t kWindowScroll = 0x02;    // newline/backspace at an edge scrolls
inline constexpr std::uint8_t kWindowHidden = 0x04;    // skipped when windows are composed

struct Window {
    Window* next = nullptr;    // next top-level window, newest first; unused by sub-windows
    Window* chain = nullptr;   // top-level: first sub-window; sub-window: next in the chain
    Window* parent = nullptr;  // none for a top-level window
    std::uint8_t cursorRow = 0;
    std::uint8_t cursorColumn = 0;
    std::uint8_t lastRow = 0;     // rows - 1
    std::uint8_t lastColumn = 0;  // columns - 1
    std::uint8_t originRow = 0;
    std::uint8_t originColumn = 0;
    std::uint8_t attribute = 0x07;  // mapColour(foreground, background)
    std::uint8_t foreground = 7;    // PC colour, bit 7 blink
    std::uint8_t background = 0;    // PC colour 0-7
    std::uint8_t flags = kWindowScroll;
    Cell** rows = nullptr;  // one per row; the cells follow in the same block
};

inline constexpr int kFormatBufferSize = 128;

struct WindowState {
    Window* topLevel = nullptr;        // newest first
    Window* root = nullptr;            // full screen, made by initScreen
    Window* defaultOutput = nullptr;   // printDefault writes here
    void (*beforeRedraw)() = nullptr;  // brings the standing windows up to date; none: nothing
    std::array<char, kFormatBufferSize> formatBuffer{};
};

extern WindowState windows;
void resetWindows();  // gives every window's block back, then windows = {}

inline int windowRows(const Window* w) {
    return w->lastRow + 1;
}
inline int windowColumns(const Window* w) {
    return w->lastColumn + 1;
}

Window* createWindow(int rows, int columns, int originRow, int originColumn);
Window* createSubWindow(Window* parent, int rows, int columns, int rowOffset, int columnOffset);
bool destroyWindow(Window* window);
std::uint8_t setWindowColours(Window* window, int foreground, int background);
void swapWindowColours(Window* window);
bool clearWindow(Window* window);
bool setCursor(Window* window, int row, int column);

// Text is code page 437; bell, backspace, tab, newline, 11, 12 and return act.
bool writeText(Window* window, std::string_view text);
bool putChar(Window* window, std::uint8_t character);
// No control characters and no wrapping: what falls beyond the last column is dropped.
void writeRaw(Window* window, std::string_view text);
void putRawChar(Window* window, std::uint8_t character);

// Formatted output goes through a 128-byte buffer and is cut at 127 characters.
// Text from users or files is passed as an argument, never as the format.
[[gnu::format(printf, 2, 3)]] void printWindow(Window* window, const char* format, ...);
[[gnu::format(printf, 4, 5)]] void printAt(Window* window, int row, int column, const char* format,
                                           ...);
[[gnu::format(printf, 3, 4)]] void printDefault(int row, int column, const char* format, ...);

void clearToEndOfLine(Window* window);
void insertChar(Window* window, std::uint8_t character);
void deleteChar(Window* window);
void insertLine(Window* window);
void deleteLine(Window* window);
void scrollWindow(Window* window, int count);  // positive: contents move up
bool recolourArea(Window* window, int firstRow, int firstColumn, int lastRow, int lastColumn,
                  int foreground, int background);

// Style 'D'/'d' double lines, 'S'/'s' single lines; any other style character is
// the vertical character and `horizontal` the horizontal one.
bool drawFrame(Window* window, int topRow, int bottomRow, int leftColumn, int rightColumn,
               char style, std::uint8_t horizontal);
bool frameWindow(Window* window, char style, std::uint8_t horizontal);
bool frameAround(Window* window, const Window* subWindow, char style, std::uint8_t horizontal);

bool refreshWindow(Window* window);
// Runs the before-redraw hook, then composes every window and writes the frame.
bool redrawScreen();
// What redrawScreen runs first: the application draws its standing windows' values into them,
// so a full frame never shows some of them stale.
void setBeforeRedrawHook(void (*hook)());

}  // namespace tram::screen
