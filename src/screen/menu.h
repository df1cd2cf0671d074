// Pull-down menus: a bar of titles on one screen row, a pull-down under the
// chosen title, and the keys and mouse moves that walk them. The contents
// (titles, items, hot keys, handlers, which items are enabled) are the
// application's command table; this module only draws and chooses.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "screen/window.h"

namespace tram::screen {

// MenuItem flags.
inline constexpr std::uint8_t kItemAsksMore = 0x01;   // drawn with "..." after the text
inline constexpr std::uint8_t kItemChecked = 0x02;    // a check mark before the text
inline constexpr std::uint8_t kItemSeparator = 0x08;  // set on separators; not read here

using MenuHandler = void (*)(int menu, int item);

struct MenuItem {
    std::string_view text;       // "-" makes a separator line
    std::int16_t hotIndex = -1;  // index of the item's letter in text; -1 for separators
    std::string_view keyLabel;   // shown at the right ("F3", "Ctrl-F3"); empty when none
    std::int16_t keyCode = -1;   // the hot key; -1 none
    std::uint8_t flags = 0;
    MenuHandler handler = nullptr;
    bool isEnabled = true;  // disabled items cannot be chosen and show no hot letter
};

struct Menu {
    std::string_view title;  // its first character is the menu's letter
    std::span<MenuItem> items{};
    std::uint8_t barColumn = 0;  // menus are in increasing column order
};

struct MenuBar {
    std::span<Menu> menus{};
    bool autoRun = false;  // choosing an item runs its handler at once
    std::uint8_t hotColour = 0;
    std::uint8_t normalColour = 7;
    std::uint8_t background = 0;
    Window* window = nullptr;
};

// Called with a title and an item text while an item is highlighted or runs,
// with a title and an empty text when a pull-down opens, and with nothing
// (both empty optionals) when that ends.
using MenuHook = void (*)(std::optional<std::string_view> title,
                          std::optional<std::string_view> item);

struct MenuSelectionState {
    MenuBar* bar = nullptr;  // of the item most recently run or chosen
    int menu = -1;
    int item = -1;
    MenuHook hook = nullptr;
};
extern MenuSelectionState menuSelection;
void resetMenuSelection();

inline constexpr int kMenuBarColumns = 80;

// 1, or 0 when the window cannot be made.
int createMenuBar(MenuBar& bar, int row);
// item + 256 × menu when an item was chosen, else -1. Key: a letter naming a
// menu, or -1 for the menu under the mouse after a left press.
int runMenuBar(MenuBar& bar, int key);
// 1 when an enabled item with a handler has that key code and was run.
int menuHotKey(MenuBar& bar, int key);
void runMenuItem(MenuBar& bar, int menu, int item);
int setMenuCheck(MenuBar& bar, int menu, int item, bool on);
std::string currentMenuItemText();
void setMenuHook(MenuHook hook);

// The menu whose title covers a bar column (left of the first: the first).
int menuUnderColumn(const MenuBar& bar, int column);
// The item Up or Down highlights from current (-1: none highlighted); current
// when no item is usable.
int nextUsableItem(std::span<const MenuItem> items, int current, bool isDown);

}  // namespace tram::screen
