/*
 * Runs the commands that move Now and set From and Thru, and sends mouse presses to the position
 * window that shows the three. Commands are called directly, with any prompt keys queued
 * beforehand. A click is queued, taken by waitEvent and then handled by positionWindowMouse, which
 * works on the event just taken. Results are checked as ticks, with 120 to a beat and 480 to a 4/4
 * measure, or as the text of the window's row.
 */
#include "views/mark_goto_commands.h"

#include <gtest/gtest.h>

#include "app/interaction_hooks.h"
#include "time/markers.h"
#include "views/position_window.h"
#include "views/views_fixture.h"

namespace tram::test {
namespace {

using platform::scriptKey;
using platform::scriptKeys;

class MarkGotoTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_TRUE(views::createPositionWindow());
        screen::redrawScreen();
        // Both buttons are let through because the left and the right press on Now do different
        // things.
        screen::setEventMask(screen::kEventKey | screen::kEventLeftPress |
                             screen::kEventRightPress);
    }
    // Adds at the end of the list, so events for one track must be given in rising time. The song
    // end is not recomputed here.
    void giveEventAt(int t, store::Tick time) {
        store::EventList& list = track(t).events;
        ASSERT_TRUE(store::insertEvent(list, list.count, store::Event{time, 0x90, 60, 64, 10}));
    }
    // The position window's first row, screen row 22.
    static std::string positionRow() { return screenRowText(views::kPositionRow); }
    static void click(int column, int button = 0) {
        platform::scriptClick(views::kPositionRow, column, button);
        platform::scriptIdle(1);
        screen::waitEvent();  // takes the press, as the command loop's view would
        // An ASSERT ends only the function it stands in, and needs that function to return void.
        // After a failure in this helper the test itself carries on.
        ASSERT_TRUE(views::positionWindowMouse());
    }
};

TEST_F(MarkGotoTest, PositionRowShowsTheThreeValuesAndLabels) {
    time::markers.from = 480;
    // Tick 1439 is 479 past measure 3 at 960. That is three whole beats, 360, and 119 more, shown
    // as 3:04:119.
    time::markers.thru = 1439;
    views::gotoTick(500);
    // Musical time "%5u:%02u:%03u", placed by hand at columns 10, 32 and 54.
    EXPECT_EQ(positionRow(),
              "              2:01:000\x11"
              "From         2:01:020\x11"
              "Now          3:04:119\x11"
              "Thru         ");
}

// From may not lie after Thru. Setting it to 500 with Thru at 100 pulls Thru up to 500 as well.
TEST_F(MarkGotoTest, FromNowAfterThruMovesThruToo) {
    time::markers.thru = 100;
    views::gotoTick(500);
    views::fromNowCommand();
    EXPECT_EQ(time::markers.from, 500u);
    EXPECT_EQ(time::markers.thru, 500u);
    EXPECT_EQ(positionRow().substr(54, 12), "    2:01:020");
}

TEST_F(MarkGotoTest, MeasureStepsInFourFour) {
    struct Case {
        store::Tick start;
        bool isNext;
        store::Tick want;
    };
    // Forward goes to a measure's last tick and backward to its first. From 500, in the measure
    // 480 to 959, that gives 959 or 480. A start already on that edge moves on to the next
    // measure, 959 to 1439 and 480 to 0.
    const Case kCases[] = {{500, false, 480}, {500, true, 959}, {959, true, 1439}, {480, false, 0}};
    for (const Case& c : kCases) {
        views::gotoTick(c.start);
        if (c.isNext)
            views::nextMeasureCommand();
        else
            views::previousMeasureCommand();
        EXPECT_EQ(time::nowTick(), c.want) << c.start;
    }
}

