/*
 * Routes a mouse event in the Note view to a scroll bar or to the note area. handleNoteMouse tries
 * the bars first, for left presses only, then turns the pointer into a row and column of the area.
 * Bar clicks other than drags become key codes and run through the same code as the keyboard.
 * Presses in the area are followed until the button comes up, here or inside pickUpNote, with Now
 * and the cursor in noteView as the shared state.
 */
#include "views/note_mouse.h"

#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "time/markers.h"
#include "views/mark_goto_commands.h"
#include "views/measure_view.h"
#include "views/note_move.h"
#include "views/note_parameters.h"
#include "views/note_view.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

void repaint() {
    setNoteBars();
    screen::redrawScreen();
}

bool verticalBarClick() {
    const int result = screen::scrollBarClick(noteView.vertical);
    if (result == screen::kScrollNoHit) return false;
    if (result == screen::kScrollDragged) {
        // The bar's value counts keys down from the top of the keyboard, so value 0 shows kTopKey
        // in the first row.
        noteView.topPitch = kTopKey - static_cast<int>(noteView.vertical.value);
        drawNoteView(time::nowTick(), false);
        repaint();
        return true;
    }
    runNoteMoveKey(scrollResultKey(result, true));
    return true;
}

// Ctrl-Home and Ctrl-End are the goto commands' own.
bool horizontalBarClick() {
    const int result = screen::scrollBarClick(noteView.horizontal);
    if (result == screen::kScrollNoHit) return false;
    // Tested after the hit test: during playback a click on the bar is swallowed, while one
    // elsewhere still goes on to the area.
    if (isPlaying()) return true;
    if (result == screen::kScrollDragged) {
        moveNowAndDraw(measureStartOf(static_cast<int>(noteView.horizontal.value)));
        return true;
    }
    const int key = scrollResultKey(result, false);
    if (key == keys::CtrlHome)
        gotoBeginningCommand();
    else if (key == keys::CtrlEnd)
        gotoEndCommand();
    else
        handleNoteKey(key);
    return true;
}

// drawNoteCursor takes no position, so the call with false must come before the row, column and
// Now change, and the one with true after. Now becomes the first tick of the column.
void placeCursor(int row, int column) {
    drawNoteCursor(false);
    noteView.cursorRow = row;
    noteView.cursorColumn = column;
    time::setNow(timeOfColumn(noteScale(), column));
    drawNoteCursor(true);
    repaint();
}

void leftPress(int row, int column) {
    if (isPlayingOrRecording()) {
        waitForButtonRelease(0);
        return;
    }
    // Comes before both branches below, since the dialog and the pick-up each look for the note
    // under the cursor.
    placeCursor(row, column);
    if ((screen::shiftState() & screen::kShiftCtrl) != 0) {
        waitForButtonRelease(0);
        editHiddenNoteParameters();
        return;
    }
    // pickUpNote follows the button itself; waiting is left to do here only when there was no note
    // to carry.
    if (!pickUpNote(true)) waitForButtonRelease(0);
}

// While held, the pointer outside the area scrolls one column or key a clock tick.
void rightPress() {
    if (isPlayingOrRecording()) {
        waitForButtonRelease(1);
        return;
    }
    while (screen::mouseButtonDown(1) != 0 && !screen::isQuitRequested()) {
        // These are cells of the whole screen, not of the area, which is what scrollTowardsPointer
        // takes.
        const int row = screen::mouse.y / screen::kPixelsPerCell;
        const int column = screen::mouse.x / screen::kPixelsPerCell;
        if (screen::mouseInWindow(noteView.area, 1) == 0) scrollTowardsPointer(row, column);
        screen::waitOneTick();
    }
}

}  // namespace

bool handleNoteMouse() {
    const int kind = screen::lastMouseEvent();
    if (kind == screen::kEventLeftPress && (verticalBarClick() || horizontalBarClick()))
        return true;
    if (screen::mouseInWindow(noteView.area, 0) == 0) return false;
    const int row = screen::mouseRowIn(noteView.area, 0);
    const int column = screen::mouseColumnIn(noteView.area, 0);
    if (kind == screen::kEventLeftPress) leftPress(row, column);
    if (kind == screen::kEventRightPress) rightPress();
    // Other events inside the area also count as taken, though nothing is done for them.
    return true;
}

}  // namespace tram::views
