/*
 * Checks list navigation, thumb placement and the working list box and scroll bar, from plain
 * arithmetic up to scripted mouse input. The table tests pass numbers to listAfterKey and
 * thumbPlace and need no window. The fixture tests build a real window, queue clicks in the
 * platform script and let waitEvent take them in before listBoxKey or scrollBarClick looks for
 * them, so that order matters. Click positions are screen cells, row first, written as window
 * origin plus position inside the window.
 */
#include "screen/list_box.h"

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "screen/scroll_bar.h"

namespace tram::screen {
namespace {

using test::keys::KeyCode;
namespace keys = platform::key_codes;

// cursor and top are item indices counted from 0, so with 100 items in 12 rows the last cursor is
// 99 and the largest top is 100 - 12 = 88.
struct MoveCase {
    const char* label;
    int count, rows, cursor, top, key;
    int wantCursor, wantTop;
};
// Worked by hand from the navigation rules.
const MoveCase kMoveCases[] = {
    {"PgDn from the start of 100 in 12", 100, 12, 0, 0, keys::PgDn, 11, 11},
    {"End of 100 in 12", 100, 12, 0, 0, keys::End, 99, 88},
    {"End of 3 in 12", 3, 12, 0, 0, keys::End, 2, 0},
    {"PgDn near the end is End", 100, 12, 80, 80, keys::PgDn, 99, 88},
    {"PgUp near the start is Home", 100, 12, 15, 10, keys::PgUp, 0, 0},
    {"PgUp further down", 100, 12, 40, 30, keys::PgUp, 29, 19},
    {"Up inside the view", 100, 12, 5, 3, keys::Up, 4, 3},
    {"Up on the top row scrolls", 100, 12, 3, 3, keys::Up, 2, 2},
    {"Up at 0 stays", 100, 12, 0, 0, keys::Up, 0, 0},
    {"Down on the last row scrolls", 100, 12, 14, 3, keys::Down, 15, 4},
    {"Down on the last item stays", 100, 12, 99, 88, keys::Down, 99, 88},
    {"Ctrl-Z scrolls forward", 100, 12, 5, 3, keys::CtrlZ, 6, 4},
    {"Ctrl-Z at the end stays", 100, 12, 90, 88, keys::CtrlZ, 90, 88},
    {"Alt-Z scrolls back", 100, 12, 5, 3, keys::AltZ, 4, 2},
    {"empty list ignores End", 0, 12, 0, 0, keys::End, 0, 0},
    {"empty list ignores Down", 0, 12, 0, 0, keys::Down, 0, 0},
};

TEST(ListBoxKeys, MoveCursorAndTop) {
    for (const auto& c : kMoveCases) {
        // A page step is rows - 1: PgUp from cursor 40 and top 30 in 12 rows takes 11 from both
        // and gives 29 and 19.
        auto next = listAfterKey({c.count, c.rows, c.cursor, c.top}, c.key);
        // An empty optional must stop the test here, because the next lines dereference it.
        ASSERT_TRUE(next.has_value()) << c.label;
        EXPECT_EQ(next->cursor, c.wantCursor) << c.label;
        EXPECT_EQ(next->top, c.wantTop) << c.label;
    }
    // A key that is no navigation key gives no value, which differs from a handled key that
    // changes nothing, such as Up at 0.
    EXPECT_FALSE(listAfterKey({10, 5, 0, 0}, 'x').has_value());
}

struct ThumbCase {
    std::uint32_t range, value;
    int lastCell;
    int wantCell;
};
TEST(ScrollBarThumb, FollowsTheValue) {
    // Range 10 on a track of 11 cells: value 5 at 5, 1 at 1 (never 0), 9 at 9.
    const ThumbCase cases[] = {{10, 5, 10, 5}, {10, 1, 10, 1},  {10, 9, 10, 9},
                               {10, 0, 10, 0}, {100, 1, 10, 1}, {100, 99, 10, 9}};
    // With range 100, value 1 scales to 0.1 cells yet shows at 1, and 99 scales to 9.9 yet shows
    // at 9. In these cases cell 0 is kept for value 0 and cell 10 for the full range.
    for (const auto& c : cases)
        EXPECT_EQ(thumbPlace(c.range, c.value, c.lastCell).cell, c.wantCell);
    // At or beyond the range the range follows the value and the thumb sits at the end.
    auto beyond = thumbPlace(10, 15, 10);
    EXPECT_EQ(beyond.cell, 10);
    EXPECT_EQ(beyond.range, 15u);
}

// A list of numbered lines in a window, driven like the file selector's.
int drawnCount = 0;
// Window row r shows item top + r. The row is cleared before the check against drawnCount, so rows
// past the end of the list lose their old text. The second colour swap undoes the first, which
// keeps the highlight to the cursor's row.
void drawNumbers(Window* w, int firstRow, int rowCount, int top, int cursor) {
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        setCursor(w, r, 0);
        clearToEndOfLine(w);
        const int item = top + r;
        if (item >= drawnCount) continue;
        if (item == cursor) swapWindowColours(w);
        printWindow(w, "item %02d", item);
        if (item == cursor) swapWindowColours(w);
    }
}

class ListBoxOnScreen : public test::KitTest {
  protected:
    void open(int count) {
        // The drawer learns the count from this global alone, so it is set before the list box
        // exists and can ask for rows.
        drawnCount = count;
        parent = createWindow(18, 40, 2, 5);
        ASSERT_NE(parent, nullptr);
        clearWindow(parent);
        list.width = 20;
        list.rows = 12;
        list.drawer = drawNumbers;
        ASSERT_EQ(createListBox(list, parent, 3, 2, 7, 0, 0, count), 1);
        refreshWindow(parent);
    }
    void TearDown() override {
        // The list box goes before the window it was built in.
        destroyListBox(list);
        if (parent) destroyWindow(parent);
        KitTest::TearDown();
    }
    Window* parent = nullptr;
    ListBox list;
};

TEST_F(ListBoxOnScreen, ThreeItemsGiveRangeOneAndEndStaysAtTop) {
    open(3);
    // Three items fit in 12 rows and leave nothing to scroll, yet the range is 1 and not 0.
    EXPECT_EQ(list.scrollBar.range, 1u);
    EXPECT_EQ(listBoxKey(list, keys::End), 1);
    EXPECT_EQ(list.cursor, 2);
    EXPECT_EQ(list.top, 0);
}

TEST_F(ListBoxOnScreen, PgDnScrollsTheRowsAndTheThumb) {
    open(100);
    EXPECT_EQ(listBoxKey(list, keys::PgDn), 1);
    // List area at screen row 2+3, column 5+2.
    EXPECT_EQ(test::screenRowText(5).substr(7, 7), "item 11");
    // Cursor and top are both 11 after this key, so the value alone does not show which of them
    // the bar follows.
    EXPECT_EQ(list.scrollBar.value, 11u);
    EXPECT_EQ(listBoxKey(list, 'q'), 0);
}

TEST_F(ListBoxOnScreen, ClickSelectsAndDoubleClickReportsIt) {
    open(20);
    platform::scriptClick(5 + 4, 7 + 3);
    // waitEvent answers -1 for a mouse event, and the same -1 handed to listBoxKey makes it look
    // at the mouse instead of a key.
    ASSERT_EQ(waitEvent(), -1);
    EXPECT_EQ(listBoxKey(list, -1), 1);
    EXPECT_EQ(list.cursor, 4);
    platform::scriptDoubleClick(5 + 6, 7 + 1);
    ASSERT_EQ(waitEvent(), -1);
    // Here -1 is the list's own answer for a double click; the cursor still moves to the clicked
    // item, row 6 with top 0.
    EXPECT_EQ(listBoxKey(list, -1), -1);
    EXPECT_EQ(list.cursor, 6);
}

TEST_F(ListBoxOnScreen, ArrowClickOnTheBarScrollsOneLine) {
    open(100);
    // The bar is in the frame's right column: parent column 2 + 20, rows 3-14.
    platform::scriptClick(2 + 14, 5 + 22);  // the down arrow
    ASSERT_EQ(waitEvent(), -1);
    EXPECT_EQ(listBoxKey(list, -1), 1);
    EXPECT_EQ(list.top, 1);
    EXPECT_EQ(list.cursor, 1);
    // listBoxKey returns 1 for keys and bar clicks alike, so the kind of scroll is read from
    // lastScrollResult.
    EXPECT_EQ(lastScrollResult(), kScrollLineForward);
}

}  // namespace
}  // namespace tram::screen

