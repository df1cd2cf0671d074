/*
 * Exercises character windows held in memory and the way their cells reach the terminal. Text
 * calls change a window's rows and cursor; refreshWindow and redrawScreen then bring the cells to
 * the screen, and sub-windows hang on their parent's chain. Tests of text and editing read the
 * rows directly, while tests of overlap, hiding and the cursor look at the screen or the headless
 * terminal.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/screen_output.h"
#include "store/heapmem.h"
#include "support/headless_screen.h"

namespace tram::screen {
namespace {

using test::screenAttribute;
using test::screenCharacter;
using test::screenRowText;

using Windows = test::ScreenTest;

// The text of one window row, read from memory.
std::string rowText(const Window* w, int row) {
    std::string text;
    for (int c = 0; c < windowColumns(w); ++c) text += static_cast<char>(w->rows[row][c].character);
    return text;
}

// Clears first, then prints one full-width string per row; printAt cuts at the right edge, so
// nothing spills into the next row. With 0 rows the loop is skipped and the window is just
// cleared. Returns null when creation fails.
Window* filledWindow(int rows, int columns, int originRow, int originColumn, char fill) {
    Window* w = createWindow(rows, columns, originRow, originColumn);
    if (!w) return nullptr;
    clearWindow(w);
    for (int r = 0; r < rows; ++r) printAt(w, r, 0, "%s", std::string(columns, fill).c_str());
    return w;
}

struct GeometryCase {
    const char* label;
    int rows, columns, originRow, originColumn;
    bool made;
    int wantRows, wantColumns;
};
// A size of zero takes what is left from the origin: from row 24 that is 25 - 24 = 1 row, from row
// 25 none, so creation fails. Given sizes may end exactly at the edge, as rows 20 to 24 and
// columns 70 to 79 do.
const GeometryCase kGeometry[] = {
    {"zero sizes fill the screen", 0, 0, 0, 0, true, 25, 80},
    {"one column too wide", 1, 81, 0, 0, false, 0, 0},
    {"reaches the bottom right exactly", 5, 10, 20, 70, true, 5, 10},
    {"one row too many", 6, 10, 20, 70, false, 0, 0},
    {"zero rows from row 24", 0, 3, 24, 0, true, 1, 3},
    {"zero rows from past the last row", 0, 3, 25, 0, false, 0, 0},
    {"zero columns from past the last column", 2, 0, 0, 80, false, 0, 0},
    {"negative rows", -1, 3, 0, 0, false, 0, 0},
    {"negative origin", 1, 3, 0, -1, false, 0, 0},
};

TEST_F(Windows, CreationChecksTheGeometry) {
    for (const auto& c : kGeometry) {
        Window* w = createWindow(c.rows, c.columns, c.originRow, c.originColumn);
        EXPECT_EQ(w != nullptr, c.made) << c.label;
        if (!w) continue;
        EXPECT_EQ(windowRows(w), c.wantRows) << c.label;
        EXPECT_EQ(windowColumns(w), c.wantColumns) << c.label;
        EXPECT_EQ(w->flags, kWindowScroll) << c.label;
        EXPECT_EQ(windows.topLevel, w) << c.label;
        destroyWindow(w);
    }
}

TEST_F(Windows, EachWindowIsOneFixedHeapBlock) {
    const int before = store::handlesInUse();
    Window* w = createWindow(4, 10, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(store::handlesInUse(), before + 1);
    EXPECT_TRUE(destroyWindow(w));
    EXPECT_EQ(store::handlesInUse(), before);
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(Windows, CreationFailsCleanlyWhenTheHeapIsFull) {
    int made = 0;
    while (createWindow(0, 0, 0, 0) && made < 10000) ++made;
    EXPECT_GT(made, 0);
    // A count below the loop's limit shows that the loop stopped on a null window.
    EXPECT_LT(made, 10000);
    EXPECT_EQ(createSubWindow(windows.root, 25, 80, 0, 0), nullptr);
}

TEST_F(Windows, TabAndWrapping) {
    Window* w = createWindow(0, 0, 0, 0);
    clearWindow(w);
    writeText(w, "AB\tC");
    EXPECT_EQ(w->rows[0][8].character, 'C');
    EXPECT_EQ(w->cursorColumn, 9);

    // From column 75 the next tab stop would be 80, past the last column, so the tab wraps to the
    // start of row 2.
    setCursor(w, 1, 75);
    writeText(w, "\t");
    EXPECT_EQ(w->cursorRow, 2);
    EXPECT_EQ(w->cursorColumn, 0);

    setCursor(w, 3, 0);
    writeText(w, std::string(80, 'x') + "yyyyy");
    EXPECT_EQ(rowText(w, 3), std::string(80, 'x'));
    EXPECT_EQ(rowText(w, 4).substr(0, 6), "yyyyy ");
    EXPECT_EQ(w->cursorRow, 4);
    EXPECT_EQ(w->cursorColumn, 5);
}

TEST_F(Windows, WrappingOnTheLastRowScrollsFirst) {
    Window* w = createWindow(3, 80, 0, 0);
    clearWindow(w);
    writeText(w, "top\nmiddle\n");
    // The cursor is on the last row here. Eighty x fill it, the contents scroll up by one, and the
    // five y go on the freed row; top is lost.
    writeText(w, std::string(80, 'x') + "yyyyy");
    EXPECT_EQ(rowText(w, 0).substr(0, 6), "middle");
    EXPECT_EQ(rowText(w, 1), std::string(80, 'x'));
    EXPECT_EQ(rowText(w, 2).substr(0, 6), "yyyyy ");
}

TEST_F(Windows, FillingTheLastCellMovesToTheNextRowAtOnce) {
    Window* w = createWindow(2, 3, 0, 0);
    clearWindow(w);
    writeText(w, "abc");
    EXPECT_EQ(w->cursorRow, 1);
    EXPECT_EQ(w->cursorColumn, 0);
    writeText(w, "def");  // the last row's last cell scrolls the one-row-up view
    EXPECT_EQ(rowText(w, 0), "def");
    EXPECT_EQ(rowText(w, 1), "   ");
}

TEST_F(Windows, ControlCharacters) {
    Window* w = createWindow(3, 10, 0, 0);
    clearWindow(w);
    writeText(w, "abc\rX");
    EXPECT_EQ(rowText(w, 0), "Xbc       ");
    writeText(w, "\f\x01\x06");  // 12 is ignored; 1-6 are ordinary characters
    EXPECT_EQ(rowText(w, 0), "X\x01\x06       ");
    writeText(w, "\b\b");
    EXPECT_EQ(w->cursorColumn, 1);
    setCursor(w, 1, 0);
    writeText(w, "\b");  // from column 0 to the last column of the row above
    EXPECT_EQ(w->cursorRow, 0);
    EXPECT_EQ(w->cursorColumn, 9);
    writeText(w, "\x0b");  // 11 scrolls the contents up
    EXPECT_EQ(rowText(w, 0), std::string(10, ' '));
    EXPECT_EQ(w->cursorRow, 0);
}

TEST_F(Windows, BackspaceAtTheTopScrollsDownOnlyWithTheScrollFlag) {
    Window* w = createWindow(2, 4, 0, 0);
    clearWindow(w);
    writeText(w, "ab");
    setCursor(w, 0, 0);
    // There is no row above to go to, so with the scroll flag the text moves down one row and the
    // cursor stays at the top.
    writeText(w, "\b");
    EXPECT_EQ(rowText(w, 0), "    ");
    EXPECT_EQ(rowText(w, 1), "ab  ");
    EXPECT_EQ(w->cursorRow, 0);

    w->flags &= static_cast<std::uint8_t>(~kWindowScroll);
    setCursor(w, 0, 0);
    writeText(w, "\b");
    // A scroll here would have pushed ab off the bottom and left this row blank.
    EXPECT_EQ(rowText(w, 1), "ab  ");
    EXPECT_EQ(w->cursorRow, 0);
}

TEST_F(Windows, NewlineOnTheLastRowWithoutScrollStaysThere) {
    Window* w = createWindow(2, 4, 0, 0);
    clearWindow(w);
    w->flags = 0;
    // The second newline returns to column 0 but cannot go down, so c overwrites b.
    writeText(w, "a\nb\nc");
    EXPECT_EQ(rowText(w, 0), "a   ");
    EXPECT_EQ(rowText(w, 1), "c   ");
}

TEST_F(Windows, RawWritesNeitherWrapNorAct) {
    Window* w = createWindow(2, 5, 0, 0);
    clearWindow(w);
    // The newline is stored as a character, and the text stops at the fifth cell: efg is dropped
    // instead of going to row 1.
    writeRaw(w, "ab\ncdefg");
    EXPECT_EQ(rowText(w, 0), "ab\ncd");
    EXPECT_EQ(rowText(w, 1), "     ");
    EXPECT_EQ(w->cursorRow, 0);
}

TEST_F(Windows, FormattedOutputIsBoundedAndNeverReinterpreted) {
    Window* w = createWindow(1, 80, 0, 0);
    clearWindow(w);
    // The 300 characters are cut to 127 in the format buffer, then to 80 at the window edge.
    // Wrapping would have scrolled the single row and left the remaining 47 on it.
    printWindow(w, "%s", std::string(300, 'z').c_str());
    EXPECT_EQ(std::strlen(windows.formatBuffer.data()), 127u);
    EXPECT_EQ(rowText(w, 0), std::string(80, 'z'));

    clearWindow(w);
    // Percent signs inside an argument must come out as text; formatting the finished string a
    // second time would read them as conversions.
    printWindow(w, "%s|%d", "%n%s%x", 42);
    EXPECT_EQ(rowText(w, 0).substr(0, 10), "%n%s%x|42 ");
}

TEST_F(Windows, PrintAtWritesNothingOutsideTheWindow) {
    Window* w = createWindow(2, 5, 0, 0);
    clearWindow(w);
    printAt(w, 2, 0, "%s", "no");
    printAt(w, 0, 5, "%s", "no");
    EXPECT_EQ(rowText(w, 0) + rowText(w, 1), std::string(10, ' '));
    printAt(w, 1, 3, "%d", 12345);
    EXPECT_EQ(rowText(w, 1), "   12");
    EXPECT_FALSE(setCursor(w, -1, 0));
}

TEST_F(Windows, PrintDefaultUsesTheRootWindow) {
    printDefault(3, 2, "%s", "hi");
    EXPECT_EQ(rowText(windows.root, 3).substr(0, 5), "  hi ");
}

TEST_F(Windows, LineAndCharacterEditing) {
    Window* w = createWindow(3, 5, 0, 0);
    clearWindow(w);
    printAt(w, 0, 0, "%s", "abcde");
    printAt(w, 1, 0, "%s", "12345");
    printAt(w, 2, 0, "%s", "vwxyz");
    // insertChar pushes e off the end of the row and leaves the cursor on the X, so deleteChar
    // then removes X and a blank fills the end.
    setCursor(w, 0, 1);
    insertChar(w, 'X');
    EXPECT_EQ(rowText(w, 0), "aXbcd");
    deleteChar(w);
    EXPECT_EQ(rowText(w, 0), "abcd ");
    setCursor(w, 0, 2);
    clearToEndOfLine(w);
    EXPECT_EQ(rowText(w, 0), "ab   ");

    setCursor(w, 1, 0);
    // Inserting at row 1 drops the last row, so deleting it again brings 12345 back up and leaves
    // row 2 blank instead of vwxyz.
    insertLine(w);
    EXPECT_EQ(rowText(w, 1), "     ");
    EXPECT_EQ(rowText(w, 2), "12345");
    deleteLine(w);
    EXPECT_EQ(rowText(w, 1), "12345");
    EXPECT_EQ(rowText(w, 2), "     ");
}

TEST_F(Windows, ScrollingMovesTheCursorWithTheText) {
    Window* w = createWindow(4, 2, 0, 0);
    clearWindow(w);
    writeText(w, "a\nb\nc\nd");
    setCursor(w, 2, 0);
    // The cursor follows the text by the same number of rows, from 2 to 1 and then to 3. Scrolling
    // by 9 would take it to -6, so it is held at row 0.
    scrollWindow(w, 1);
    EXPECT_EQ(rowText(w, 0) + rowText(w, 3), "b   ");
    EXPECT_EQ(w->cursorRow, 1);
    scrollWindow(w, -2);
    EXPECT_EQ(rowText(w, 2), "b ");
    EXPECT_EQ(w->cursorRow, 3);
    scrollWindow(w, 9);
    EXPECT_EQ(rowText(w, 2), "  ");
    EXPECT_EQ(w->cursorRow, 0);
}

TEST_F(Windows, ColoursAndRecolouring) {
    Window* w = createWindow(2, 4, 0, 0);
    EXPECT_EQ(setWindowColours(w, 14, 1), 0x1E);
    clearWindow(w);
    swapWindowColours(w);
    EXPECT_EQ(w->foreground, 1);
    EXPECT_EQ(w->background, 14);
    EXPECT_EQ(w->attribute, 0x61);  // background 14 keeps its low three bits
    // The colour swap did not touch cells already written, which still have 0x1E. recolourArea
    // does rewrite them: background 4 and foreground 15 give 0x4F.
    EXPECT_TRUE(recolourArea(w, 0, 1, 1, 2, 15, 4));
    EXPECT_EQ(w->rows[0][0].attribute, 0x1E);
    EXPECT_EQ(w->rows[1][2].attribute, 0x4F);
    EXPECT_FALSE(recolourArea(w, 0, 0, 2, 0, 15, 4));
    EXPECT_FALSE(recolourArea(w, 0, -1, 0, 0, 15, 4));
    EXPECT_EQ(w->rows[1][0].attribute, 0x1E);
}

TEST_F(Windows, DoubleFrameAroundThreeByThreeLeavesOneInnerCell) {
    Window* w = filledWindow(3, 3, 0, 0, '.');
    ASSERT_TRUE(frameWindow(w, 'd', 0));
    EXPECT_EQ(rowText(w, 0), "\xC9\xCD\xBB");
    EXPECT_EQ(rowText(w, 1), "\xBA.\xBA");
    EXPECT_EQ(rowText(w, 2), "\xC8\xCD\xBC");
}

TEST_F(Windows, AFramedWindowReachesTheTerminalAsBoxDrawing) {
    Window* w = filledWindow(3, 5, 10, 20, ' ');
    frameWindow(w, 's', 0);
    refreshWindow(w);
    EXPECT_EQ(test::screenRowUtf8(10).substr(0, 20), std::string(20, ' '));
    // Each box character takes three bytes in UTF-8, so five columns are 15 bytes. The twenty
    // blanks before them take one byte each, which makes byte 20 also column 20.
    EXPECT_EQ(test::screenRowUtf8(10).substr(20, 15), "┌───┐");
    EXPECT_EQ(test::screenRowUtf8(12).substr(20, 15), "└───┘");
    EXPECT_EQ(test::screenText().size(), 25u * 81u);
}

TEST_F(Windows, CustomFrameStylesPutTheirCharactersInTheCorners) {
    Window* w = filledWindow(3, 4, 0, 0, '.');
    // With characters instead of a style, the first goes down the sides and into the upper
    // corners, the second along the top and the whole bottom row, corners included.
    ASSERT_TRUE(frameWindow(w, '|', '-'));
    EXPECT_EQ(rowText(w, 0), "|--|");
    EXPECT_EQ(rowText(w, 1), "|..|");
    EXPECT_EQ(rowText(w, 2), "----");

    setWindowColours(w, 0, 7);
    ASSERT_TRUE(frameWindow(w, ' ', ' '));
    EXPECT_EQ(rowText(w, 0) + rowText(w, 2), std::string(8, ' '));
    EXPECT_EQ(w->rows[2][3].attribute, 0x70);
    EXPECT_EQ(w->rows[1][1].character, '.');

    ASSERT_TRUE(frameWindow(w, 's', 0));
    EXPECT_EQ(rowText(w, 0), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(rowText(w, 2), "\xC0\xC4\xC4\xD9");
    // In a window of 3 rows and 4 columns, 3 is a valid column but not a valid row, and -1 is
    // neither, so both frames are refused.
    EXPECT_FALSE(drawFrame(w, 0, 3, 0, 3, 'd', 0));
    EXPECT_FALSE(drawFrame(w, 0, 2, -1, 3, 'd', 0));
}

TEST_F(Windows, FrameAroundASubWindow) {
    Window* w = filledWindow(5, 6, 2, 2, '.');
    Window* sub = createSubWindow(w, 2, 2, 1, 2);
    ASSERT_NE(sub, nullptr);
    // The sub-window covers rows 1 to 2 and columns 2 to 3, so the frame is drawn in the parent
    // one cell further out, on rows 0 to 3 and columns 1 to 4.
    ASSERT_TRUE(frameAround(w, sub, 's', 0));
    EXPECT_EQ(rowText(w, 0), ".\xDA\xC4\xC4\xBF.");
    EXPECT_EQ(rowText(w, 1), ".\xB3..\xB3.");
    EXPECT_EQ(rowText(w, 3), ".\xC0\xC4\xC4\xD9.");
    Window* edge = createSubWindow(w, 2, 2, 0, 0);
    EXPECT_FALSE(frameAround(w, edge, 's', 0));
}

TEST_F(Windows, ARefreshShowsTheWindowOnTopUntilTheNextRedraw) {
    Window* a = filledWindow(3, 10, 0, 0, 'A');
    Window* b = filledWindow(3, 10, 1, 5, 'B');
    redrawScreen();
    EXPECT_EQ(screenRowText(1).substr(0, 15), "AAAAABBBBBBBBBB");
    // refreshWindow puts a on the screen without changing the window order, so A covers columns 5
    // to 9 just until redrawScreen composes again with b on top.
    refreshWindow(a);
    EXPECT_EQ(screenRowText(1).substr(0, 15), "AAAAAAAAAABBBBB");
    redrawScreen();
    EXPECT_EQ(screenRowText(1).substr(0, 15), "AAAAABBBBBBBBBB");
    destroyWindow(b);
    redrawScreen();
    EXPECT_EQ(screenRowText(1).substr(0, 15), "AAAAAAAAAA     ");
}

TEST_F(Windows, HiddenWindowsAreSkippedByRedrawButShownByRefresh) {
    Window* h = filledWindow(1, 4, 10, 10, 'H');
    h->flags |= kWindowHidden;
    redrawScreen();
    EXPECT_EQ(screenRowText(10).substr(10, 4), "    ");
    // A direct refresh ignores the hidden flag; the next redraw honours it and wipes the cells
    // again.
    refreshWindow(h);
    EXPECT_EQ(screenRowText(10).substr(10, 4), "HHHH");
    redrawScreen();
    EXPECT_EQ(screenRowText(10).substr(10, 4), "    ");
}

TEST_F(Windows, SubWindowsJoinTheChainNewestFirstAndTakeTheParentsColours) {
    Window* parent = createWindow(10, 20, 2, 3);
    setWindowColours(parent, 15, 1);
    Window* first = createSubWindow(parent, 2, 4, 1, 1);
    Window* second = createSubWindow(parent, 2, 4, 5, 1);
    Window* inner = createSubWindow(first, 1, 2, 0, 1);
    ASSERT_TRUE(first && second && inner);
    // A new sub-window is linked directly behind its parent, which puts second ahead of first and
    // inner behind first. Origins are screen positions: 2 + 1 = 3 and 3 + 1 = 4 for first, 4 + 1 =
    // 5 for inner's column.
    EXPECT_EQ(parent->chain, second);
    EXPECT_EQ(second->chain, first);
    EXPECT_EQ(first->chain, inner);
    EXPECT_EQ(inner->parent, first);
    EXPECT_EQ(first->originRow, 3);
    EXPECT_EQ(first->originColumn, 4);
    EXPECT_EQ(inner->originColumn, 5);
    EXPECT_EQ(first->attribute, 0x1F);
    EXPECT_EQ(windows.topLevel, parent);  // sub-windows are not top-level

    EXPECT_TRUE(destroyWindow(first));
    EXPECT_EQ(second->chain, inner);
    EXPECT_TRUE(destroyWindow(inner));
    EXPECT_EQ(second->chain, nullptr);
    Window stranger{};
    EXPECT_FALSE(destroyWindow(&stranger));
}

TEST_F(Windows, RefreshWithSubWindowsDrawsThemOnTopExceptHiddenOnes) {
    Window* parent = filledWindow(4, 10, 5, 5, 'p');
    Window* shown = createSubWindow(parent, 1, 3, 1, 1);
    Window* hidden = createSubWindow(parent, 1, 3, 2, 1);
    clearWindow(shown);
    writeRaw(shown, "btn");
    clearWindow(hidden);
    writeRaw(hidden, "xxx");
    hidden->flags |= kWindowHidden;
    // Refreshing the parent does honour the hidden flag of its sub-windows, unlike a refresh of
    // the hidden window itself.
    refreshWindow(parent);
    EXPECT_EQ(screenRowText(6).substr(5, 10), "pbtnpppppp");
    EXPECT_EQ(screenRowText(7).substr(5, 10), "pppppppppp");
    // Redraw composes the same way.
    Window* cover = filledWindow(0, 0, 0, 0, ' ');
    redrawScreen();
    destroyWindow(cover);
    redrawScreen();
    EXPECT_EQ(screenRowText(6).substr(5, 10), "pbtnpppppp");
}

TEST_F(Windows, RefreshPlacesTheCursorUnlessTold) {
    showCursor();
    Window* w = filledWindow(3, 10, 4, 20, '.');
    setCursor(w, 1, 2);
    refreshWindow(w);
    EXPECT_EQ(screenOutput.cursor.row, 5);
    EXPECT_EQ(screenOutput.cursor.column, 22);
    EXPECT_EQ(test::headlessTerminal().row, 5);
    EXPECT_EQ(test::headlessTerminal().column, 22);
    // With this flag a refresh leaves the screen cursor alone; otherwise it would move to column
    // 20.
    w->flags |= kWindowNoCursor;
    setCursor(w, 0, 0);
    refreshWindow(w);
    EXPECT_EQ(screenOutput.cursor.column, 22);
    // A full redraw leaves the cursor where it was.
    redrawScreen();
    EXPECT_EQ(test::headlessTerminal().column, 22);
}

TEST_F(Windows, OperationsOnAFailedCreationDoNothing) {
    Window* none = createWindow(1, 81, 0, 0);
    ASSERT_EQ(none, nullptr);
    // An unchanged frame count shows that the calls on a null window sent no output to the
    // terminal.
    const int frames = test::headlessTerminal().frames;
    EXPECT_FALSE(clearWindow(none));
    EXPECT_FALSE(writeText(none, "x"));
    EXPECT_FALSE(setCursor(none, 0, 0));
    EXPECT_FALSE(frameWindow(none, 'd', 0));
    EXPECT_FALSE(refreshWindow(none));
    EXPECT_FALSE(destroyWindow(none));
    EXPECT_EQ(createSubWindow(none, 1, 1, 0, 0), nullptr);
    printWindow(none, "%d", 1);
    scrollWindow(none, 1);
    EXPECT_EQ(test::headlessTerminal().frames, frames);
}

TEST_F(Windows, RedrawWithNoWindowsFails) {
    resetWindows();
    EXPECT_FALSE(redrawScreen());
}

}  // namespace
}  // namespace tram::screen
