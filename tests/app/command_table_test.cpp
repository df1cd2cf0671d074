/*
 * Checks the menus built from the command table: their texts and order, hot letters and shortcuts,
 * and the enabled and checked states. Set-up builds the items once. A test then changes one piece
 * of shared state, such as the selection, the clock source or the transport query, and the helpers
 * call updateEnables before they look at an item. No command is run here, only its availability is
 * judged.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "app/options.h"
#include "screen/menu.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "support/headless_screen.h"

namespace tram::app {
namespace {

class CommandTable : public test::ScreenTest {
  protected:
    // The interface is present by default, so a test that finds Play or Record disabled has found
    // another reason for it, unless it clears this flag itself.
    void SetUp() override {
        ScreenTest::SetUp();
        startup.isMpuPresent = true;
        buildMenus();
    }
    // The menu item with this text in this menu (the first, for repeated texts).
    static const screen::MenuItem& item(int menu, std::string_view text) {
        for (const auto& i : commandTableState.items[static_cast<std::size_t>(menu)])
            if (i.text == text) return i;
        // ADD_FAILURE marks the test as failed but does not stop it, so a valid reference must
        // still be returned; the static item outlives the call.
        ADD_FAILURE() << "no item " << text;
        static screen::MenuItem none;
        return none;
    }
    // Refreshes on each call, so a change made just before is seen without building the menus
    // again.
    static bool enabled(int menu, std::string_view text) {
        updateEnables();
        return item(menu, text).isEnabled;
    }
    static bool checked(int menu, std::string_view text) {
        updateEnables();
        return (item(menu, text).flags & screen::kItemChecked) != 0;
    }
};

// Compares only the text at each title's own column; what lies between the titles is not looked
// at.
TEST_F(CommandTable, BarShowsTheTitlesAtTheirColumns) {
    ASSERT_TRUE(createCommandMenuBar());
    screen::redrawScreen();
    const std::string row = test::screenRowText(0);
    const std::pair<const char*, int> titles[] = {
        {"File", 2},  {"Realtime", 8}, {"Mark", 18}, {"Goto", 24},
        {"Edit", 30}, {"Track", 36},   {"View", 43}, {"Settings", 49},
    };
    for (const auto& [title, column] : titles)
        EXPECT_EQ(row.substr(static_cast<std::size_t>(column), std::strlen(title)), title) << title;
}

TEST_F(CommandTable, HotLettersStandInTheirTextsAndDifferWithinAMenu) {
    for (int m = 0; m < kMenuCount; ++m) {
        // A fresh set for each menu: letters may repeat between menus, but not within one.
        std::set<char> seen;
        for (const auto& i : commandTableState.items[static_cast<std::size_t>(m)]) {
            if (i.text == "-") {
                EXPECT_EQ(i.hotIndex, -1);
                continue;
            }
            ASSERT_GE(i.hotIndex, 0) << i.text;
            // Upper case, so that s and S count as the same letter. The cast is needed because
            // toupper is undefined for negative char values.
            const char hot = static_cast<char>(std::toupper(
                static_cast<unsigned char>(i.text[static_cast<std::size_t>(i.hotIndex)])));
            EXPECT_TRUE(seen.insert(hot).second) << "menu " << m << " repeats " << hot;
        }
    }
}

// The key codes behind the labels, as the keyboard numbers them.
TEST_F(CommandTable, KeyLabelsCarryTheirKeyCodes) {
    // Plain keys have their ASCII code: 1 is 49, and Ctrl-W is 23 as the 23rd letter. The others
    // are 256 plus the PC scan code, so F3 with scan code 61 gives 317.
    const std::pair<std::string_view, int> kCodes[] = {
        {"F3", 317},        {"Ctrl-F3", 352},   {"Alt-F3", 362},   {"Sh-F3", 342},
        {"F4", 318},        {"Ctrl-F4", 353},   {"Alt-F4", 363},   {"Sh-F4", 343},
        {"1", 49},          {"2", 50},          {"3", 51},         {"Alt-F9", 368},
        {"Alt-F10", 369},   {"F9", 323},        {"F10", 324},      {"Ctrl-F9", 358},
        {"Ctrl-F10", 359},  {"Sh-F5", 344},     {"F5", 319},       {"F7", 321},
        {"F8", 322},        {"Ctrl-Home", 375}, {"Ctrl-End", 373}, {"Ctrl-PgUp", 388},
        {"Ctrl-PgDn", 374}, {"Alt-F5", 364},    {"Alt-F1", 360},   {"F2", 316},
        {"Ctrl-F2", 351},   {"Sh-F2", 341},     {"Alt-F2", 361},   {"F6", 320},
        {"Ctrl-F6", 355},   {"Sh-F6", 345},     {"Alt-F6", 365},   {"Ctrl-F5", 354},
        {"Ctrl-W", 23},
    };
    std::set<int> used;
    int labelled = 0;
    for (const Command& c : commandTable()) {
        // -1 marks a command without a shortcut, which must then show no label either.
        if (c.keyCode == -1) {
            EXPECT_TRUE(c.keyLabel.empty()) << c.text;
            continue;
        }
        ++labelled;
        EXPECT_TRUE(used.insert(c.keyCode).second) << "two rows use key " << c.keyCode;
        bool found = false;
        for (const auto& [label, code] : kCodes)
            if (label == c.keyLabel) {
                found = true;
                EXPECT_EQ(c.keyCode, code) << c.text;
            }
        EXPECT_TRUE(found) << c.text << " has label " << c.keyLabel;
    }
    // The codes are distinct and each was found in the list, so equal counts mean that no listed
    // shortcut is missing from the table.
    EXPECT_EQ(labelled, static_cast<int>(std::size(kCodes)));
}

// The separators are compared as well, so a moved dividing line fails the test just as a moved
// command does.
TEST_F(CommandTable, MenusHoldTheirItemsInOrder) {
    const std::pair<int, std::vector<std::string_view>> kMenus[] = {
        {kFileMenu,
         {"New", "Load", "Save", "Save As", "Merge", "Extract", "Import MIDI", "Export MIDI", "-",
          "Drive", "Rename", "Erase", "Shell", "Quit"}},
        {kGotoMenu,
         {"Time", "From", "Thru", "-", "Beginning", "End", "Previous measure", "Next measure", "-",
          "Search", "Search Again"}},
        {kTrackMenu,
         {"Name", "Name2", "Active", "Archive", "Loop", "Pitch transpose", "Velocity transpose",
          "Port", "Force MIDI channel", "-", "Clone", "Kill", "Wipe", "-", "Sort"}},
    };
    for (const auto& [menu, texts] : kMenus) {
        std::vector<std::string_view> got;
        for (const auto& i : commandTableState.items[static_cast<std::size_t>(menu)])
            got.push_back(i.text);
        EXPECT_EQ(got, texts) << "menu " << menu;
    }
    // For these two menus only the number of items is checked, separators included.
    EXPECT_EQ(commandTableState.items[kSettingsMenu].size(), 16u);
    EXPECT_EQ(commandTableState.items[kEditMenu].size(), 15u);
}

TEST_F(CommandTable, WithoutTheInterfaceRecordPlayAndTempoOffsetsAreOff) {
    startup.isMpuPresent = false;
    for (std::string_view text :
         {"Record", "Rewind & record", "Step record", "Play", "Rewind & play", "Auto-shuttle",
          "Chase mode", "Tempo offset 1", "Tempo offset 2", "Tempo offset 3"})
        EXPECT_FALSE(enabled(kRealtimeMenu, text)) << text;
    // Shows that the items are switched off one by one and not the menu as a whole.
    EXPECT_TRUE(enabled(kRealtimeMenu, "Punch-in values"));
    startup.isMpuPresent = true;
    EXPECT_TRUE(enabled(kRealtimeMenu, "Play"));
}

// Commands that need a single target track go off with two selected, while Kill accepts several.
TEST_F(CommandTable, TwoSelectedTracksTurnOffTheOneTrackCommands) {
    store::setSelected(1, true);
    store::setSelected(4, true);
    EXPECT_FALSE(enabled(kRealtimeMenu, "Record"));
    EXPECT_FALSE(enabled(kRealtimeMenu, "Step record"));
    EXPECT_FALSE(enabled(kEditMenu, "Paste to One track"));
    EXPECT_FALSE(enabled(kTrackMenu, "Clone"));
    EXPECT_TRUE(enabled(kTrackMenu, "Kill"));
    store::selectNone();
    store::setSelected(store::currentTrack(), true);
    EXPECT_TRUE(enabled(kTrackMenu, "Clone"));
}

// Fits either place in the transport query, so it can report playing or recording.
bool alwaysTrue() {
    return true;
}

TEST_F(CommandTable, WhilePlayingTheFileCommandsThatWriteStayOn) {
    setTransportQuery({alwaysTrue, nullptr});
    for (std::string_view text : {"Save", "Save As", "Extract", "Drive", "Rename", "Erase"})
        EXPECT_TRUE(enabled(kFileMenu, text)) << text;
    for (std::string_view text : {"New", "Load", "Merge", "Shell", "Quit"})
        EXPECT_FALSE(enabled(kFileMenu, text)) << text;
    EXPECT_FALSE(enabled(kGotoMenu, "Time"));
    EXPECT_FALSE(enabled(kEditMenu, "Cut"));
    EXPECT_FALSE(enabled(kRealtimeMenu, "Record"));
    EXPECT_TRUE(enabled(kRealtimeMenu, "Play"));
    EXPECT_TRUE(enabled(kMarkMenu, "From = Now"));
    // The query is replaced as a whole, so playing is no longer reported.
    setTransportQuery({nullptr, alwaysTrue});  // recording
    EXPECT_FALSE(enabled(kRealtimeMenu, "Play"));
    // The lookup by key ignores the enabled state: Play is off here, yet 318 still finds its row.
    EXPECT_FALSE(commandForKey(318) == nullptr);
}

// Two selected tracks would normally disable Record. During a take the same item has to stay on,
// since it is also what stops the take.
TEST_F(CommandTable, WhileRecordingATakeCanAlwaysBeStopped) {
    store::setSelected(1, true);
    store::setSelected(4, true);  // no one track for a new take
    setTransportQuery({nullptr, alwaysTrue});
    EXPECT_TRUE(enabled(kRealtimeMenu, "Record"));
    EXPECT_TRUE(enabled(kRealtimeMenu, "Rewind & record"));
    EXPECT_FALSE(enabled(kRealtimeMenu, "Step record"));
    // An empty query reports neither state, so the rule about the selection applies again.
    setTransportQuery({});
    EXPECT_FALSE(enabled(kRealtimeMenu, "Record"));
}

// A clock source of 1 takes the tempo from outside, which leaves the song's own tempo and its
// offsets without effect.
TEST_F(CommandTable, ExternalClockTurnsOffTheTempoCommands) {
    store::songSettings.clockSource = 1;
    EXPECT_FALSE(enabled(kSettingsMenu, "Tempo"));
    EXPECT_FALSE(enabled(kRealtimeMenu, "Tempo offset 2"));
    store::songSettings.clockSource = 0;
    EXPECT_TRUE(enabled(kSettingsMenu, "Tempo"));
}

TEST_F(CommandTable, CheckMarksFollowTheirSettings) {
    // The index counts from 0 and the labels from 1, so 2 ticks "Tempo offset 3".
    store::trackTable.tempoOffsetIndex = 2;
    EXPECT_FALSE(checked(kRealtimeMenu, "Tempo offset 1"));
    EXPECT_TRUE(checked(kRealtimeMenu, "Tempo offset 3"));
    EXPECT_FALSE(checked(kRealtimeMenu, "Punch-in values"));
    store::songSettings.punchEnabled = 1;
    EXPECT_TRUE(checked(kRealtimeMenu, "Punch-in values"));
    EXPECT_FALSE(checked(kRealtimeMenu, "Auto-shuttle"));
    // One of the shuttle flags is enough for the check mark.
    store::trackTable.shuttleFlags = store::kShuttleStop;
    EXPECT_TRUE(checked(kRealtimeMenu, "Auto-shuttle"));
    EXPECT_TRUE(checked(kViewMenu, "Tracks"));
    EXPECT_FALSE(checked(kViewMenu, "Events"));
}

TEST_F(CommandTable, UndoItemNamesWhatCanBeUndone) {
    EXPECT_FALSE(enabled(kEditMenu, "Undo"));
    store::undoStore.label = "Quantize";
    store::undoStore.phase = store::UndoPhase::Saved;
    updateEnables();
    // Taken by its place, the first in the menu, because a lookup by the text "Undo" would fail
    // once the label is part of it.
    EXPECT_EQ(commandTableState.items[kEditMenu][0].text, "Undo 'Quantize'");
    EXPECT_TRUE(commandTableState.items[kEditMenu][0].isEnabled);
    store::undoStore.phase = store::UndoPhase::Undone;  // the redo is offered as plain Undo
    updateEnables();
    EXPECT_EQ(commandTableState.items[kEditMenu][0].text, "Undo");
    setUndoText("");
    EXPECT_EQ(commandTableState.undoText, "Undo");
}

TEST_F(CommandTable, ShortcutsFindTheFirstRowInMenuOrder) {
    const Command* play = commandForKey(318);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text, "Play");
    // -1 is also what commands without a shortcut hold in the table, so the lookup must refuse it
    // and not return the first such row.
    EXPECT_EQ(commandForKey(-1), nullptr);
    EXPECT_EQ(commandForKey('x'), nullptr);
}

}  // namespace
}  // namespace tram::app
