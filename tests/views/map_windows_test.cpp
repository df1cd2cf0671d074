/*
 * Runs the meter map, tempo map and region memory windows and checks the maps, the markers, the
 * changed flag and the screen. A window call uses up the scripted keys until one closes it, so the
 * keys have to be queued first. The idle hook copies the screen at the first wait; tests that look
 * at it script an idle round before their keys. Several tests open a window twice, and the second
 * run starts from the maps, markers and Now that the first one left.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/song_files.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/term_session.h"
#include "screen/events.h"
#include "screen/message.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/region_memory.h"
#include "time/tempo_map.h"
#include "time/time_format.h"
#include "views/meter_map_window.h"
#include "views/position_window.h"
#include "views/region_memory_window.h"
#include "views/tempo_map_window.h"
#include "views/view_framework.h"

namespace tram::views {
namespace {

namespace keys = platform::key_codes;

std::vector<std::string>& shownRows() {
    static std::vector<std::string> rows;
    return rows;
}
// The screen the first time the window waits for a key.
void takeRows() {
    // Rows already taken are kept, so a second window in the same test does not overwrite the
    // picture of the first.
    if (!shownRows().empty()) return;
    for (int r = 0; r < 25; ++r) shownRows().push_back(test::screenRowText(r));
}

class MapWindows : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The rows are static and outlast a test; left uncleared, takeRows would keep the previous
        // test's screen.
        shownRows().clear();
        screen::setIdleHook(takeRows);
        // Time fields read the song's musical time, as the program wires them.
        screen::setTimeFieldHooks({[](std::uint32_t t) { return time::formatTime(t); },
                                   [](std::string_view text) {
                                       // The screen code has its own time type, so the parts are
                                       // copied across field by field. In 4/4 the text "3" becomes
                                       // measure 3, and the next hook turns that into tick 2 * 480
                                       // = 960.
                                       const time::MbtTime m = time::parseTime(text);
                                       return screen::TypedTime{m.measure, m.beat, m.tick};
                                   },
                                   [](screen::TypedTime t) {
                                       return time::mbtToTick({t.measure, t.beat, t.tick});
                                   },
                                   nullptr, [] { return time::markers.from; },
                                   [] { return time::markers.thru; }});
    }
};

// The refused delete has to leave the map and the changed flag as they were.
TEST_F(MapWindows, MeterMapShowsItsEntriesAndRefusesToDeleteTheLast) {
    platform::scriptIdle(1);
    platform::scriptKeys("d");
    platform::scriptKeys("x");
    meterMapWindow();
    EXPECT_TRUE(test::wasReported("Cannot delete."));
    EXPECT_EQ(test::capturedMessages().front().detail, "Must have at least one meter entry.");
    ASSERT_FALSE(shownRows().empty());
    // 43 columns from 40 - 21 = 19; the title centred on the top border.
    EXPECT_EQ(shownRows()[0].substr(19, 1), "\xc9");
    EXPECT_NE(shownRows()[0].find("\xb5Meter Map\xc6"), std::string::npos);
    EXPECT_EQ(shownRows()[1].substr(21, 11), "Meas. Meter");
    EXPECT_EQ(shownRows()[3].substr(21, 11), "    1  4/4 ");
    EXPECT_EQ(time::meterCount(), 1u);
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(MapWindows, MeterMapAddsAChangeAtAMeasureAndDeletesIt) {
    platform::scriptKeys("a");
    // Ctrl-U empties the field, so that "3" replaces the measure offered there instead of being
    // added to it.
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("3");  // At Measure: 3
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("3");  // 3 beats
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("c");  // over a quarter note
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Escape);
    meterMapWindow();
    ASSERT_EQ(time::meterCount(), 2u);
    EXPECT_EQ(time::meterEntry(1).measure, 3);
    EXPECT_EQ(time::meterEntry(1).numerator, 3);
    // Two 4/4 measures of 480 ticks come before measure 3.
    EXPECT_EQ(time::meterEntry(1).startTick, 960u);
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_EQ(time::nowTick(), 960u);  // Now follows the selected entry

    // Cleared so that the flag seen at the end comes from the delete. Now is still 960, so the
    // window opens on the new entry, and the first one remains after it goes.
    store::clearWorkChanged();
    platform::scriptKeys("d");  // the window opens on the entry in force at Now
    platform::scriptKey(keys::Return);
    meterMapWindow();
    EXPECT_EQ(time::meterCount(), 1u);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(MapWindows, AMeterChangeRedrawsTheMarkerDisplays) {
    ASSERT_TRUE(createPositionWindow());
    time::setThru(1440);
    time::setFrom(960);  // 3:01:000 in 4/4
    // Draws the markers in 4/4 first. After the meter change the test does not call this again, so
    // the new text must come from the meter map window.
    updatePositionWindow(true);
    // The literal is split after \x11 because F is a hex digit and would otherwise be read as part
    // of the escape.
    ASSERT_NE(test::screenRowText(kPositionRow)
                  .find("    3:01:000\x11"
                        "From"),
              std::string::npos);
    platform::scriptKeys("a");
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("2");  // 3/4 from measure 2: tick 960 is now 3:02:000
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("3");
    platform::scriptKey(keys::Return);
    platform::scriptKeys("x");
    meterMapWindow();
    // Measure 2 starts at 480 and 3/4 measures last 360 ticks, so measure 3 starts at 840 and
    // measure 4 at 1200. Tick 960 is 120 past 840, beat 2; tick 1440 is 240 past 1200, beat 3.
    const std::string row = test::screenRowText(kPositionRow);
    EXPECT_NE(row.find("    3:02:000\x11"
                       "From"),
              std::string::npos)
        << row;
    EXPECT_NE(row.find("    4:03:000\x11"
                       "Thru"),
              std::string::npos)
        << row;
}

TEST_F(MapWindows, TempoStepsBeepAtTheTopAndLeaveTheTempo) {
    // 240 is the highest tempo, so '+' can only beep.
    ASSERT_TRUE(time::setTempoInForce(0, 240, false));
    const int bells = test::headlessTerminal().bells + platform::bellCount();
    platform::scriptKeys("+");
    platform::scriptKeys("x");
    tempoMapWindow();
    EXPECT_EQ(time::tempoEntry(0).tempo, 240);
    EXPECT_GT(test::headlessTerminal().bells + platform::bellCount(), bells);
    EXPECT_FALSE(store::isWorkChanged());

    // '-' takes 1 and '[' takes 10: 240 - 1 - 10 = 229.
    platform::scriptKeys("-");
    platform::scriptKeys("[");
    platform::scriptKey(keys::Escape);
    tempoMapWindow();
    EXPECT_EQ(time::tempoEntry(0).tempo, 229);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(MapWindows, TempoMapAddsDeletesAndRefusesTheLastEntry) {
    platform::scriptIdle(1);
    platform::scriptKeys("a");
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("3");  // At Time: measure 3, tick 960
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("60");
    // The first Return accepts the new entry, the second closes the window.
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Return);
    tempoMapWindow();
    ASSERT_EQ(time::tempoCount(), 2u);
    EXPECT_EQ(time::tempoEntry(1).startTick, 960u);
    EXPECT_EQ(time::tempoEntry(1).tempo, 60);
    ASSERT_FALSE(shownRows().empty());
    EXPECT_NE(shownRows()[0].find("\xb5Tempo Map\xc6"), std::string::npos);
    EXPECT_EQ(shownRows()[1].substr(16, 20), "Time            Temp");

    // The first Del removes one of the two entries; the second meets the last one and is refused.
    platform::scriptKey(keys::Del);
    platform::scriptKey(keys::Del);
    platform::scriptKeys("x");
    tempoMapWindow();
    EXPECT_EQ(time::tempoCount(), 1u);
    EXPECT_TRUE(test::wasReported("Cannot delete."));
}

// The ramp gets one entry for each whole tempo. From 100 to 120 there are 20 steps over 1920
// ticks, 96 ticks apart, which makes 21 entries with both ends. The first takes the place of the
// entry already at tick 0.
TEST_F(MapWindows, TempoFillRampsFromOneTempoToAnother) {
    time::markers.from = 0;
    time::markers.thru = 1920;
    platform::scriptKeys("f");
    platform::scriptKeys("100");  // Starting tempo
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("120");
    platform::scriptKey(keys::Return);  // From and Thru as the markers give them
    platform::scriptKeys("x");
    tempoMapWindow();
    ASSERT_EQ(time::tempoCount(), 21u);
    EXPECT_EQ(time::tempoEntry(0).tempo, 100);
    EXPECT_EQ(time::tempoEntry(1).startTick, 96u);
    EXPECT_EQ(time::tempoEntry(20).startTick, 1920u);
    EXPECT_EQ(time::tempoEntry(20).tempo, 120);
}

TEST_F(MapWindows, RegionMemorizeNameAndRecall) {
    time::setFrom(480);
    time::setThru(960);
    store::setSelected(3, true);
    store::setSelected(200, true);
    // The idle round comes before Down, so the captured screen still has the cursor on slot 0,
    // although slot 1 is the one memorized.
    platform::scriptIdle(1);
    platform::scriptKey(keys::Down);  // slot 1
    platform::scriptKeys("m");
    platform::scriptKeys("n");
    platform::scriptKeys("verse");
    platform::scriptKey(keys::Return);
    platform::scriptKeys("x");
    regionMemoryWindow();
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_EQ(time::regionName(1), "verse");
    ASSERT_FALSE(shownRows().empty());
    EXPECT_EQ(shownRows()[1].substr(4, 17), "Num From         ");
    EXPECT_EQ(shownRows()[3].substr(4, 4), " 0\x10 ");
    // The cursor's row as wide as the list keeps its last dash.
    EXPECT_EQ(shownRows()[3].substr(34, 36), std::string(35, '-') + "\x1e");

    // Markers and selection are emptied, so the values checked below can only come from the
    // recalled slot.
    time::setFrom(0);
    time::setThru(0);
    store::selectNone();
    platform::scriptKeys("1");  // recalls slot 1 and closes
    regionMemoryWindow();
    EXPECT_EQ(time::markers.from, 480u);
    EXPECT_EQ(time::markers.thru, 960u);
    EXPECT_TRUE(store::isSelected(store::trackTable.tracks[200]));
    EXPECT_EQ(store::trackTable.selectedCount, 2);
    EXPECT_EQ(time::regionMemory.lastSlot, 1);
}

TEST_F(MapWindows, MemorizingOrNamingTheSameRegionAgainIsNoChange) {
    // Set up by direct calls that leave the changed flag unset. The window then stores the same
    // region and name again, and it has to compare them to keep the flag unset.
    time::memorizeRegion(0);
    ASSERT_TRUE(time::setRegionName(0, "verse"));
    platform::scriptKeys("m");
    platform::scriptKeys("n ");  // a blank before the name: trimmed away again
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Escape);
    regionMemoryWindow();
    EXPECT_EQ(time::regionName(0), "verse");
    EXPECT_FALSE(store::isWorkChanged());
}

}  // namespace
}  // namespace tram::views
