/*
 * Keeps windows as cell buffers in heap blocks and puts them on the screen on request. Text,
 * frame, scroll and colour calls change a window's cells or its cursor; the picture changes when
 * refreshWindow or redrawScreen hands rows to writeRowSpan inside a frame. Top-level windows form
 * a list linked through next, newest first, and each heads a chain holding its sub-windows at
 * every depth. Composing copies windows into screenOutput.image, where later copies cover earlier
 * ones. New windows take their limits from screenOutput and their attribute from mapColour, so
 * both must be set up before the first one is made.
 */
#include "screen/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/state_reset.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"
#include "store/heapmem.h"

namespace tram::screen {

// Shared by all calls here: the window list, the root and default output pointers, the redraw hook
// and the one buffer that formatted output passes through.
WindowState windows;

namespace {

constexpr std::uint8_t kBlank = ' ';

// One heap block holds the record, then the row table, then the cells.
std::size_t blockBytesFor(int rows, int columns) {
    // A 3 by 78 window needs the record, 3 row pointers and 234 cells. No padding is added between
    // the parts, so the order matters: the pointers follow a record that itself holds pointers,
    // and the cells come last.
    return sizeof(Window) + sizeof(Cell*) * static_cast<std::size_t>(rows) +
           sizeof(Cell) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
}

// Blanks carry the window's present attribute, so cleared or scrolled-in cells show the colours
// set last, not those of the text they replace.
Cell blankOf(const Window* w) {
    return Cell{kBlank, w->attribute};
}

Cell* rowOf(Window* w, int row) {
    return w->rows[row];
}

void fillRow(Window* w, int row, int fromColumn) {
    std::fill(rowOf(w, row) + fromColumn, rowOf(w, row) + windowColumns(w), blankOf(w));
}

// Moves the contents up (positive) or down (negative) without touching the cursor.
void shiftContents(Window* w, int count) {
    // With 5 rows and a count of 2, rows 2 to 4 move to 0 to 2 and rows 3 and 4 are blanked. A
    // count of 0 changes nothing.
    const int rows = windowRows(w);
    const auto width = static_cast<std::size_t>(windowColumns(w));
    // A shift of the full height or more leaves no row to keep; without this exit the blanking
    // loops below would index outside the row table.
    if (count >= rows || -count >= rows) {
        for (int r = 0; r < rows; ++r) fillRow(w, r, 0);
        return;
    }
    if (count > 0) {
        // Upward copies run from the top and downward ones from the bottom, so each source row is
        // read before it is overwritten.
        for (int r = 0; r + count < rows; ++r)
            std::memcpy(rowOf(w, r), rowOf(w, r + count), width * sizeof(Cell));
        for (int r = rows - count; r < rows; ++r) fillRow(w, r, 0);
    } else if (count < 0) {
        const int down = -count;
        for (int r = rows - 1; r >= down; --r)
            std::memcpy(rowOf(w, r), rowOf(w, r - down), width * sizeof(Cell));
        for (int r = 0; r < down; ++r) fillRow(w, r, 0);
    }
}

// Also returns to column 0. On the last row of a window without kWindowScroll the cursor stays on
// that row, and later text overwrites it.
void newline(Window* w) {
    w->cursorColumn = 0;
    if (w->cursorRow < w->lastRow) {
        ++w->cursorRow;
        return;
    }
    if (w->flags & kWindowScroll) shiftContents(w, 1);
}

// Moves the cursor without erasing. From column 0 it wraps to the end of the row above; on row 0 a
// scrolling window shifts its contents down instead, leaving the cursor at the end of a fresh
// blank row.
void backspace(Window* w) {
    if (w->cursorColumn > 0) {
        --w->cursorColumn;
        return;
    }
    w->cursorColumn = w->lastColumn;
    if (w->cursorRow > 0) {
        --w->cursorRow;
        return;
    }
    if (w->flags & kWindowScroll) shiftContents(w, -1);
}

void tab(Window* w) {
    // Stops lie at multiples of 8: column 5 goes to 8, and 8 goes to 16. The cells passed over are
    // left as they are, and a stop beyond the last column becomes a newline.
    const int next = (w->cursorColumn / 8 + 1) * 8;
    if (next > w->lastColumn)
        newline(w);
    else
        w->cursorColumn = static_cast<std::uint8_t>(next);
}

void storeChar(Window* w, std::uint8_t character) {
    rowOf(w, w->cursorRow)[w->cursorColumn] = Cell{character, w->attribute};
    // Wrapping happens at once, not at the next character, so filling the bottom right cell of a
    // scrolling window already scrolls it by one row.
    if (w->cursorColumn < w->lastColumn)
        ++w->cursorColumn;
    else
        newline(w);
}

// Carries out control codes instead of storing them. Code 11 scrolls the contents but leaves the
// cursor in place, and code 12 is swallowed.
void writeOne(Window* w, std::uint8_t c) {
    switch (c) {
        case 7:
            beep();
            break;
        case 8:
            backspace(w);
            break;
        case 9:
            tab(w);
            break;
        case 10:
            newline(w);
            break;
        case 11:
            shiftContents(w, 1);
            break;
        case 12:
            break;
        case 13:
            w->cursorColumn = 0;
            break;
        default:
            storeChar(w, c);
            break;
    }
}

// Follows parent links upward, so nested sub-windows count too, but a window is not its own
// descendant.
bool isDescendant(const Window* w, const Window* ancestor) {
    for (const Window* p = w->parent; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// Copies a window's cells into the screen image at its origin.
void copyToImage(const Window* w) {
    auto& s = screenOutput;
    for (int r = 0; r < windowRows(w); ++r) {
        const int row = w->originRow + r;
        if (row >= s.rows) break;
        // Clips at the right edge of the screen; the image is one flat array, so an overlong row
        // would run on into the next one.
        const int width = std::min(windowColumns(w), s.columns - w->originColumn);
        if (width <= 0) break;
        std::copy_n(w->rows[r], width,
                    s.image.begin() + row * platform::kScreenColumns + w->originColumn);
    }
}

// A window and the sub-windows that belong to it follow each other in its chain.
void composeWithSubWindows(const Window* w, bool evenIfHidden) {
    if (evenIfHidden || !(w->flags & kWindowHidden)) copyToImage(w);
    // A top-level window owns its whole chain. For a sub-window the walk ends at the first entry
    // that is not its descendant, which relies on createSubWindow linking each new one directly
    // behind its parent. Older siblings come later in the chain and so cover newer ones where they
    // overlap.
    for (const Window* sub = w->chain; sub && (w->parent == nullptr || isDescendant(sub, w));
         sub = sub->chain)
        if (!(sub->flags & kWindowHidden)) copyToImage(sub);
}

// Looking at the next chain entry is enough, because descendants directly follow their ancestor.
bool hasSubWindows(const Window* w) {
    return w->chain != nullptr && (w->parent == nullptr || isDescendant(w->chain, w));
}

// Recurses to the tail of the list before copying anything, so the newest top-level window is
// copied last and ends up on top.
void composeOldestFirst(const Window* w) {
    if (!w) return;
    composeOldestFirst(w->next);
    composeWithSubWindows(w, false);
}

bool unlinkTopLevel(Window* w) {
    // Walks the links rather than the windows, so removing the head needs no special case.
    for (Window** link = &windows.topLevel; *link; link = &(*link)->next) {
        if (*link == w) {
            *link = w->next;
            return true;
        }
    }
    return false;
}

bool unlinkSubWindow(Window* w) {
    // The chain is headed by the top-level window, so climb there first and then search for the
    // entry that points to w.
    Window* top = w->parent;
    while (top->parent) top = top->parent;
    for (Window* p = top; p->chain; p = p->chain) {
        if (p->chain == w) {
            p->chain = w->chain;
            return true;
        }
    }
    return false;
}

// The record was built by placement new in a store block, so it is destroyed explicitly before the
// block goes back. Its address is also the block's address; rows and cells go with it.
void releaseWindowBlock(Window* w) {
    w->~Window();
    store::releaseFixed(w);
}

void vformatInto(const char* format, std::va_list args) {
    auto& buffer = windows.formatBuffer;
    // vsnprintf stops at 127 characters and always terminates.
    if (std::vsnprintf(buffer.data(), buffer.size(), format, args) < 0) buffer[0] = '\0';
}

// The view points into the shared buffer and holds only until the next formatted print.
std::string_view formatted() {
    return std::string_view(windows.formatBuffer.data());
}

}  // namespace

void resetWindows() {
    // Links are read before the block that holds them is released. Sub-windows at every depth are
    // on the top-level window's chain, so two loops reach them all.
    for (Window* w = windows.topLevel; w;) {
        Window* next = w->next;
        for (Window* sub = w->chain; sub;) {
            Window* after = sub->chain;
            releaseWindowBlock(sub);
            sub = after;
        }
        releaseWindowBlock(w);
        w = next;
    }
    windows = {};
}
TRAM_REGISTER_RESET(100, resetWindows);

// A size of 0 means up to the screen edge: with 25 screen rows, origin row 20 and rows 0 give 5
// rows. The cells are not blanked here; clearWindow does that.
Window* createWindow(int rows, int columns, int originRow, int originColumn) {
    const int screenRows = screenOutput.rows;
    const int screenColumns = screenOutput.columns;
    if (rows < 0 || columns < 0 || originRow < 0 || originColumn < 0) return nullptr;
    if (originRow + rows > screenRows || originColumn + columns > screenColumns) return nullptr;
    if (rows == 0) rows = screenRows - originRow;
    if (columns == 0) columns = screenColumns - originColumn;
    // An origin on the far edge with size 0 leaves nothing to hold.
    if (rows == 0 || columns == 0) return nullptr;

    void* block = store::allocateFixed(static_cast<std::uint16_t>(blockBytesFor(rows, columns)));
    if (!block) return nullptr;
    auto* w = new (block) Window{};
    auto* rowTable = reinterpret_cast<Cell**>(static_cast<std::byte*>(block) + sizeof(Window));
    auto* cells = reinterpret_cast<Cell*>(rowTable + rows);
    // Each table entry points to the start of its row in the cell area, row r beginning at cell r
    // * columns. The table stays fixed afterwards: scrolling copies cells, not pointers.
    for (int r = 0; r < rows; ++r) rowTable[r] = cells + static_cast<std::ptrdiff_t>(r) * columns;
    w->rows = rowTable;
    w->lastRow = static_cast<std::uint8_t>(rows - 1);
    w->lastColumn = static_cast<std::uint8_t>(columns - 1);
    w->originRow = static_cast<std::uint8_t>(originRow);
    w->originColumn = static_cast<std::uint8_t>(originColumn);
    w->foreground = 7;
    w->background = 0;
    w->attribute = mapColour(7, 0);
    w->flags = kWindowScroll;
    // Joining at the head makes the new window the topmost one in the next redraw.
    w->next = windows.topLevel;
    windows.topLevel = w;
    return w;
}

// Offsets count from the parent's origin, but limits and a size of 0 are judged against the
// screen, not the parent's edges.
Window* createSubWindow(Window* parent, int rows, int columns, int rowOffset, int columnOffset) {
    if (!parent) return nullptr;
    Window* w = createWindow(rows, columns, parent->originRow + rowOffset,
                             parent->originColumn + columnOffset);
    if (!w) return nullptr;
    // createWindow has just put the window at the head of the top-level list; take it off again,
    // as a sub-window belongs on its parent's chain alone.
    windows.topLevel = w->next;
    w->next = nullptr;
    w->parent = parent;
    w->chain = parent->chain;
    parent->chain = w;
    w->attribute = parent->attribute;
    w->foreground = parent->foreground;
    w->background = parent->background;
    return w;
}

// Releases this one block, so sub-windows must be destroyed before their parent: unlinking a child
// climbs through its parent pointers. A window not found in its list is left alone and gives
// false.
bool destroyWindow(Window* window) {
    if (!window) return false;
    if (!(window->parent ? unlinkSubWindow(window) : unlinkTopLevel(window))) return false;
    // Clear the shared pointers before the block goes, or printDefault would write into released
    // memory.
    if (windows.root == window) windows.root = nullptr;
    if (windows.defaultOutput == window) windows.defaultOutput = nullptr;
    releaseWindowBlock(window);
    return true;
}

// Affects what is written from now on; cells already in the window keep their attribute until
// recolourArea or new output changes them.
std::uint8_t setWindowColours(Window* window, int foreground, int background) {
    if (!window) return 0;
    window->foreground = static_cast<std::uint8_t>(foreground);
    window->background = static_cast<std::uint8_t>(background);
    window->attribute = mapColour(foreground, background);
    return window->attribute;
}

// Swaps the stored colours and maps them again instead of exchanging attribute bits, so the scheme
// in force still decides the result.
void swapWindowColours(Window* window) {
    if (!window) return;
    setWindowColours(window, window->background, window->foreground);
}

bool clearWindow(Window* window) {
    if (!window) return false;
    for (int r = 0; r < windowRows(window); ++r) fillRow(window, r, 0);
    window->cursorRow = 0;
    window->cursorColumn = 0;
    return true;
}

// A position outside the window is refused as a whole and the cursor stays where it was.
bool setCursor(Window* window, int row, int column) {
    if (!window) return false;
    if (row < 0 || column < 0 || row > window->lastRow || column > window->lastColumn) return false;
    window->cursorRow = static_cast<std::uint8_t>(row);
    window->cursorColumn = static_cast<std::uint8_t>(column);
    return true;
}

bool writeText(Window* window, std::string_view text) {
    if (!window) return false;
    for (char c : text) writeOne(window, static_cast<std::uint8_t>(c));
    return true;
}

bool putChar(Window* window, std::uint8_t character) {
    if (!window) return false;
    writeOne(window, character);
    return true;
}

// Unlike writeText, stores control codes as plain characters and never wraps or scrolls, so the
// row can be looked up once.
void writeRaw(Window* window, std::string_view text) {
    if (!window) return;
    // The cursor stays inside the window: after the last column is written, the
    // rest of the text is dropped and the cursor stays on that column.
    Cell* row = rowOf(window, window->cursorRow);
    for (char c : text) {
        row[window->cursorColumn] = Cell{static_cast<std::uint8_t>(c), window->attribute};
        if (window->cursorColumn == window->lastColumn) return;
        ++window->cursorColumn;
    }
}

void putRawChar(Window* window, std::uint8_t character) {
    if (!window) return;
    writeRaw(window, std::string_view(reinterpret_cast<const char*>(&character), 1));
}

void printWindow(Window* window, const char* format, ...) {
    if (!window) return;
    std::va_list args;
    va_start(args, format);
    vformatInto(format, args);
    va_end(args);
    writeRaw(window, formatted());
}

// Formatting comes before the window and position are checked, so the shared buffer is overwritten
// even when nothing is printed.
void printAt(Window* window, int row, int column, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vformatInto(format, args);
    va_end(args);
    if (window && setCursor(window, row, column)) writeRaw(window, formatted());
}

void printDefault(int row, int column, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vformatInto(format, args);
    va_end(args);
    Window* window = windows.defaultOutput;
    if (window && setCursor(window, row, column)) writeRaw(window, formatted());
}

void clearToEndOfLine(Window* window) {
    if (!window) return;
    fillRow(window, window->cursorRow, window->cursorColumn);
}

void insertChar(Window* window, std::uint8_t character) {
    if (!window) return;
    Cell* row = rowOf(window, window->cursorRow);
    // The ranges overlap towards the right, so the copy runs backwards. With last column 9 and the
    // cursor at 3, cells 3 to 8 move to 4 to 9 and the old cell 9 is lost. The cursor does not
    // advance.
    std::copy_backward(row + window->cursorColumn, row + window->lastColumn,
                       row + window->lastColumn + 1);
    row[window->cursorColumn] = Cell{character, window->attribute};
}

void deleteChar(Window* window) {
    if (!window) return;
    Cell* row = rowOf(window, window->cursorRow);
    // On the last column the source range is empty, and only the blank below is written.
    std::copy(row + window->cursorColumn + 1, row + window->lastColumn + 1,
              row + window->cursorColumn);
    row[window->lastColumn] = blankOf(window);
}

void insertLine(Window* window) {
    if (!window) return;
    const auto width = static_cast<std::size_t>(windowColumns(window));
    // Runs from the bottom up so no row is overwritten before it is copied; the last row drops out
    // and the cursor keeps its place.
    for (int r = window->lastRow; r > window->cursorRow; --r)
        std::memcpy(rowOf(window, r), rowOf(window, r - 1), width * sizeof(Cell));
    fillRow(window, window->cursorRow, 0);
}

void deleteLine(Window* window) {
    if (!window) return;
    const auto width = static_cast<std::size_t>(windowColumns(window));
    // Rows above the cursor stay put; those below move up one, and the last row is blanked.
    for (int r = window->cursorRow; r < window->lastRow; ++r)
        std::memcpy(rowOf(window, r), rowOf(window, r + 1), width * sizeof(Cell));
    fillRow(window, window->lastRow, 0);
}

// A positive count moves text up: with 2, a cursor on row 5 goes to row 3, and one on row 1 stops
// at row 0.
void scrollWindow(Window* window, int count) {
    if (!window) return;
    shiftContents(window, count);
    // The cursor stays on the text it was on, as far as the window reaches.
    window->cursorRow =
        static_cast<std::uint8_t>(std::clamp(window->cursorRow - count, 0, int{window->lastRow}));
}

// Changes attributes only; the characters and the window's own colours stay. All bounds are
// checked before the first cell changes, and a first bound beyond its last one recolours nothing
// yet returns true.
bool recolourArea(Window* window, int firstRow, int firstColumn, int lastRow, int lastColumn,
                  int foreground, int background) {
    if (!window) return false;
    for (int bound : {firstRow, firstColumn, lastRow, lastColumn})
        if (bound < 0) return false;
    if (firstRow > window->lastRow || lastRow > window->lastRow) return false;
    if (firstColumn > window->lastColumn || lastColumn > window->lastColumn) return false;
    const std::uint8_t attribute = mapColour(foreground, background);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) rowOf(window, r)[c].attribute = attribute;
    return true;
}

bool drawFrame(Window* window, int topRow, int bottomRow, int leftColumn, int rightColumn,
               char style, std::uint8_t horizontal) {
    if (!window) return false;
    for (int bound : {topRow, bottomRow, leftColumn, rightColumn})
        if (bound < 0) return false;
    if (topRow > window->lastRow || bottomRow > window->lastRow) return false;
    if (leftColumn > window->lastColumn || rightColumn > window->lastColumn) return false;

    // Columns: horizontal, vertical, then the corners top-left, top-right,
    // bottom-left, bottom-right (code page 437).
    struct LineSet {
        std::uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
    };
    constexpr LineSet kDouble = {205, 186, 201, 187, 200, 188};
    constexpr LineSet kSingle = {196, 179, 218, 191, 192, 217};
    // Any other style leaves this null: the style character itself then draws the sides and the
    // horizontal argument the top and bottom.
    const LineSet* lines = nullptr;
    if (style == 'D' || style == 'd') lines = &kDouble;
    if (style == 'S' || style == 's') lines = &kSingle;
    const std::uint8_t across = lines ? lines->horizontal : horizontal;
    const std::uint8_t down = lines ? lines->vertical : static_cast<std::uint8_t>(style);

    const std::uint8_t attribute = window->attribute;
    auto put = [&](int r, int c, std::uint8_t ch) { rowOf(window, r)[c] = Cell{ch, attribute}; };
    for (int c = leftColumn; c <= rightColumn; ++c) {
        put(topRow, c, across);
        put(bottomRow, c, across);
    }
    // Stops short of the bottom row. Without a line set, the upper corners therefore show the side
    // character and the lower ones the horizontal character; a line set replaces all four below.
    for (int r = topRow; r < bottomRow; ++r) {
        put(r, leftColumn, down);
        put(r, rightColumn, down);
    }
    if (lines) {
        put(topRow, leftColumn, lines->topLeft);
        put(topRow, rightColumn, lines->topRight);
        put(bottomRow, leftColumn, lines->bottomLeft);
        put(bottomRow, rightColumn, lines->bottomRight);
    }
    return true;
}

bool frameWindow(Window* window, char style, std::uint8_t horizontal) {
    if (!window) return false;
    return drawFrame(window, 0, window->lastRow, 0, window->lastColumn, style, horizontal);
}

bool frameAround(Window* window, const Window* subWindow, char style, std::uint8_t horizontal) {
    if (!window || !subWindow) return false;
    // Both origins are screen positions, so their difference places the sub-window inside this
    // one, and the frame lies one cell outside it. A window at 2,3 and a 4 by 20 sub-window at
    // 5,10 give rows 2 to 7 and columns 6 to 27. Without room for that ring, drawFrame refuses and
    // draws nothing.
    const int top = subWindow->originRow - window->originRow - 1;
    const int left = subWindow->originColumn - window->originColumn - 1;
    const int bottom = top + windowRows(subWindow) + 1;
    const int right = left + windowColumns(subWindow) + 1;
    return drawFrame(window, top, bottom, left, right, style, horizontal);
}

bool refreshWindow(Window* window) {
    if (!window) return false;
    beginFrame();
    hideMouse();
    const int width = windowColumns(window);
    // Without sub-windows the cells go out directly and the image is not composed. Otherwise the
    // rows must come from the image, where the sub-windows already lie over this window.
    if (!hasSubWindows(window)) {
        for (int r = 0; r < windowRows(window); ++r)
            writeRowSpan(window->rows[r], window->originRow + r, window->originColumn, width);
    } else {
        // A refresh shows the window itself even when it is hidden.
        composeWithSubWindows(window, true);
        for (int r = 0; r < windowRows(window); ++r) {
            const int row = window->originRow + r;
            writeRowSpan(&screenOutput.image[static_cast<std::size_t>(
                             row * platform::kScreenColumns + window->originColumn)],
                         row, window->originColumn, width);
        }
    }
    showMouse();
    // The cursor is placed after all rows are written, and the window's own position is turned
    // into a screen position.
    if (!(window->flags & kWindowNoCursor))
        placeCursor(window->originColumn + window->cursorColumn,
                    window->originRow + window->cursorRow);
    endFrame();
    return true;
}

bool redrawScreen() {
    if (!windows.topLevel) return false;
    // The hook runs before composing, so changes it makes to windows appear in this same redraw.
    if (windows.beforeRedraw) windows.beforeRedraw();
    // Composing does not clear the image first, so cells that no visible window covers keep their
    // earlier contents.
    composeOldestFirst(windows.topLevel);
    beginFrame();
    hideMouse();
    for (int row = 0; row < screenOutput.rows; ++row)
        writeRowSpan(&screenOutput.image[static_cast<std::size_t>(row * platform::kScreenColumns)],
                     row, 0, screenOutput.columns);
    showMouse();
    endFrame();
    return true;
}

// There is a single slot: a new hook replaces the old one, and null turns it off.
void setBeforeRedrawHook(void (*hook)()) {
    windows.beforeRedraw = hook;
}

}  // namespace tram::screen
