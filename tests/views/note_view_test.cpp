/*
 * Runs the note view with keys, mouse and follow calls, and checks its scroll position, the stored
 * notes and the bell. SetUp creates the view's windows, which have to exist before the view is
 * switched to. Tests put notes into track 0, open the view and send keys that end with F10. The
 * scroll state is in views::noteView: leftTime and ticksPerColumn place the columns, topPitch the
 * rows.
 */
#include "views/note_view.h"

#include <gtest/gtest.h>

#include "platform/term_session.h"
#include "screen/keyboard.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "time/markers.h"
#include "views/views_fixture.h"

namespace tram::test {
namespace {

using platform::scriptKey;

class NoteViewTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_TRUE(views::createNoteViewWindows());
    }
    void open() { ASSERT_TRUE(views::switchView(views::kNoteView)); }
    // Runs the keys through the view's loop; F10 hands it back.
    void press(std::initializer_list<int> codes) {
        for (int k : codes) scriptKey(k);
        scriptKey(keys::F10);
        ASSERT_EQ(runView(), keys::F10);
    }
    static store::EventList& list() { return track(0).events; }
    static void put(const store::Event& e) {
        ASSERT_TRUE(store::insertEvent(list(), list().count, e));
        store::computeSongEnd();
    }
};

TEST_F(NoteViewTest, OpensOnTheCurrentTrackInSubWindowsAndClosesBackToTheViewWindow) {
    store::setCurrentTrack(4);
    open();
    EXPECT_EQ(views::noteView.noteTrack, 4);
    EXPECT_TRUE((views::viewWindow()->flags & screen::kWindowHidden) != 0);
    EXPECT_TRUE((views::noteView.area->flags & screen::kWindowHidden) == 0);
    // 16 rows are shown, so the top key runs from 127 down to 15: 127 - 15 = 112.
    EXPECT_EQ(views::noteView.vertical.range, 112u);  // the last key shown can be 0
    ASSERT_TRUE(views::switchView(views::kTrackView));
    EXPECT_TRUE((views::viewWindow()->flags & screen::kWindowHidden) == 0);
    EXPECT_TRUE((views::noteView.area->flags & screen::kWindowHidden) != 0);
    EXPECT_EQ(views::noteView.vertical.window, nullptr);
    EXPECT_EQ(views::noteView.horizontal.window, nullptr);
}

TEST_F(NoteViewTest, DraggingTheVerticalThumbToTheEndShowsKeyZeroOnTheLastRow) {
    open();
    const screen::ScrollBar& bar = views::noteView.vertical;
    ASSERT_NE(bar.window, nullptr);
    const int column = bar.window->originColumn;
    // The positions are worked out before the loop runs, because bar is a reference and its thumb
    // moves during the drag.
    const int thumbRow = bar.window->originRow + bar.thumb;
    const int lastRow = bar.window->originRow + bar.window->lastRow;
    platform::scriptMousePress(thumbRow, column);
    // The idle rounds between the mouse steps let the view handle the press and the move before
    // the button is released.
    platform::scriptIdle(1);
    platform::scriptMouseMove(lastRow, column);
    platform::scriptIdle(1);
    platform::scriptMouseRelease(lastRow, column);
    platform::scriptIdle(2);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(views::noteView.topPitch, 15);
    EXPECT_EQ(views::bottomPitch(), 0);
}

