/*
 * Holds the program's commands as one constant table and drives the pull-down menus and shortcut
 * lookup from it. buildMenus turns the rows into menu items and notes which row each item came
 * from; runMenuCommand uses that note to get from a chosen menu position back to its command.
 * updateEnables recomputes the enabled and checked states and the Undo wording from the song,
 * view, transport and startup state, and does nothing until the menus are built. A menu choice
 * goes through runCommandIfEnabled, which tests the row again just before its handler runs, so an
 * outdated menu display cannot start a command that is no longer allowed.
 */
#include "app/command_table.h"

#include <cstdio>

#include "app/edit_commands.h"
#include "app/file_commands.h"
#include "app/midi_file_commands.h"
#include "app/midi_ports_dialog.h"
#include "app/options.h"
#include "app/realtime_commands.h"
#include "app/realtime_dialogs.h"
#include "app/record_commands.h"
#include "app/record_dialogs.h"
#include "app/saving_changes.h"
#include "app/search_commands.h"
#include "app/shell_command.h"
#include "app/switch_box_dialog.h"
#include "app/time_settings_dialogs.h"
#include "app/transform_dialogs.h"
#include "app/undo_command.h"
#include "midi/playback.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "time/tempo_map.h"
#include "views/comments_notepad.h"
#include "views/mark_goto_commands.h"
#include "views/meter_map_window.h"
#include "views/region_memory_window.h"
#include "views/step_record_window.h"
#include "views/sysex_librarian_window.h"
#include "views/tempo_map_window.h"
#include "views/track_commands.h"
#include "views/view_framework.h"

