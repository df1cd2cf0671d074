// The command table: every command of the eight menus, one row each, with its
// menu text, hot letter, key and label, "..." flag, enabling rule and check
// mark. The menu bar, the key shortcuts and the greying-out are all built from
// this one table. Rows of a command whose part of the program is not built yet
// run the one shared "not yet available" action.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/menu.h"

namespace tram::app {

// Enabling rules: a row is enabled when every bit it names holds.
inline constexpr std::uint8_t kAlways = 0;
inline constexpr std::uint8_t kNotPlaying = 0x01;
inline constexpr std::uint8_t kNotRecording = 0x02;
inline constexpr std::uint8_t kIdle = kNotPlaying | kNotRecording;
inline constexpr std::uint8_t kNeedsMpu = 0x04;
inline constexpr std::uint8_t kOneTrack = 0x08;  // commandTrack is the current track
inline constexpr std::uint8_t kInternalClock = 0x10;
inline constexpr std::uint8_t kUndoAvailable = 0x20;
// As kOneTrack, but a running take can always be stopped.
inline constexpr std::uint8_t kOneTrackOrRecording = 0x40;

// What puts a check mark on a row.
enum class CheckRule : std::uint8_t { None, PunchIn, AutoShuttle, TempoOffset, CurrentView };

enum MenuIndex : int {
    kFileMenu,
    kRealtimeMenu,
    kMarkMenu,
    kGotoMenu,
    kEditMenu,
    kTrackMenu,
    kViewMenu,
    kSettingsMenu,
};
inline constexpr int kMenuCount = 8;

struct MenuTitle {
    std::string_view title;
    std::uint8_t barColumn;
};
inline constexpr std::array<MenuTitle, kMenuCount> kMenuTitles{{
    {"File", 2},
    {"Realtime", 8},
    {"Mark", 18},
    {"Goto", 24},
    {"Edit", 30},
    {"Track", 36},
    {"View", 43},
    {"Settings", 49},
}};

struct Command {
    int menu;
    std::string_view text;  // "-": a separator line
    char hotLetter;         // 0 on separators
    int keyCode;            // -1: reachable from the menu only
    std::string_view keyLabel;
    bool asksMore;  // shown with "..."
    std::uint8_t enable;
    CheckRule check;
    int checkArgument;  // the tempo offset (0-2) or the view (0-3) the check mark stands for
    void (*run)();      // nullptr on separators
};

std::span<const Command> commandTable();

// The shared action of every command not in the program yet.
void notYetAvailable();

struct CommandTableState {
    std::array<std::vector<screen::MenuItem>, kMenuCount> items{};
    std::array<std::vector<int>, kMenuCount> rows{};  // the table row behind each item
    std::array<screen::Menu, kMenuCount> menus{};
    screen::MenuBar bar{};
    std::string undoText = "Undo";  // the Edit menu's first item points at this
    bool isBuilt = false;
};

extern CommandTableState commandTableState;
void resetCommandTable();

// Builds the menus from the table (no window yet).
void buildMenus();
// buildMenus, then the bar window on screen row 0 in the pull-down colours.
// False when the window cannot be made.
bool createCommandMenuBar();
screen::MenuBar& menuBar();

// Recomputes every item's enabled flag and check mark, and the Undo text.
void updateEnables();
bool isRowEnabled(const Command& command);
// "Undo", or "Undo '%s'" with the name.
void setUndoText(std::string_view name);
// The item text a menu's help topic is made of: the Undo item's topic stays
// "Edit Undo" whatever its label shows.
std::string_view topicItemText(std::string_view title, std::string_view shown);

// The row with this key code, first in menu order; nullptr for none.
const Command* commandForKey(int keyCode);
// Runs the row's handler when its rule allows it now, else beeps. True when run.
bool runCommandIfEnabled(const Command& command);
// The handler every menu item has: runs its row through runCommandIfEnabled.
void runMenuCommand(int menu, int item);

// What the enabling rules read about the transport. Playback and recording
// install theirs; until then nothing is ever playing or recording.
struct TransportQuery {
    bool (*isPlaying)() = nullptr;
    bool (*isRecording)() = nullptr;
};
void setTransportQuery(const TransportQuery& query);
bool isPlaying();
bool isRecording();

}  // namespace tram::app