namespace tram::screen {
namespace {

class ScrollBarOnScreen : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        parent = createWindow(14, 10, 2, 2);
        ASSERT_NE(parent, nullptr);
        clearWindow(parent);
        // Column 5, rows 0-12: arrows at rows 0 and 12, an 11-cell track between.
        ASSERT_EQ(createScrollBar(parent, bar, 0, 5, 12, 5, 7, 0), 1);
        // With range 10 on track cells 0 to 10, a value and its thumb cell are the same number.
        bar.range = 10;
        bar.lineStep = 1;
        bar.pageStep = 4;
        refreshWindow(parent);
    }
    void TearDown() override {
        destroyScrollBar(bar);
        destroyWindow(parent);
        KitTest::TearDown();
    }
    // Row 0 is the up arrow, row 12 the down arrow and row 1 + t track cell t. The check on
    // waitEvent is an EXPECT because the ASSERT macros return without a value and do not compile
    // in a function returning int.
    int clickAt(int row) {
        platform::scriptClick(2 + row, 2 + 5);
        EXPECT_EQ(waitEvent(), -1);
        return scrollBarClick(bar);
    }
    Window* parent = nullptr;
    ScrollBar bar;
};

TEST_F(ScrollBarOnScreen, ArrowsStepAndStopAtTheEnds) {
    setScrollValue(bar, 1);
    EXPECT_EQ(clickAt(0), kScrollAtStart);  // the line step equals the value
    EXPECT_EQ(bar.value, 0u);
    EXPECT_EQ(clickAt(12), kScrollLineForward);
    EXPECT_EQ(bar.value, 1u);
}