namespace tram::app {

// Within each menu, items and rows run in parallel: the item at position i was made from the
// kCommands row whose index is at position i of rows. Code that adds, drops or reorders items must
// do the same to rows, or a choice would run a different command.
CommandTableState commandTableState;

namespace {

// Replaced as a whole by setTransportQuery. A member that is null counts as "no" in isPlaying and
// isRecording, so the enabling rules can be evaluated before a transport is connected.
TransportQuery transport;

// Drops the installed queries, so setTransportQuery has to be called again before isPlaying and
// isRecording can follow the transport.
void resetTransportQuery() {
    transport = {};
}
TRAM_REGISTER_RESET(200, resetTransportQuery);

// A handler takes no arguments, so each offset needs a function of its own. The menu counts
// offsets from 1 and the tempo code from 0, hence offset 1 selects index 0.
void selectTempoOffset1() {
    time::selectTempoOffset(0);
    screen::updateStatus(screen::kStatusTempo);
}
void selectTempoOffset2() {
    time::selectTempoOffset(1);
    screen::updateStatus(screen::kStatusTempo);
}
void selectTempoOffset3() {
    time::selectTempoOffset(2);
    screen::updateStatus(screen::kStatusTempo);
}
void showTrackView() {
    views::switchView(views::kTrackView);
}
void showEventView() {
    views::switchView(views::kEventView);
}
void showMeasureView() {
    views::switchView(views::kMeasureView);
}
void showNoteView() {
    views::switchView(views::kNoteView);
}

constexpr CheckRule kNoCheck = CheckRule::None;
constexpr bool kMore = true;
constexpr bool kDirect = false;
// Shared by all rows without a shortcut, so it identifies no row; commandForKey refuses to search
// for it.
constexpr int kNoKey = -1;

// The null handler at the end is what makes a row a separator: buildMenus, isRowEnabled and
// commandForKey all test for it. A real command must therefore have a handler, and the values here
// must stay in the member order of Command.
#define TRAM_SEPARATOR(menu) \
    { menu, "-", 0, kNoKey, "", kDirect, kAlways, kNoCheck, 0, nullptr }

// Legend: menu, text, hot letter, key code, key label, "..." flag, enabling
// rule, check rule and its argument, handler. Rows are in menu order and, in
// each menu, top to bottom; the shortcut search takes the first match.
// clang-format off
constexpr Command kCommands[] = {
    // File
    {kFileMenu, "New", 'N', kNoKey, "", kDirect, kIdle, kNoCheck, 0, newCommand},
    {kFileMenu, "Load", 'L', kNoKey, "", kMore, kIdle, kNoCheck, 0, loadCommand},
    {kFileMenu, "Save", 'S', kNoKey, "", kDirect, kAlways, kNoCheck, 0, saveCommand},
    {kFileMenu, "Save As", 'A', kNoKey, "", kMore, kAlways, kNoCheck, 0, saveAsCommand},
    {kFileMenu, "Merge", 'M', kNoKey, "", kMore, kIdle, kNoCheck, 0, mergeCommand},
    {kFileMenu, "Extract", 'x', kNoKey, "", kMore, kAlways, kNoCheck, 0, extractCommand},
    {kFileMenu, "Import MIDI", 'I', kNoKey, "", kMore, kIdle, kNoCheck, 0, importMidiCommand},
    {kFileMenu, "Export MIDI", 'p', kNoKey, "", kMore, kAlways, kNoCheck, 0, exportMidiCommand},
    TRAM_SEPARATOR(kFileMenu),
    {kFileMenu, "Drive", 'D', kNoKey, "", kMore, kAlways, kNoCheck, 0, directoryCommand},
    {kFileMenu, "Rename", 'R', kNoKey, "", kMore, kAlways, kNoCheck, 0, renameCommand},
    {kFileMenu, "Erase", 'E', kNoKey, "", kMore, kAlways, kNoCheck, 0, eraseCommand},
    {kFileMenu, "Shell", 'h', kNoKey, "", kDirect, kIdle, kNoCheck, 0, shellCommand},
    {kFileMenu, "Quit", 'Q', kNoKey, "", kDirect, kIdle, kNoCheck, 0, quitCommand},
    // Realtime
    {kRealtimeMenu, "Record", 'R', 317, "F3", kDirect, kNeedsMpu | kNotPlaying | kOneTrackOrRecording, kNoCheck, 0, recordCommand},
    {kRealtimeMenu, "Rewind & record", 'e', 352, "Ctrl-F3", kDirect, kNeedsMpu | kNotPlaying | kOneTrackOrRecording, kNoCheck, 0, rewindAndRecordCommand},
    {kRealtimeMenu, "Punch-in values", 'u', 362, "Alt-F3", kMore, kIdle, CheckRule::PunchIn, 0, punchInCommand},
    {kRealtimeMenu, "Step record", 't', 342, "Sh-F3", kMore, kNeedsMpu | kIdle | kOneTrack, kNoCheck, 0, views::stepRecordCommand},
    TRAM_SEPARATOR(kRealtimeMenu),
    {kRealtimeMenu, "Play", 'P', 318, "F4", kDirect, kNeedsMpu | kNotRecording, kNoCheck, 0, playCommand},
    {kRealtimeMenu, "Rewind & play", 'w', 353, "Ctrl-F4", kDirect, kNeedsMpu | kNotRecording, kNoCheck, 0, rewindAndPlayCommand},
    {kRealtimeMenu, "Auto-shuttle", 'A', 363, "Alt-F4", kMore, kNeedsMpu | kIdle, CheckRule::AutoShuttle, 0, autoShuttleCommand},
    {kRealtimeMenu, "Chase mode", 'C', 343, "Sh-F4", kMore, kNeedsMpu | kIdle, kNoCheck, 0, chaseModeCommand},
    TRAM_SEPARATOR(kRealtimeMenu),
    {kRealtimeMenu, "Tempo offset 1", '1', 49, "1", kDirect, kNeedsMpu | kInternalClock, CheckRule::TempoOffset, 0, selectTempoOffset1},
    {kRealtimeMenu, "Tempo offset 2", '2', 50, "2", kDirect, kNeedsMpu | kInternalClock, CheckRule::TempoOffset, 1, selectTempoOffset2},
    {kRealtimeMenu, "Tempo offset 3", '3', 51, "3", kDirect, kNeedsMpu | kInternalClock, CheckRule::TempoOffset, 2, selectTempoOffset3},
    // Mark: always enabled
    {kMarkMenu, "From value", 'F', 368, "Alt-F9", kMore, kAlways, kNoCheck, 0, views::fromValueCommand},
    {kMarkMenu, "Thru value", 'T', 369, "Alt-F10", kMore, kAlways, kNoCheck, 0, views::thruValueCommand},
    TRAM_SEPARATOR(kMarkMenu),
    {kMarkMenu, "From = Now", 'r', 323, "F9", kDirect, kAlways, kNoCheck, 0, views::fromNowCommand},
    {kMarkMenu, "Thru = Now", 'h', 324, "F10", kDirect, kAlways, kNoCheck, 0, views::thruNowCommand},
    TRAM_SEPARATOR(kMarkMenu),
    {kMarkMenu, "From = start", 's', 358, "Ctrl-F9", kDirect, kAlways, kNoCheck, 0, views::fromStartCommand},
    {kMarkMenu, "Thru = end", 'e', 359, "Ctrl-F10", kDirect, kAlways, kNoCheck, 0, views::thruEndCommand},
    TRAM_SEPARATOR(kMarkMenu),
    {kMarkMenu, "Region memory", 'm', 344, "Sh-F5", kMore, kAlways, kNoCheck, 0, views::regionMemoryWindow},
    // Goto: enabled when idle
    {kGotoMenu, "Time", 'T', 319, "F5", kMore, kIdle, kNoCheck, 0, views::gotoTimeCommand},
    {kGotoMenu, "From", 'F', 321, "F7", kDirect, kIdle, kNoCheck, 0, views::gotoFromCommand},
    {kGotoMenu, "Thru", 'u', 322, "F8", kDirect, kIdle, kNoCheck, 0, views::gotoThruCommand},
    TRAM_SEPARATOR(kGotoMenu),
    {kGotoMenu, "Beginning", 'B', 375, "Ctrl-Home", kDirect, kIdle, kNoCheck, 0, views::gotoBeginningCommand},
    {kGotoMenu, "End", 'E', 373, "Ctrl-End", kDirect, kIdle, kNoCheck, 0, views::gotoEndCommand},
    {kGotoMenu, "Previous measure", 'P', 388, "Ctrl-PgUp", kDirect, kIdle, kNoCheck, 0, views::previousMeasureCommand},
    {kGotoMenu, "Next measure", 'N', 374, "Ctrl-PgDn", kDirect, kIdle, kNoCheck, 0, views::nextMeasureCommand},
    TRAM_SEPARATOR(kGotoMenu),
    {kGotoMenu, "Search", 'S', kNoKey, "", kMore, kIdle, kNoCheck, 0, searchCommand},
    {kGotoMenu, "Search Again", 'A', 364, "Alt-F5", kMore, kIdle, kNoCheck, 0, searchAgainCommand},
    // Edit
    {kEditMenu, "Undo", 'U', 360, "Alt-F1", kDirect, kIdle | kUndoAvailable, kNoCheck, 0, undoCommand},
    TRAM_SEPARATOR(kEditMenu),
    {kEditMenu, "Copy", 'y', 316, "F2", kMore, kIdle, kNoCheck, 0, copyCommand},
    {kEditMenu, "Cut", 'C', 351, "Ctrl-F2", kMore, kIdle, kNoCheck, 0, cutCommand},
    {kEditMenu, "Paste", 'P', 341, "Sh-F2", kMore, kIdle, kNoCheck, 0, pasteCommand},
    {kEditMenu, "Paste to One track", 'O', 361, "Alt-F2", kMore, kIdle | kOneTrack, kNoCheck, 0, pasteToOneTrackCommand},
    TRAM_SEPARATOR(kEditMenu),
    {kEditMenu, "Quantize", 'Q', kNoKey, "", kMore, kIdle, kNoCheck, 0, quantizeCommand},
    {kEditMenu, "Interpolate", 'I', kNoKey, "", kMore, kIdle, kNoCheck, 0, interpolateCommand},
    {kEditMenu, "Length", 'L', kNoKey, "", kMore, kIdle, kNoCheck, 0, lengthCommand},
    {kEditMenu, "Slide", 'S', kNoKey, "", kMore, kIdle, kNoCheck, 0, slideCommand},
    {kEditMenu, "Retrograde", 'R', kNoKey, "", kMore, kIdle, kNoCheck, 0, retrogradeCommand},
    {kEditMenu, "Pitch transpose", 't', kNoKey, "", kMore, kIdle, kNoCheck, 0, pitchTransposeCommand},
    {kEditMenu, "Velocity scale", 'V', kNoKey, "", kMore, kIdle, kNoCheck, 0, velocityScaleCommand},
    {kEditMenu, "Controller fill", 'n', kNoKey, "", kMore, kIdle, kNoCheck, 0, controllerFillCommand},
    // Track
    {kTrackMenu, "Name", 'N', kNoKey, "", kMore, kAlways, kNoCheck, 0, views::trackNameCommand},
    {kTrackMenu, "Name2", '2', kNoKey, "", kMore, kAlways, kNoCheck, 0, views::trackName2Command},
    {kTrackMenu, "Active", 'A', kNoKey, "", kDirect, kAlways, kNoCheck, 0, views::trackActiveCommand},
    {kTrackMenu, "Archive", 'i', kNoKey, "", kDirect, kIdle, kNoCheck, 0, views::trackArchiveCommand},
    {kTrackMenu, "Loop", 'L', kNoKey, "", kDirect, kAlways, kNoCheck, 0, views::trackLoopCommand},
    {kTrackMenu, "Pitch transpose", 'P', kNoKey, "", kMore, kAlways, kNoCheck, 0, views::trackPitchTransposeCommand},
    {kTrackMenu, "Velocity transpose", 'V', kNoKey, "", kMore, kAlways, kNoCheck, 0, views::trackVelocityTransposeCommand},
    {kTrackMenu, "Port", 'r', kNoKey, "", kMore, kIdle, kNoCheck, 0, views::trackPortCommand},
    {kTrackMenu, "Force MIDI channel", 'F', kNoKey, "", kMore, kAlways, kNoCheck, 0, views::trackForceChannelCommand},
    TRAM_SEPARATOR(kTrackMenu),
    {kTrackMenu, "Clone", 'C', kNoKey, "", kMore, kIdle | kOneTrack, kNoCheck, 0, views::trackCloneCommand},
    {kTrackMenu, "Kill", 'K', kNoKey, "", kMore, kIdle, kNoCheck, 0, views::trackKillCommand},
    {kTrackMenu, "Wipe", 'W', kNoKey, "", kMore, kIdle, kNoCheck, 0, views::trackWipeCommand},
    TRAM_SEPARATOR(kTrackMenu),
    {kTrackMenu, "Sort", 'S', kNoKey, "", kMore, kIdle, kNoCheck, 0, views::trackSortCommand},
    // View
    {kViewMenu, "Tracks", 'T', 320, "F6", kDirect, kAlways, CheckRule::CurrentView, 0, showTrackView},
    {kViewMenu, "Events", 'E', 355, "Ctrl-F6", kDirect, kAlways, CheckRule::CurrentView, 1, showEventView},
    {kViewMenu, "Measures", 'M', 345, "Sh-F6", kDirect, kAlways, CheckRule::CurrentView, 2, showMeasureView},
    {kViewMenu, "Notes", 'N', 365, "Alt-F6", kDirect, kAlways, CheckRule::CurrentView, 3, showNoteView},
    TRAM_SEPARATOR(kViewMenu),
    {kViewMenu, "Comments", 'C', kNoKey, "", kMore, kAlways, kNoCheck, 0, views::commentsNotepad},
    {kViewMenu, "System Exclusive", 'x', kNoKey, "", kMore, kIdle, kNoCheck, 0, views::sysexLibrarianWindow},
    {kViewMenu, "Tempo Map", 'p', kNoKey, "", kMore, kIdle, kNoCheck, 0, views::tempoMapWindow},
    {kViewMenu, "Meter Map", 'r', kNoKey, "", kMore, kIdle, kNoCheck, 0, views::meterMapWindow},
    // Settings
    {kSettingsMenu, "Tempo", 'T', 354, "Ctrl-F5", kMore, kInternalClock, kNoCheck, 0, tempoSettingsCommand},
    {kSettingsMenu, "Clock", 'C', kNoKey, "", kMore, kIdle, kNoCheck, 0, clockCommand},
    {kSettingsMenu, "Metronome", 'M', kNoKey, "", kMore, kIdle, kNoCheck, 0, metronomeCommand},
    TRAM_SEPARATOR(kSettingsMenu),
    {kSettingsMenu, "MIDI In", 'I', kNoKey, "", kMore, kIdle, kNoCheck, 0, midiInCommand},
    {kSettingsMenu, "MIDI Out", 'O', kNoKey, "", kMore, kIdle, kNoCheck, 0, midiOutCommand},
    {kSettingsMenu, "MIDI Ports", 'P', kNoKey, "", kMore, kIdle, kNoCheck, 0, midiPortsCommand},
    {kSettingsMenu, "Record filter", 'R', kNoKey, "", kMore, kIdle, kNoCheck, 0, recordFilterCommand},
    {kSettingsMenu, "Channel table", 'h', kNoKey, "", kMore, kIdle, kNoCheck, 0, channelTableCommand},
    TRAM_SEPARATOR(kSettingsMenu),
    {kSettingsMenu, "Key signature", 'K', kNoKey, "", kMore, kIdle, kNoCheck, 0, keySignatureCommand},
    {kSettingsMenu, "Meter", 'e', kNoKey, "", kMore, kIdle, kNoCheck, 0, meterSettingsCommand},
    {kSettingsMenu, "Time format", 'f', kNoKey, "", kMore, kAlways, kNoCheck, 0, timeFormatCommand},
    TRAM_SEPARATOR(kSettingsMenu),
    {kSettingsMenu, "Auto-Save", 'A', kNoKey, "", kMore, kAlways, kNoCheck, 0, autoSaveIntervalCommand},
    {kSettingsMenu, "Switch box", 'w', 23, "Ctrl-W", kMore, kIdle, kNoCheck, 0, switchBoxCommand},
};
// clang-format on
#undef TRAM_SEPARATOR

// Found at compile time by menu and text, so rows can be added above it without touching a number.
// With the present rows it is 48: File takes 14, Realtime 13, Mark 10 and Goto 11, separators
// included.
constexpr int kUndoRow = [] {
    for (int i = 0; i < static_cast<int>(std::size(kCommands)); ++i)
        if (kCommands[i].menu == kEditMenu && kCommands[i].text == "Undo") return i;
    return -1;
}();
// Renaming or removing the Undo row stops the build here; otherwise an index of -1 would reach
// kCommands in topicItemText.
static_assert(kUndoRow >= 0, "the Edit menu starts with Undo");

// Position of the letter to highlight, or -1 for none. The search respects case and takes the
// first match, so the table's letter must be written as it appears in the text: 'x' in "Extract"
// gives 1, 'e' in "Thru = end" gives 7.
std::int16_t hotIndexOf(const Command& c) {
    if (c.hotLetter == 0) return -1;
    const std::size_t at = c.text.find(c.hotLetter);
    return at == std::string_view::npos ? std::int16_t{-1} : static_cast<std::int16_t>(at);
}

// Reads the live settings on each call and stores nothing, so a changed setting appears in the
// menu at the next updateEnables.
bool isChecked(const Command& c) {
    switch (c.check) {
        case CheckRule::None:
            return false;
        case CheckRule::PunchIn:
            return store::songSettings.punchEnabled != 0;
        case CheckRule::AutoShuttle:
            // One check mark stands for three flags: any one of them being set is enough.
            return (store::trackTable.shuttleFlags &
                    (store::kShuttleRewind | store::kShuttleStop | store::kShuttleRestart)) != 0;
        case CheckRule::TempoOffset:
            // The argument is the offset's index from 0, the same number its handler passes to
            // selectTempoOffset, so the two must be changed together.
            return store::trackTable.tempoOffsetIndex == c.checkArgument;
        case CheckRule::CurrentView:
            // The View rows carry 0 to 3 as plain numbers, which have to agree with the view
            // numbers that activeView holds.
            return views::viewFramework.activeView == c.checkArgument;
    }
    // Reached only by a check value that has no case above; such a row simply shows no mark.
    return false;
}

}  // namespace

// Also clears isBuilt, so updateEnables does nothing until menuBar or createCommandMenuBar builds
// the menus again.
void resetCommandTable() {
    commandTableState = {};
}
TRAM_REGISTER_RESET(100, resetCommandTable);

std::span<const Command> commandTable() {
    return kCommands;
}

// Every command whose part of the program is not built yet runs this, so
// taking a command out of this state is changing its row's handler.
void notYetAvailable() {
    screen::notImplemented();
}

void buildMenus() {
    CommandTableState& s = commandTableState;
    // Emptied first because the function can run more than once, for instance from menuBar and
    // later from createCommandMenuBar; otherwise each item would appear twice.
    for (auto& items : s.items) items.clear();
    for (auto& rows : s.rows) rows.clear();
    for (int row = 0; row < static_cast<int>(std::size(kCommands)); ++row) {
        const Command& c = kCommands[row];
        screen::MenuItem item;
        item.text = c.text;
        // Taken from the table's text. For Undo it stays right when updateEnables changes the
        // wording, since the new text still begins with "Undo".
        item.hotIndex = hotIndexOf(c);
        item.keyLabel = c.keyLabel;
        // The codes in the table run from -1 to 388, so narrowing to 16 bits loses nothing.
        item.keyCode = static_cast<std::int16_t>(c.keyCode);
        item.flags = c.run == nullptr ? screen::kItemSeparator
                                      : (c.asksMore ? screen::kItemAsksMore : std::uint8_t{0});
        // Items get the common runMenuCommand instead of the row's own handler, so that a choice
        // passes the enabling test before the command runs.
        item.handler = c.run == nullptr ? nullptr : runMenuCommand;
        const auto menu = static_cast<std::size_t>(c.menu);
        s.items[menu].push_back(item);
        // Pushed for separators too; skipping them would shift the positions of the items below.
        s.rows[menu].push_back(row);
    }
    for (int m = 0; m < kMenuCount; ++m) {
        const auto i = static_cast<std::size_t>(m);
        // Done after the loop above, when the item lists are complete and no later push can change
        // them.
        s.menus[i] = {kMenuTitles[i].title, s.items[i], kMenuTitles[i].barColumn};
    }
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::PullDownMenus);
    s.bar.menus = s.menus;
    s.bar.autoRun = true;
    s.bar.hotColour = colours.highlighted;
    s.bar.normalColour = colours.normal;
    s.bar.background = colours.background;
    // Must come before updateEnables, which returns at once while this is false and would leave
    // the new items without their states and the Undo text.
    s.isBuilt = true;
    updateEnables();
}

