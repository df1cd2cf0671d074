// The modal window the tempo map, the meter map and the region memory share:
// a framed window with an optional title on its top border, a header line, a
// list box and a column of buttons, run until its key handler says to leave.
// The list and the buttons take keys and clicks first; what they leave (and
// the key of a clicked or typed button) goes to the owner's handler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "screen/button.h"
#include "screen/list_box.h"
#include "screen/window.h"

namespace tram::views {

struct ListWindowLayout {
    std::string_view title;  // code page 437, written centred on the top border; may be empty
    int rows = 0;
    int columns = 0;
    int originRow = 0;
    int originColumn = 0;
    std::string_view header;  // at (1, 2)
    int listRow = 0;
    int listColumn = 0;
    int listWidth = 0;
    int listRows = 0;
    std::string_view helpTopic;
    std::string_view module;  // for the internal error when the window cannot be made
    int errorLine = 0;
    std::string_view errorText;  // "Out of window memory" or the owner's words
    int doubleClickKey = 0;      // handed to the owner for a double click on an item; 0: none
};

struct ListWindow {
    screen::Window* window = nullptr;
    screen::ListBox list{};
    std::span<screen::Button> buttons{};
};

enum class ListKeyOutcome { Stay, Leave };
// Called with every key the list did not take (a button's key for a button);
// the cursor is window.list.cursor.
using ListKeyHandler = ListKeyOutcome (*)(ListWindow& window, int key);
// Called after every key, handled or not.
using ListAfterKey = void (*)(ListWindow& window);

// Opens the window on the cursor item, runs it and closes it. False when it
// could not be opened (the internal error has been reported).
bool runListWindow(const ListWindowLayout& layout, std::span<screen::Button> buttons,
                   screen::ListDrawer drawer, int count, int cursor, ListKeyHandler handler,
                   ListAfterKey afterKey);

// Draws one list row: the cursor's row in reverse colours, the row cleared to its end.
void drawListRow(screen::Window* window, int row, std::string_view text, bool isCursor);

// Edits `text` in place on the cursor item's row from `column`, `width` wide; Return, Tab,
// Shift-Tab, Up and Down accept. False (text unchanged) for Escape.
bool editCursorItemText(ListWindow& window, int column, int width, std::string& text);

// Moves the list to `count` items with the cursor on `cursor`, redrawn.
void resetList(ListWindow& window, int count, int cursor);

// The rows of a map's list of `count` items, each item's text from `line`;
// rows past the last item are cleared.
using ListLine = std::string (*)(std::size_t index);
void drawItemRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor,
                  int count, ListLine line);

// What every change of a song map is followed by: the work is changed, the
// markers and views are redrawn and the list shows its `count` items again.
void mapListChanged(ListWindow& window, int count, int cursor);

// Asks for a time, moves now there and the cursor to the item in force then.
void gotoListTime(ListWindow& window, std::size_t (*indexAtTick)(std::uint32_t tick));

// The keys the map windows share, in either case: G or F5 goes to a time
// (gotoListTime) and stays, X, Return or Escape leaves. Nothing for other keys.
std::optional<ListKeyOutcome> sharedListKey(ListWindow& window, int key,
                                            std::size_t (*indexAtTick)(std::uint32_t tick));

}  // namespace tram::views