TEST_F(MarkGotoTest, EndAndThruEndUseTheRecomputedSongEnd) {
    views::gotoEndCommand();
    EXPECT_EQ(time::nowTick(), 0u);  // no events
    // Nothing recomputes the song end after this insertion, so reaching 1000 shows that the
    // command does so itself. The end is the event's own time, without the 10 in its last field.
    giveEventAt(3, 1000);
    views::gotoEndCommand();
    EXPECT_EQ(time::nowTick(), 1000u);
    views::gotoBeginningCommand();
    views::thruEndCommand();
    EXPECT_EQ(time::markers.thru, 1000u);
    views::gotoFromCommand();
    EXPECT_EQ(time::nowTick(), 0u);
    views::gotoThruCommand();
    EXPECT_EQ(time::nowTick(), 1000u);
}

TEST_F(MarkGotoTest, TypedTimesGoThroughTheTimeFormat) {
    // Installs the conversion between typed text and ticks that the time prompts rely on.
    app::installInteractionHooks();
    scriptKeys("3:2:10");
    scriptKey(keys::Return);
    views::gotoTimeCommand();
    EXPECT_EQ(time::nowTick(), 960u + 120u + 10u);
    scriptKeys("2");
    scriptKey(keys::Return);
    views::thruValueCommand();
    EXPECT_EQ(time::markers.thru, 480u);
    // Escape drops the typed 9, so From keeps its 0.
    scriptKeys("9");
    scriptKey(keys::Escape);
    views::fromValueCommand();
    EXPECT_EQ(time::markers.from, 0u);
}

TEST_F(MarkGotoTest, ClicksOnTheValues) {
    views::gotoTick(700);
    click(12);  // From = Now
    EXPECT_EQ(time::markers.from, 700u);
    click(60);  // Thru = Now
    EXPECT_EQ(time::markers.thru, 700u);
    // Now is moved away from 700 before each click, so that the jump back can be seen.
    views::gotoTick(5);
    click(40);  // left on Now: goto From
    EXPECT_EQ(time::nowTick(), 700u);
    views::gotoTick(5);
    click(40, 1);  // right: goto Thru
    EXPECT_EQ(time::nowTick(), 700u);
}

TEST_F(MarkGotoTest, DoubleClickOnFromGoesToTheStart) {
    time::markers.from = 300;
    time::markers.thru = 300;
    platform::scriptDoubleClick(views::kPositionRow, 15);
    platform::scriptIdle(1);
    screen::waitEvent();
    ASSERT_TRUE(views::positionWindowMouse());
    EXPECT_EQ(time::markers.from, 0u);
}

// The window still takes the click, as the helper asserts, but Now stays at 0 instead of jumping
// to From at 480.
TEST_F(MarkGotoTest, NowIsNotMovedByClicksWhilePlaying) {
    time::markers.from = 480;
    transport().isPlaying = true;
    click(40);
    EXPECT_EQ(time::nowTick(), 0u);
}

TEST_F(MarkGotoTest, ScrollBarArrowsStepByBeats) {
    giveEventAt(0, 4800);
    store::computeSongEnd();
    // Tick 500 lies inside the beat from 480 to 599. The forward arrow goes to the next beat line,
    // 600, and the back arrow from there to 480.
    views::gotoTick(500);
    platform::scriptClick(views::kPositionRow + 1, 79);  // forward arrow
    platform::scriptIdle(1);
    screen::waitEvent();
    ASSERT_TRUE(views::positionWindowMouse());
    EXPECT_EQ(time::nowTick(), 600u);
    platform::scriptClick(views::kPositionRow + 1, 0);
    platform::scriptIdle(1);
    screen::waitEvent();
    ASSERT_TRUE(views::positionWindowMouse());
    EXPECT_EQ(time::nowTick(), 480u);
}

TEST_F(MarkGotoTest, ClicksElsewhereAreNotTheWindows) {
    platform::scriptClick(5, 5);
    platform::scriptIdle(1);
    screen::waitEvent();
    // False tells the caller that the press belongs to something else and is still to be handled.
    EXPECT_FALSE(views::positionWindowMouse());
}

}  // namespace
}  // namespace tram::test