bool createCommandMenuBar() {
    buildMenus();
    return screen::createMenuBar(commandTableState.bar, 0) != 0;
}

// Builds the items on first use, so callers need no set-up call. It does not call
// screen::createMenuBar, and dispatchMouse accordingly checks the bar's window for null.
screen::MenuBar& menuBar() {
    if (!commandTableState.isBuilt) buildMenus();
    return commandTableState.bar;
}

bool isPlaying() {
    return transport.isPlaying != nullptr && transport.isPlaying();
}
bool isRecording() {
    return transport.isRecording != nullptr && transport.isRecording();
}
void setTransportQuery(const TransportQuery& query) {
    transport = query;
}

// The bits of c.enable add up: each one set is a condition that must hold, and the first that
// fails disables the row. The answer comes from live state, not from the flags stored in the menu
// items.
bool isRowEnabled(const Command& c) {
    // Keeps separators from being chosen, and lets runCommandIfEnabled call c.run without a null
    // test of its own.
    if (c.run == nullptr) return false;
    if ((c.enable & kNotPlaying) != 0 && isPlaying()) return false;
    if ((c.enable & kNotRecording) != 0 && isRecording()) return false;
    if ((c.enable & kNeedsMpu) != 0 && !startup.isMpuPresent) return false;
    if ((c.enable & kOneTrack) != 0 && store::commandTrack() < 0) return false;
    // A negative commandTrack means no single track to work on. That disables Record while
    // stopped, but the test is waived while recording, so the row is not lost if the track choice
    // changes meanwhile.
    if ((c.enable & kOneTrackOrRecording) != 0 && !isRecording() && store::commandTrack() < 0)
        return false;
    // A work file's clock source outside 0-2 acts as the internal clock.
    if ((c.enable & kInternalClock) != 0 && midi::clockSourceSetting() != 0) return false;
    if ((c.enable & kUndoAvailable) != 0 && !store::isUndoAvailable()) return false;
    return true;
}