TEST_F(ScrollBarOnScreen, TrackClicksPageAndTheThumbIsDrawn) {
    // Row 8 is track cell 7, beyond the thumb on cell 0, so the value grows by pageStep to 4 and
    // does not jump to the clicked cell.
    EXPECT_EQ(clickAt(8), kScrollPageForward);
    EXPECT_EQ(bar.value, 4u);
    EXPECT_EQ(bar.thumb, 4);
    EXPECT_EQ(test::screenCharacter(2 + 1 + 4, 7), 178);  // ▓ on track cell 4
    EXPECT_EQ(test::screenCharacter(2 + 1, 7), 176);
    // A page back that lands exactly on 0 is a page step, not "at the start".
    EXPECT_EQ(clickAt(1), kScrollPageBack);
    EXPECT_EQ(bar.value, 0u);
}

TEST_F(ScrollBarOnScreen, DraggingTheThumbToTheEndGivesTheRange) {
    platform::scriptMousePress(3, 7);  // the thumb, on track cell 0
    platform::scriptIdle(1);
    platform::scriptMouseMove(8, 7);
    platform::scriptIdle(1);
    platform::scriptMouseMove(13, 7);  // the last track cell
    platform::scriptIdle(1);
    platform::scriptMouseRelease(13, 7);
    // This takes in the press; scrollBarClick then follows the moves and returns after the
    // release. Screen row 13 is track cell 13 - 3 = 10, the end of the range.
    ASSERT_EQ(waitEvent(), -1);
    EXPECT_EQ(scrollBarClick(bar), kScrollAtEnd);
    EXPECT_EQ(bar.value, 10u);
    EXPECT_EQ(bar.thumb, 10);
}

}  // namespace
}  // namespace tram::screen
