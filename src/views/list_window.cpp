/*
 * Runs a window with a list box and buttons from creation to removal. Each event is offered to the
 * list box first; what it does not take becomes a button's key or a typed key for the owner's
 * handler, which decides whether the window stays. The other functions are helpers for owners:
 * they draw rows, edit an item's text, reset the list after a change and answer the keys that
 * lists share.
 */
#include "views/list_window.h"

#include <string>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/colour_roles.h"
#include "screen/dialog.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/line_editor.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "time/markers.h"
#include "time/refresh_requests.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

bool openListWindow(const ListWindowLayout& layout, ListWindow& w, screen::ListDrawer drawer,
                    int count, int cursor) {
    w.window =
        screen::createWindow(layout.rows, layout.columns, layout.originRow, layout.originColumn);
    if (w.window == nullptr) return false;
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::DialogBoxes);
    screen::setWindowColours(w.window, colours.normal, colours.background);
    screen::clearWindow(w.window);
    screen::frameWindow(w.window, 'd', 0);
    if (!layout.title.empty()) {
        // Centres the title over the frame's top line: 40 columns and a title of 10 characters
        // start it at column 15. It is written after the frame, which would otherwise cover it.
        const int column = (layout.columns - static_cast<int>(layout.title.size())) / 2;
        screen::setCursor(w.window, 0, column);
        screen::writeRaw(w.window, layout.title);
    }
    screen::setCursor(w.window, 1, 2);
    screen::writeRaw(w.window, layout.header);
    // Set before createListBox, whose other arguments give only the place, colours, cursor and
    // count. Width and rows are stored in 8 bits, so the layout must keep them to 255 or less.
    w.list.width = static_cast<std::uint8_t>(layout.listWidth);
    w.list.rows = static_cast<std::uint8_t>(layout.listRows);
    w.list.drawer = drawer;
    if (screen::createListBox(w.list, w.window, layout.listRow, layout.listColumn, colours.normal,
                              colours.background, cursor, count) == 0) {
        screen::destroyWindow(w.window);
        return false;
    }
    // Each failure takes down what was built before it, newest first, so the caller has nothing to
    // close when this returns false.
    if (screen::createButtons(w.window, w.buttons, colours.highlighted, colours.normal) == 0) {
        screen::destroyListBox(w.list);
        screen::destroyWindow(w.window);
        return false;
    }
    return true;
}

void closeListWindow(ListWindow& w) {
    screen::destroyButtons(w.buttons);
    screen::destroyListBox(w.list);
    screen::destroyWindow(w.window);
    w.window = nullptr;
}

// The next key for the owner: a clicked button's key, or a typed key (whose
// button is flashed). Zero when a click hit nothing.
int nextKey(ListWindow& w, int key) {
    if (key != screen::kMouseEventCode) {
        screen::flashButton(key, w.buttons);
        return key;
    }
    const int button = screen::trackButtons(w.buttons);
    if (button == 0) screen::waitForMouseRelease();
    return button;
}

void runLoop(ListWindow& w, ListKeyHandler handler, ListAfterKey afterKey, int doubleClickKey) {
    for (;;) {
        int key = screen::waitEvent();
        if (key == keys::Quit) return;
        // Zero means the list box did not take the event, so it goes on to the buttons and the
        // owner. A negative result is a double-click, passed to the handler as doubleClickKey
        // unless that is 0. A positive one was dealt with by the list box and reaches no handler.
        const int listed = screen::listBoxKey(w.list, key);
        if (listed == 0) key = nextKey(w, key);
        if (listed < 0 && doubleClickKey != 0 &&
            handler(w, doubleClickKey) == ListKeyOutcome::Leave)
            return;
        if (listed == 0 && key != 0 && handler(w, key) == ListKeyOutcome::Leave) return;
        // Runs after list movement and after clicks that hit nothing as well as after handled
        // keys, but not once the loop is left.
        if (afterKey != nullptr) afterKey(w);
    }
}

}  // namespace

