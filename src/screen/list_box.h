// List boxes: a framed list area with a scroll bar at its right, drawn by the
// owner's line drawer and moved by the navigation keys and the mouse. The
// cursor is the current item; top is the first visible one.
#pragma once
#include <cstdint>
#include <optional>

#include "screen/scroll_bar.h"

namespace tram::screen {

// Draws the items top + firstRow onward into rows firstRow … firstRow + rowCount − 1,
// one per row, stopping after the last item, the cursor's item in reverse colours;
// each row starts at column 0 and is cleared to its end.
using ListDrawer = void (*)(Window* window, int firstRow, int rowCount, int top, int cursor);

struct ListBox {
    std::uint8_t width = 0;  // columns of the list area
    std::uint8_t rows = 0;   // visible rows
    std::int16_t count = 0;  // items
    ListDrawer drawer = nullptr;
    Window* window = nullptr;
    ScrollBar scrollBar{};
    std::int16_t cursor = 0;
    std::int16_t top = 0;
};

// Where the cursor and the first visible row are.
struct ListPosition {
    int count = 0;
    int rows = 0;
    int cursor = 0;
    int top = 0;
};
// The position after a navigation key (Up, Down, Ctrl-Z, Alt-Z, Home, End,
// PgUp, PgDn); nothing for other keys. An empty list stays as it is.
std::optional<ListPosition> listAfterKey(ListPosition position, int key);

// 1, or 0 with nothing left behind.
int createListBox(ListBox& list, Window* parent, int row, int column, int foreground,
                  int background, int cursor, int count);
void destroyListBox(ListBox& list);
// 1 handled, 0 not handled, -1 a double click on an item.
int listBoxKey(ListBox& list, int key);
void setListCursor(ListBox& list, int item);
void setListCount(ListBox& list, int count);
void redrawListCursor(ListBox& list);

}  // namespace tram::screen