// An empty name gives the plain "Undo"; a name such as Cut gives "Undo 'Cut'".
void setUndoText(std::string_view name) {
    std::string& text = commandTableState.undoText;
    text = name.empty() ? std::string("Undo") : "Undo '" + std::string(name) + "'";
}

// menuHelpHook builds a help topic from the title and item text, but the Undo item's wording
// varies with the last edit. This turns "Undo 'Cut'" back into the table's "Undo", so the topic
// name stays constant. Other text is returned as the caller's own view, so it is valid only as
// long as what was passed in.
std::string_view topicItemText(std::string_view title, std::string_view shown) {
    const bool isUndo =
        title == kMenuTitles[kEditMenu].title && shown == commandTableState.undoText;
    return isUndo ? kCommands[kUndoRow].text : shown;
}

// dispatchEvent calls this before acting on an event, and runCommandIfEnabled before its test, so
// the menus follow changes made by the previous command.
void updateEnables() {
    CommandTableState& s = commandTableState;
    if (!s.isBuilt) return;
    // Has to precede the loop, which copies this text into the Undo item.
    setUndoText(store::undoShownLabel());
    for (int m = 0; m < kMenuCount; ++m) {
        const auto menu = static_cast<std::size_t>(m);
        for (std::size_t i = 0; i < s.items[menu].size(); ++i) {
            const int row = s.rows[menu][i];
            const Command& c = kCommands[row];
            screen::MenuItem& item = s.items[menu][i];
            item.isEnabled = isRowEnabled(c);
            if (row == kUndoRow) item.text = s.undoText;
            // The position counts separators, as the items list does.
            screen::setMenuCheck(s.bar, m, static_cast<int>(i), isChecked(c));
        }
    }
}

