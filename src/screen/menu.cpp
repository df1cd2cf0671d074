/*
 * Runs a menu bar with pull-down menus, by keyboard or mouse. runMenuBar finds the menu for a key
 * or click and opens it with pullDown, whose loop returns either an item or a negative request:
 * close, go to a neighbour, or open the menu under the mouse. runMenuBar keeps opening menus until
 * an item is chosen or the menu is closed. The outcome is kept in menuSelection, which also holds
 * the hook that is told which title and item are current.
 */
#include "screen/menu.h"

#include <algorithm>
#include <cctype>

#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"

namespace tram::screen {

namespace keys = platform::key_codes;

// Keeps a pointer to the caller's bar after a choice, so that bar must outlive the selection. A
// reset removes the hook too.
MenuSelectionState menuSelection;

void resetMenuSelection() {
    menuSelection = {};
}
TRAM_REGISTER_RESET(100, resetMenuSelection);

namespace {

constexpr std::uint8_t kSeparatorLine = 196;  // ─
constexpr std::uint8_t kCheckMark = 251;      // √

// What a pull-down asks the bar to do next.
constexpr int kNothingChosen = -1;
// The requests are negative so that they cannot be mistaken for an item index.
constexpr int kNextMenu = -2;
constexpr int kPreviousMenu = -3;
constexpr int kMenuUnderMouse = -4;

bool isSeparator(const MenuItem& item) {
    return item.text == "-";
}
// Decides for arrow keys, letters, Return and the mouse alike whether an item can be chosen.
bool isUsable(const MenuItem& item) {
    return item.isEnabled && !isSeparator(item);
}
int upper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Two missing values mean that nothing is current. An open menu without a highlight is reported as
// its title with an empty item.
void callHook(std::optional<std::string_view> title, std::optional<std::string_view> item) {
    if (menuSelection.hook) menuSelection.hook(title, item);
}

void drawTitle(MenuBar& bar, const Menu& menu, bool isReversed) {
    Window* w = bar.window;
    if (menu.title.empty()) return;
    if (isReversed) {
        setWindowColours(w, bar.background, bar.normalColour);
        printAt(w, 0, menu.barColumn, "%.*s", static_cast<int>(menu.title.size()),
                menu.title.data());
    } else {
        setWindowColours(w, bar.normalColour, bar.background);
        printAt(w, 0, menu.barColumn, "%.*s", static_cast<int>(menu.title.size()),
                menu.title.data());
        // The first letter is coloured because it is the one menuForKey compares with the key.
        recolourArea(w, 0, menu.barColumn, 0, menu.barColumn, bar.hotColour, bar.background);
    }
    // The colours belong to the window, so they are put back for whatever is printed next.
    setWindowColours(w, bar.normalColour, bar.background);
}

struct PullDown {
    MenuBar* bar = nullptr;
    int menuIndex = 0;
    Window* window = nullptr;
    int textWidth = 0;
    // Drawing and searching both accept -1, so a menu can open with nothing highlighted.
    int current = -1;  // highlighted item; -1 none
    const Menu& menu() const { return bar->menus[static_cast<std::size_t>(menuIndex)]; }
    std::span<MenuItem> items() const { return menu().items; }
};

void drawItem(PullDown& p, int index, bool isHighlighted) {
    if (index < 0) return;
    const MenuItem& item = p.items()[static_cast<std::size_t>(index)];
    Window* w = p.window;
    const MenuBar& bar = *p.bar;
    // Row 0 is the frame, so item 0 stands on row 1.
    const int row = index + 1;
    if (isSeparator(item)) {
        setWindowColours(w, bar.normalColour, bar.background);
        setCursor(w, row, 1);
        // Starts at column 1 and stops before the last column, leaving both sides of the frame
        // alone.
        for (int c = 1; c < w->lastColumn; ++c) putRawChar(w, kSeparatorLine);
        return;
    }
    if (isHighlighted)
        setWindowColours(w, bar.background, bar.normalColour);
    else
        setWindowColours(w, bar.normalColour, bar.background);
    setCursor(w, row, 1);
    for (int c = 1; c < w->lastColumn; ++c) putRawChar(w, ' ');
    setCursor(w, row, 1);
    // The mark takes column 1 whether it is set or not, so the texts line up from column 2. The
    // hot letter is therefore found at hotIndex + 2.
    putRawChar(w, (item.flags & kItemChecked) ? kCheckMark : ' ');
    writeRaw(w, item.text);
    if (item.flags & kItemAsksMore) writeRaw(w, "...");
    // All key labels start in one column behind the widest text: with a text width of 10 that is
    // column 15. A key code of -1 means the item has no hot key.
    if (item.keyCode != -1 && setCursor(w, row, p.textWidth + 5)) writeRaw(w, item.keyLabel);
    // A highlighted or disabled item shows no hot letter; for a disabled one it would promise a
    // key that does not work.
    if (item.isEnabled && !isHighlighted && item.hotIndex >= 0)
        recolourArea(w, row, item.hotIndex + 2, row, item.hotIndex + 2, bar.hotColour,
                     bar.background);
    setWindowColours(w, bar.normalColour, bar.background);
}

// Separators and disabled items give no highlight.
int itemOnRow(const PullDown& p, int windowRow) {
    const int index = windowRow - 1;
    if (index < 0 || index >= static_cast<int>(p.items().size())) return -1;
    return isUsable(p.items()[static_cast<std::size_t>(index)]) ? index : -1;
}

// A key inside an open menu: the items' hot keys first, then their letters.
// Returns the chosen item, or -1 (after a beep) when nothing answers.
int chooseByKey(const PullDown& p, int key) {
    const auto items = p.items();
    const int n = static_cast<int>(items.size());
    for (int i = 0; i < n; ++i) {
        // A disabled match beeps but does not end the search, so an enabled item with the same key
        // further down can still answer.
        if (items[static_cast<std::size_t>(i)].keyCode != key) continue;
        if (items[static_cast<std::size_t>(i)].isEnabled) return i;
        beep();
    }
    // The bound comes first because std::isalnum is undefined for larger key codes.
    if (key <= 255 && std::isalnum(key)) {
        const int letter = upper(key);
        // The search starts behind the highlighted item and wraps round, reaching that item last:
        // with 5 items and 3 highlighted the order is 4, 0, 1, 2, 3. With -1 it starts at item 0.
        for (int k = 1; k <= n; ++k) {
            const int i = (p.current + k + n) % n;
            const MenuItem& item = items[static_cast<std::size_t>(i)];
            if (!isUsable(item) || item.hotIndex < 0 ||
                static_cast<std::size_t>(item.hotIndex) >= item.text.size())
                continue;
            if (upper(static_cast<unsigned char>(
                    item.text[static_cast<std::size_t>(item.hotIndex)])) == letter)
                return i;
        }
    }
    beep();
    return -1;
}

// The result of one mouse event, or kNothingChosen - 1 to go on.
constexpr int kGoOn = -100;
// Letting go of the button chooses the highlighted item, or closes the menu when there is none.
// Other events only move the highlight, unless the pointer is over another title.
int onMouse(PullDown& p) {
    if (lastMouseEvent() == kEventLeftRelease) {
        if (p.current >= 0 && isUsable(p.items()[static_cast<std::size_t>(p.current)]))
            return p.current;
        return kNothingChosen;
    }
    if (mouseInWindow(p.window, true)) {
        // The highlight follows the pointer and goes out over separators, disabled items and the
        // frame.
        p.current = itemOnRow(p, mouseRowIn(p.window, true));
    } else if (!mouseInWindow(p.bar->window, true)) {
        p.current = -1;
    } else if (menuUnderColumn(*p.bar, mouseColumnIn(p.bar->window, true)) != p.menuIndex) {
        // Over the menu's own title this is not reached, and the highlight stays as it was.
        return kMenuUnderMouse;
    }
    return kGoOn;
}

void showHighlight(PullDown& p) {
    drawItem(p, p.current, true);
    frameWindow(p.window, 's', 0);
    // The hook is told that the old item is gone before it hears of the new one, so with no
    // highlight it is left with nothing current.
    callHook(std::nullopt, std::nullopt);
    if (p.current >= 0)
        callHook(p.menu().title, p.items()[static_cast<std::size_t>(p.current)].text);
    refreshWindow(p.window);
}

int runLoop(PullDown& p) {
    for (;;) {
        int key = waitEvent();
        if (key == keys::Quit || key == keys::Escape) return kNothingChosen;
        // Makes Alt with a letter work like the letter alone inside an open menu.
        key = altLetter(key);
        // The old highlight is removed while current still names it; the branches below change
        // current. Keys that close the menu need no such redraw.
        if (key == keys::Up || key == keys::Down || key == -1) {
            if (p.current >= 0 && !isSeparator(p.items()[static_cast<std::size_t>(p.current)]))
                drawItem(p, p.current, false);
        }
        if (key == keys::Return) {
            // Return without a highlight closes the menu, but on an item that cannot be used it
            // beeps and stays.
            if (p.current < 0) return kNothingChosen;
            if (isUsable(p.items()[static_cast<std::size_t>(p.current)])) return p.current;
            beep();
        } else if (key == keys::Left) {
            return kPreviousMenu;
        } else if (key == keys::Right) {
            return kNextMenu;
        } else if (key == keys::Up || key == keys::Down) {
            p.current = nextUsableItem(p.items(), p.current, key == keys::Down);
            showHighlight(p);
        } else if (key == -1) {
            const int result = onMouse(p);
            if (result != kGoOn) return result;
            showHighlight(p);
        } else {
            const int chosen = chooseByKey(p, key);
            // Otherwise chooseByKey has already beeped and the menu stays open.
            if (chosen >= 0) return chosen;
        }
    }
}

int pullDown(MenuBar& bar, int menuIndex, bool byMouse) {
    PullDown p{&bar, menuIndex};
    const auto items = p.items();
    int keyWidth = 0;
    for (const auto& item : items) {
        // Room for the three dots that drawItem adds.
        const int t = static_cast<int>(item.text.size()) + ((item.flags & kItemAsksMore) ? 3 : 0);
        p.textWidth = std::max(p.textWidth, t);
        keyWidth = std::max(keyWidth, static_cast<int>(item.keyLabel.size()));
    }
    // The six extra columns are the frame, the check mark and the gap before the labels. A text of
    // 10 and a label of 2 give 18: the label fills columns 15 and 16, and the frame is at 17.
    const int width = p.textWidth + keyWidth + 6;
    int column = p.menu().barColumn;
    // A menu that would reach the right edge is moved left so that one column stays free: on 80
    // columns a width of 18 starts at 61 and ends at 78.
    if (column + width >= screenOutput.columns - 1)
        column = screenOutput.columns - p.textWidth - keyWidth - 7;
    // Two more rows than items, for the frame, directly below the bar.
    p.window =
        createWindow(static_cast<int>(items.size()) + 2, width, bar.window->originRow + 1, column);
    if (!p.window) return kNothingChosen;
    p.window->flags |= kWindowNoCursor;
    setWindowColours(p.window, bar.normalColour, bar.background);
    clearWindow(p.window);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) drawItem(p, i, false);
    frameWindow(p.window, 's', 0);
    refreshWindow(p.window);
    callHook(p.menu().title, std::string_view{});
    // The mask is restored after the loop, so runLoop's returns all pass through the clean-up
    // below.
    pushEventMask();
    // A menu opened by key does not listen to the mouse, while one opened by mouse takes keys as
    // well.
    setEventMask(byMouse ? (kEventKey | kEventLeftRelease | kEventMotion) : kEventKey);
    const int result = runLoop(p);
    callHook(std::nullopt, std::nullopt);
    popEventMask();
    destroyWindow(p.window);
    redrawScreen();
    return result;
}

// Compares first letters without regard to case. Where two titles share a letter, the first one
// answers.
int menuForKey(const MenuBar& bar, int key) {
    key = upper(altLetter(key));
    for (std::size_t i = 0; i < bar.menus.size(); ++i)
        if (!bar.menus[i].title.empty() &&
            upper(static_cast<unsigned char>(bar.menus[i].title[0])) == key)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// Takes the last menu that starts at or before the column, so the gap behind a title belongs to
// it. Titles at 2, 10 and 20 give menu 1 for column 12 and menu 0 for column 0. The menus must be
// in order of their columns.
int menuUnderColumn(const MenuBar& bar, int column) {
    int found = 0;
    if (bar.menus.size() < 2) return 0;
    for (std::size_t i = 0; i < bar.menus.size(); ++i)
        if (bar.menus[i].barColumn <= column) found = static_cast<int>(i);
    return found;
}

// Goes round the ends of the list and returns current when no other item can be used, so -1 stays
// -1 in a menu without usable items.
int nextUsableItem(std::span<const MenuItem> items, int current, bool isDown) {
    const int n = static_cast<int>(items.size());
    auto usable = [&](int i) { return isUsable(items[static_cast<std::size_t>(i)]); };
    if (isDown) {
        for (int i = current + 1; i < n; ++i)
            if (usable(i)) return i;
        for (int i = 0; i < current; ++i)
            if (usable(i)) return i;
    } else {
        // With no highlight, Up starts behind the last item and so finds the lowest usable one.
        const int from = current < 0 ? n : current;
        for (int i = from - 1; i >= 0; --i)
            if (usable(i)) return i;
        for (int i = n - 1; i > from; --i)
            if (usable(i)) return i;
    }
    return current;
}

int createMenuBar(MenuBar& bar, int row) {
    bar.window = createWindow(1, kMenuBarColumns, row, 0);
    if (!bar.window) return 0;
    bar.window->flags |= kWindowNoCursor;
    setWindowColours(bar.window, bar.normalColour, bar.background);
    clearWindow(bar.window);
    for (const auto& menu : bar.menus) drawTitle(bar, menu, false);
    return 1;
}

// Returns -1 both when the event is not meant for the bar and when the menu was closed without a
// choice.
int runMenuBar(MenuBar& bar, int key) {
    int menuIndex;
    const bool byMouse = key == -1;
    if (byMouse) {
        if (lastMouseEvent() != kEventLeftPress) return -1;
        menuIndex = menuUnderColumn(bar, mouseColumnIn(bar.window, false));
    } else {
        menuIndex = menuForKey(bar, key);
    }
    // An empty bar needs its own test, since menuUnderColumn gives 0 for it.
    if (menuIndex < 0 || bar.menus.empty()) return -1;
    const int count = static_cast<int>(bar.menus.size());
    hideCursor();
    int result = -1;
    for (;;) {
        Menu& menu = bar.menus[static_cast<std::size_t>(menuIndex)];
        drawTitle(bar, menu, true);
        refreshWindow(bar.window);
        const int chosen = pullDown(bar, menuIndex, byMouse);
        drawTitle(bar, menu, false);
        if (chosen >= 0) {
            menuSelection.bar = &bar;
            menuSelection.menu = menuIndex;
            menuSelection.item = chosen;
            // Packs both numbers into one: item 3 of menu 2 gives 515, which is split again below
            // by dividing by 256. This holds for menus of at most 256 items.
            result = chosen + 256 * menuIndex;
            break;
        }
        if (chosen == kNothingChosen) {
            menuSelection.bar = nullptr;
            menuSelection.menu = menuSelection.item = -1;
            break;
        }
        if (chosen == kNextMenu) menuIndex = (menuIndex + 1) % count;
        // Adding count before the remainder keeps it from going negative: from menu 0 of 3 this
        // leads to 2.
        if (chosen == kPreviousMenu) menuIndex = (menuIndex + count - 1) % count;
        // The menu has closed by now, so the pointer's column is read again to find the title.
        if (chosen == kMenuUnderMouse)
            menuIndex = menuUnderColumn(bar, mouseColumnIn(bar.window, true));
    }
    showCursor();
    // The handler runs only after the menu is gone and the cursor is back, and the choice is
    // returned in either case.
    if (bar.autoRun && result >= 0) {
        const MenuItem& item = bar.menus[static_cast<std::size_t>(result / 256)]
                                   .items[static_cast<std::size_t>(result % 256)];
        if (item.isEnabled && item.handler) runMenuItem(bar, result / 256, result % 256);
    }
    refreshWindow(bar.window);
    return result;
}

int menuHotKey(MenuBar& bar, int key) {
    for (std::size_t m = 0; m < bar.menus.size(); ++m)
        for (std::size_t i = 0; i < bar.menus[m].items.size(); ++i) {
            const MenuItem& item = bar.menus[m].items[i];
            // Items that are disabled or have no handler are passed over, so a later item with the
            // same key can still run. No menu is opened.
            if (item.keyCode != key || !item.isEnabled || !item.handler) continue;
            runMenuItem(bar, static_cast<int>(m), static_cast<int>(i));
            return 1;
        }
    return 0;
}

// Does not ask whether the item is enabled; the callers here do that first. Indexes out of range
// are ignored.
void runMenuItem(MenuBar& bar, int menu, int item) {
    if (menu < 0 || menu >= static_cast<int>(bar.menus.size())) return;
    Menu& m = bar.menus[static_cast<std::size_t>(menu)];
    if (item < 0 || item >= static_cast<int>(m.items.size())) return;
    const MenuItem& it = m.items[static_cast<std::size_t>(item)];
    // Recorded before the handler runs, so the handler can ask currentMenuItemText for its own
    // item.
    menuSelection.bar = &bar;
    menuSelection.menu = menu;
    menuSelection.item = item;
    callHook(m.title, it.text);
    if (it.handler) it.handler(menu, item);
    callHook(std::nullopt, std::nullopt);
}

// Changes only the flag, in the caller's own items; the mark appears when the menu is next opened.
// Returns 0 for an item that does not exist.
int setMenuCheck(MenuBar& bar, int menu, int item, bool on) {
    if (menu < 0 || menu >= static_cast<int>(bar.menus.size())) return 0;
    auto items = bar.menus[static_cast<std::size_t>(menu)].items;
    if (item < 0 || item >= static_cast<int>(items.size())) return 0;
    auto& flags = items[static_cast<std::size_t>(item)].flags;
    flags = static_cast<std::uint8_t>(on ? (flags | kItemChecked) : (flags & ~kItemChecked));
    return 1;
}

// Empty after a menu was closed without a choice, as runMenuBar then clears the selection.
std::string currentMenuItemText() {
    const MenuBar* bar = menuSelection.bar;
    if (!bar || menuSelection.menu < 0 || menuSelection.item < 0) return {};
    return std::string(bar->menus[static_cast<std::size_t>(menuSelection.menu)]
                           .items[static_cast<std::size_t>(menuSelection.item)]
                           .text);
}

// A null hook turns the reports off.
void setMenuHook(MenuHook hook) {
    menuSelection.hook = hook;
}

}  // namespace tram::screen