void drawListRow(screen::Window* window, int row, std::string_view text, bool isCursor) {
    // The row is cleared first, in the row's colours: clearing after the text
    // would take the last cell of a text as wide as the list.
    if (isCursor) screen::swapWindowColours(window);
    screen::setCursor(window, row, 0);
    screen::clearToEndOfLine(window);
    screen::setCursor(window, row, 0);
    screen::writeRaw(window, text);
    if (isCursor) screen::swapWindowColours(window);
}

bool editCursorItemText(ListWindow& w, int column, int width, std::string& text) {
    static constexpr int kExitKeys[] = {keys::Return, keys::Tab, keys::ShiftTab, keys::Up,
                                        keys::Down};
    // The row is counted from the top of the visible part: cursor 13 with top 10 edits row 3. All
    // five exit keys give the same true result, so the owner does not learn which one ended the
    // edit.
    const screen::FieldSpot spot{w.list.window, w.list.cursor - w.list.top, column, false,
                                 kExitKeys};
    return screen::editText(spot, text, 0, width) != 0;
}

// The count goes first because the cursor is an index into the list at its new length.
void resetList(ListWindow& w, int count, int cursor) {
    screen::setListCount(w.list, count);
    screen::setListCursor(w.list, cursor);
}

void drawItemRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor,
                  int count, ListLine line) {
    // Rows past the last item are blanked, which removes what a longer list left there. With top 3
    // and count 5, rows 0 and 1 show items 3 and 4 and row 2 is empty; line is not called for it.
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        const int index = top + r;
        if (index >= count) {
            drawListRow(window, r, "", false);
            continue;
        }
        drawListRow(window, r, line(static_cast<std::size_t>(index)), index == cursor);
    }
}

void mapListChanged(ListWindow& w, int count, int cursor) {
    noteWorkChanged();
    time::invalidateMarkerDisplays();
    time::requestViewsRedraw();
    resetList(w, count, cursor);
}

// The prompt starts from Now. If it is not accepted, neither Now nor the list cursor changes.
void gotoListTime(ListWindow& w, std::size_t (*indexAtTick)(std::uint32_t tick)) {
    std::uint32_t t = time::nowTick();
    if (screen::promptTime(t, "Goto time. . .") != screen::kDialogAccepted) return;
    time::setNow(t);
    screen::setListCursor(w.list, static_cast<int>(indexAtTick(t)));
}

// An empty result means the key is not a shared one and is left to the owner. Return leaves the
// window here, so an owner with another use for it must test for it before calling this. Letters
// match in either case.
std::optional<ListKeyOutcome> sharedListKey(ListWindow& w, int key,
                                            std::size_t (*indexAtTick)(std::uint32_t tick)) {
    switch (screen::upperCase(key)) {
        case 'G':
        case keys::F5:
            gotoListTime(w, indexAtTick);
            return ListKeyOutcome::Stay;
        case 'X':
        case keys::Return:
        case keys::Escape:
            return ListKeyOutcome::Leave;
        default:
            return std::nullopt;
    }
}

bool runListWindow(const ListWindowLayout& layout, std::span<screen::Button> buttons,
                   screen::ListDrawer drawer, int count, int cursor, ListKeyHandler handler,
                   ListAfterKey afterKey) {
    ListWindow w;
    w.buttons = buttons;
    // When the window cannot be built, the error is reported with the owner's module and line from
    // the layout, and the handler is never called.
    if (!openListWindow(layout, w, drawer, count, cursor)) {
        internalError(layout.errorText, layout.module, layout.errorLine);
        screen::redrawScreen();
        return false;
    }
    const screen::ScopedHelpTopic topic(layout.helpTopic);
    screen::hideCursor();
    // Limits input to keys and left presses while the loop runs; the matching pop restores the
    // earlier mask, so nothing between the two may return early.
    screen::pushEventMask();
    screen::setEventMask(screen::kEventKey | screen::kEventLeftPress);
    screen::refreshWindow(w.window);
    runLoop(w, handler, afterKey, layout.doubleClickKey);
    screen::popEventMask();
    screen::showCursor();
    closeListWindow(w);
    screen::redrawScreen();
    return true;
}

}  // namespace tram::views