// Returns the first row with this key, so a duplicate further down the table would never be
// reached. Being enabled is not considered here; runCommandIfEnabled decides that.
const Command* commandForKey(int keyCode) {
    // Without this test, -1 would match the first row that has no shortcut, which is New in the
    // File menu.
    if (keyCode == -1) return nullptr;
    for (const Command& c : kCommands)
        if (c.run != nullptr && c.keyCode == keyCode) return &c;
    return nullptr;
}

// The result tells whether the handler was started, not whether the command succeeded or was
// cancelled in its dialog.
bool runCommandIfEnabled(const Command& c) {
    updateEnables();
    if (!isRowEnabled(c)) {
        screen::beep();
        return false;
    }
    c.run();
    return true;
}

// Maps a menu position to its row and runs it. In the Edit menu, item 0 is Undo, 1 the separator
// and 2 Copy, so item 2 leads to row 50. Positions out of range are ignored without a beep.
void runMenuCommand(int menu, int item) {
    const CommandTableState& s = commandTableState;
    if (menu < 0 || menu >= kMenuCount) return;
    const auto& rows = s.rows[static_cast<std::size_t>(menu)];
    // The test for negative values comes before the cast below, which would turn -1 into a huge
    // index.
    if (item < 0 || item >= static_cast<int>(rows.size())) return;
    runCommandIfEnabled(kCommands[rows[static_cast<std::size_t>(item)]]);
}

}  // namespace tram::app
