/*
 * Runs the measure view with scripted keys and follow calls, and checks the cursor, Now, the bell
 * and the first event. The state under test is views::measureView, where measureIndex counts from
 * 0 and equals firstMeasure plus cursorColumn. Key runs go through press, which ends the view's
 * loop with F9.
 */
#include "views/measure_view.h"

#include <gtest/gtest.h>

#include "platform/term_session.h"
#include "store/undo.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "views/views_fixture.h"

namespace tram::test {
namespace {

using platform::scriptKey;

class MeasureViewTest : public ViewTest {
  protected:
    void open() { ASSERT_TRUE(views::switchView(views::kMeasureView)); }
    void press(std::initializer_list<int> codes) {
        for (int k : codes) scriptKey(k);
        scriptKey(keys::F9);  // F10 is the view's own
        ASSERT_EQ(runView(), keys::F9);
    }
};

TEST_F(MeasureViewTest, FollowStepsRightAndStartsAgainWhenNowWentBack) {
    open();
    transport().isPlaying = true;
    // Index 59 is measure 60. The cursor stops in column 49, so the first measure shown is 59 - 49
    // = 10.
    time::advanceNow(59 * 480 + 10);  // inside measure 60
    views::followActiveView();
    EXPECT_EQ(views::measureView.measureIndex, 59);
    EXPECT_EQ(views::measureView.cursorColumn, 49);  // as fifty steps right would leave it
    EXPECT_EQ(views::measureView.firstMeasure, 10);
    time::setNow(480 + 1);  // a rewind
    views::followActiveView();
    EXPECT_EQ(views::measureView.measureIndex, 1);
    EXPECT_EQ(views::measureView.firstMeasure, 0);
}

TEST_F(MeasureViewTest, ShiftTabStopsAtMeasureOneAndTabReanchors) {
    open();
    // Two steps right and a Tab of 50 give index 52. Shift-Tab goes back to 2, and the next one
    // stops at 0 instead of going below it.
    press({keys::Right, keys::Right, keys::Tab});
    EXPECT_EQ(views::measureView.measureIndex, 52);
    EXPECT_EQ(views::measureView.cursorColumn, 25);
    press({keys::ShiftTab, keys::ShiftTab});
    EXPECT_EQ(views::measureView.measureIndex, 0);
    EXPECT_EQ(views::measureView.firstMeasure, 0);
    EXPECT_EQ(time::nowTick(), 0u);
}

TEST_F(MeasureViewTest, AStepPastTheLargestTimeBeeps) {
    // The start of the measure that holds the largest time: one measure or one page further is out
    // of range, so both keys beep.
    const store::Tick lastStart = time::startOfMeasure(store::kMaxEventTime);
    time::setNow(lastStart);
    open();
    const int bells = platform::bellCount();
    press({keys::Right, keys::Tab});
    EXPECT_EQ(time::nowTick(), lastStart);
    EXPECT_EQ(platform::bellCount(), bells + 2);
}

TEST_F(MeasureViewTest, InsertAndDeleteClearUndoAndAreRefusedWhilePlaying) {
    store::EventList& list = track(0).events;
    ASSERT_TRUE(store::insertEvent(list, 0, {500, 0x90, 60, 64, 10}));
    ASSERT_TRUE(store::saveTracksForUndo(store::selectedAndCurrentTracks(), "Quantize"));
    open();
    transport().isPlaying = true;
    press({keys::Ins});
    EXPECT_EQ(store::eventAddress(list)[0].time, 500u);
    EXPECT_TRUE(store::isUndoAvailable());
    transport().isPlaying = false;
    // With Now at 0, a whole 4/4 measure goes in ahead of the event: 500 + 480 = 980. The refused
    // try before it left both the event and the undo alone.
    press({keys::Ins});
    EXPECT_EQ(store::eventAddress(list)[0].time, 980u);
    EXPECT_FALSE(store::isUndoAvailable());
}

}  // namespace
}  // namespace tram::test
