/*
 * Keeps a cursor and a first visible item for a scrolling list and repaints as little as it can
 * when they change. Keys and most scroll bar clicks become a new ListPosition through
 * listAfterKey, which touches no screen; moveTo then stores it and showMove compares it with the
 * old one to choose the repaint. A dragged scroll bar sets the position directly. After a handled
 * event the scroll bar is set from top, so the two stay in step.
 */
#include "screen/list_box.h"

#include <algorithm>

#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/mouse.h"

namespace tram::screen {

namespace keys = platform::key_codes;

namespace {

ListPosition home(ListPosition p) {
    p.cursor = 0;
    p.top = 0;
    return p;
}

// Puts the last item on the last row where the list is long enough: 10 items in 4 rows give top 6
// and cursor 9. A shorter list keeps top 0.
ListPosition end(ListPosition p) {
    p.cursor = p.count - 1;
    p.top = p.count - 1 < p.rows - 1 ? 0 : p.count - p.rows;
    return p;
}

// Moving both by the same amount keeps the cursor on the same screen row. There is no bounds
// check, so callers test the limits first.
ListPosition shifted(ListPosition p, int by) {
    p.cursor += by;
    p.top += by;
    return p;
}

ListPosition positionOf(const ListBox& list) {
    return {list.count, list.rows, list.cursor, list.top};
}

void drawRows(ListBox& list, int firstRow, int rowCount) {
    if (list.drawer && rowCount > 0)
        list.drawer(list.window, firstRow, rowCount, list.top, list.cursor);
}

void redrawAll(ListBox& list) {
    clearWindow(list.window);
    drawRows(list, 0, list.rows);
    refreshWindow(list.window);
}

// Items outside the visible rows are skipped, so callers may pass a cursor that has just scrolled
// out of sight.
void drawItemRow(ListBox& list, int item) {
    const int row = item - list.top;
    if (row >= 0 && row < list.rows) drawRows(list, row, 1);
}

// Redraws for a move from `before` to the list's position: one line of scroll
// moves the rows, a bigger jump redraws them all, a move in place only the two
// cursor rows.
void showMove(ListBox& list, ListPosition before) {
    const int by = list.top - before.top;
    if (by == 1 || by == -1) {
        // The line is removed or inserted at the cursor, so it has to stand on the top row for the
        // whole area to move.
        setCursor(list.window, 0, 0);
        if (by == 1) {
            deleteLine(list.window);
            drawItemRow(list, list.top + list.rows - 1);
        } else {
            insertLine(list.window);
            drawItemRow(list, list.top);
        }
        // The old cursor row moved along in reverse colours and must be drawn again as a normal
        // row. The list already holds the new position here, which is what the drawer goes by.
        drawItemRow(list, before.cursor);
        drawItemRow(list, list.cursor);
        refreshWindow(list.window);
    } else if (by != 0) {
        redrawAll(list);
    } else if (before.cursor != list.cursor) {
        drawItemRow(list, before.cursor);
        drawItemRow(list, list.cursor);
        refreshWindow(list.window);
    }
}

// The old position is taken before the fields change, and the fields change before drawing, since
// the drawer is given the list's own cursor and top.
void moveTo(ListBox& list, ListPosition next) {
    const ListPosition before = positionOf(list);
    list.cursor = static_cast<std::int16_t>(next.cursor);
    list.top = static_cast<std::int16_t>(next.top);
    showMove(list, before);
}

// The largest top that still fills the rows: 10 items in 4 rows give 6. Lists that fit entirely
// get 1, so the range is never zero.
std::uint32_t rangeFor(int count, int rows) {
    return static_cast<std::uint32_t>(std::max(count - rows, 1));
}

// Keys that the scroll bar's results stand for, by result code 1-6.
constexpr int kKeyForScrollResult[] = {0,          keys::AltZ, keys::CtrlZ, keys::PgUp,
                                       keys::PgDn, keys::Home, keys::End};

// The scroll bar is asked first, then the list area. A click on neither, or below the last item,
// counts as not handled.
int mouseOnList(ListBox& list) {
    const int result = scrollBarClick(list.scrollBar);
    if (result >= kScrollLineBack && result <= kScrollAtEnd) {
        // The result is used as an index, so the codes must keep the order of the table above.
        if (auto next = listAfterKey(positionOf(list), kKeyForScrollResult[result]))
            moveTo(list, *next);
        return 1;
    }
    if (result == kScrollDragged) {
        if (list.count > 0) {
            // The bar's value is limited to the last item before it becomes a position.
            const int item = std::min<int>(static_cast<int>(list.scrollBar.value), list.count - 1);
            // Dragging brings the chosen item to the top row and puts the cursor on it.
            list.cursor = list.top = static_cast<std::int16_t>(item);
            redrawAll(list);
        }
        return 1;
    }
    if (!mouseInWindow(list.window, false)) return 0;
    const int item = list.top + mouseRowIn(list.window, false);
    if (item >= list.count) return 0;
    ListPosition next = positionOf(list);
    // The clicked row is visible already, so top stays and only two rows need drawing.
    next.cursor = item;
    moveTo(list, next);
    return doubleClick(0) ? -1 : 1;
}

}  // namespace

// At either end of the list a navigation key returns the position unchanged instead of nothing, so
// listBoxKey still reports it as handled.
std::optional<ListPosition> listAfterKey(ListPosition p, int key) {
    const bool isNavigation = key == keys::Up || key == keys::Down || key == keys::CtrlZ ||
                              key == keys::AltZ || key == keys::Home || key == keys::End ||
                              key == keys::PgUp || key == keys::PgDn;
    if (!isNavigation) return std::nullopt;
    if (p.count <= 0 || p.rows <= 0) return p;
    switch (key) {
        case keys::Up:
            if (p.cursor == 0) return p;
            // Inside the visible rows only the cursor moves; at the top row the list scrolls with
            // it.
            if (p.cursor > p.top) return ListPosition{p.count, p.rows, p.cursor - 1, p.top};
            return shifted(p, -1);
        case keys::Down:
            // With 10 items in 4 rows, top 2 and cursor 5, the cursor is on the last row, so Down
            // gives top 3 and cursor 6.
            if (p.cursor >= p.count - 1) return p;
            if (p.cursor < p.top + p.rows - 1)
                return ListPosition{p.count, p.rows, p.cursor + 1, p.top};
            return shifted(p, 1);
        case keys::CtrlZ:
            // Scrolling stops once the last item is visible. The cursor keeps its screen row and
            // so lands on the next item.
            return p.top + p.rows < p.count ? shifted(p, 1) : p;
        case keys::AltZ:
            return p.top > 0 ? shifted(p, -1) : p;
        case keys::Home:
            return home(p);
        case keys::End:
            return end(p);
        case keys::PgUp:
            // A page is one row less than the visible rows, so one item stays in view. With 4
            // rows, top 3 goes to 0 by a plain step, while top 2 goes home and takes the cursor to
            // the first item.
            return p.top < p.rows - 1 ? home(p) : shifted(p, -(p.rows - 1));
        default:  // PgDn
            // The sum is the item that would reach the last row after the step. With 10 items in 4
            // rows, top 3 gives 9 and steps to 6; top 4 gives 10, past the last item, and goes to
            // the end.
            return p.top + 2 * p.rows - 2 >= p.count ? end(p) : shifted(p, p.rows - 1);
    }
}

// The caller sets width, rows and drawer beforehand; the rest is filled in here.
int createListBox(ListBox& list, Window* parent, int row, int column, int foreground,
                  int background, int cursor, int count) {
    list.window = createSubWindow(parent, list.rows, list.width, row, column);
    if (!list.window) return 0;
    list.window->flags =
        static_cast<std::uint8_t>((list.window->flags & ~kWindowScroll) | kWindowNoCursor);
    setWindowColours(list.window, foreground, background);
    clearWindow(list.window);
    frameAround(parent, list.window, 's', 0);
    const int barColumn = column + list.width;
    if (!createScrollBar(parent, list.scrollBar, row, barColumn, row + list.rows - 1, barColumn,
                         foreground, background)) {
        // The pointer is cleared as well, so a later destroyListBox does not destroy the window a
        // second time.
        destroyWindow(list.window);
        list.window = nullptr;
        return 0;
    }
    list.count = static_cast<std::int16_t>(count);
    // Range and steps are set before setListCursor, which already gives the bar a value.
    list.scrollBar.range = rangeFor(count, list.rows);
    list.scrollBar.lineStep = 1;
    list.scrollBar.pageStep = static_cast<std::int16_t>(list.rows - 1);
    list.top = 0;
    setListCursor(list, cursor);
    return 1;
}

void destroyListBox(ListBox& list) {
    destroyScrollBar(list.scrollBar);
    if (list.window) destroyWindow(list.window);
    list.window = nullptr;
}

int listBoxKey(ListBox& list, int key) {
    int result;
    if (key == -1) {
        result = mouseOnList(list);
        if (result == 0) return 0;
    } else {
        auto next = listAfterKey(positionOf(list), key);
        if (!next) return 0;
        moveTo(list, *next);
        result = 1;
    }
    // Needed after a drag as well, where the limited top can differ from the value the bar was
    // left at.
    setScrollValue(list.scrollBar, static_cast<std::uint32_t>(list.top));
    return result;
}

void setListCursor(ListBox& list, int item) {
    item = std::clamp(item, 0, std::max(list.count - 1, 0));
    list.cursor = static_cast<std::int16_t>(item);
    // An item already in view leaves top alone. Otherwise it is put near the middle: in 4 rows
    // item 7 gives top 5, and item 1 gives top 0.
    if (item < list.top || item >= list.top + list.rows)
        list.top = static_cast<std::int16_t>(item < list.rows / 2 ? 0 : item - list.rows / 2);
    drawRows(list, 0, list.rows);
    refreshWindow(list.window);
    setScrollValue(list.scrollBar, static_cast<std::uint32_t>(list.top));
}

void setListCount(ListBox& list, int count) {
    list.count = static_cast<std::int16_t>(std::max(count, 0));
    list.cursor =
        static_cast<std::int16_t>(std::clamp<int>(list.cursor, 0, std::max(list.count - 1, 0)));
    // When the list shrinks above the visible part, top follows the cursor back.
    list.top = std::min(list.top, list.cursor);
    // The window is cleared first, because the drawer stops after the last item and would leave
    // old rows standing below it.
    redrawAll(list);
    list.scrollBar.range = rangeFor(list.count, list.rows);
    setScrollValue(list.scrollBar, static_cast<std::uint32_t>(list.top));
}

// For an item whose content changed while the position did not.
void redrawListCursor(ListBox& list) {
    drawItemRow(list, list.cursor);
    refreshWindow(list.window);
}

}  // namespace tram::screen