TEST_F(NoteViewTest, HorizontalMovesBeepWhilePlayingAndNowNeverPassesTheLargestTime) {
    open();
    transport().isPlaying = true;
    const int bells = platform::bellCount();
    // Four keys, four bells: while playing, neither Now nor the track may change from here.
    press({keys::Right, keys::Left, keys::Tab, keys::Ins});
    EXPECT_EQ(time::nowTick(), 0u);
    EXPECT_EQ(list().count, 0u);
    EXPECT_EQ(platform::bellCount(), bells + 4);
    transport().isPlaying = false;

    time::setNow(store::kMaxEventTime - 5);
    // Setting Now does not move the view by itself, so it is redrawn before the keys. Five ticks
    // are left below the largest time, less than one column, so Right is refused as well as Tab.
    views::refreshActiveView();
    press({keys::Right, keys::Tab});
    EXPECT_EQ(time::nowTick(), store::kMaxEventTime - 5);
    EXPECT_EQ(platform::bellCount(), bells + 6);
    EXPECT_EQ(views::noteView.leftTime % views::noteView.ticksPerColumn, 0u);
}

TEST_F(NoteViewTest, FollowPagesOnAndDrawsAtNowWhenNowWentBack) {
    open();
    transport().isPlaying = true;
    // 72 columns of 15 ticks end at 1080, so this is the first tick off the area, and it becomes
    // the new left edge. After the rewind, tick 100 is in column 100 / 15 = 6.
    time::advanceNow(1080);  // the right edge
    views::followActiveView();
    EXPECT_EQ(views::noteView.leftTime, 1080u);
    EXPECT_EQ(views::noteView.cursorColumn, 0);
    time::setNow(100);  // a rewind
    views::followActiveView();
    EXPECT_EQ(views::noteView.leftTime, 0u);
    EXPECT_EQ(views::noteView.cursorColumn, 6);
    // Scroll Lock: the view stays, and the cursor off the area is not drawn.
    scriptKey(keys::ShiftF12);
    // The scripted key takes effect when input is read, so it is pumped before the lock is
    // checked.
    screen::pumpInput();
    ASSERT_NE(screen::shiftState() & screen::kShiftScrollLock, 0);
    time::setNow(5000);
    views::followActiveView();
    EXPECT_EQ(views::noteView.leftTime, 0u);
    EXPECT_GE(views::noteView.cursorColumn, views::kNoteAreaColumns);
}

TEST_F(NoteViewTest, InsertClearsUndoAndStarTakesTheTemplate) {
    put({0, 0x93, 72, 33, 40000});
    ASSERT_TRUE(store::saveTracksForUndo(store::selectedAndCurrentTracks(), "Quantize"));
    open();
    const int bells = platform::bellCount();
    press({keys::Down, '*'});  // no note on key 71: a beep, the template unset
    EXPECT_EQ(platform::bellCount(), bells + 1);
    EXPECT_FALSE(views::noteView.noteTemplate.isSet);
    // The template supplies channel, velocity and duration, while the key comes from the cursor:
    // 71, not the template's 72. The new note shares tick 0 with the old one and is stored after
    // it.
    press({keys::Up, '*', keys::Down, keys::Ins});
    ASSERT_EQ(list().count, 2u);
    const store::Event e = store::eventAddress(list())[1];
    EXPECT_EQ(e.status, 0x93);
    EXPECT_EQ(e.data1, 71);
    EXPECT_EQ(e.data2, 33);
    EXPECT_EQ(e.duration, 40000);
    EXPECT_FALSE(store::isUndoAvailable());
}

TEST_F(NoteViewTest, HiddenNoteParametersKeepADurationAbove32767) {
    // 40000 does not fit a signed 16-bit number, where it would turn into -25536.
    put({0, 0x90, 72, 90, 40000});
    put({500, 0x90, 60, 90, 10});
    open();
    // Cleared after the setup, so that the flag checked below comes from the dialog.
    store::clearWorkChanged();
    // Okay at once: the note is replaced by itself, its duration accepted.
    press({keys::CtrlReturn, keys::Return});
    EXPECT_TRUE(store::isWorkChanged());
    ASSERT_EQ(list().count, 2u);
    EXPECT_EQ(store::eventAddress(list())[0].duration, 40000);
    EXPECT_EQ(store::eventAddress(list())[0].data2, 90);
}

}  // namespace
}  // namespace tram::test
