/*
 * Runs the piano-roll view: keys and pointer scrolling change the shared noteView state, and the
 * screen is then drawn from it. Vertical moves change cursorRow or topPitch without setting Now;
 * horizontal ones set Now and shift leftTime by whole columns, so it stays a multiple of
 * ticksPerColumn. handleNoteKey tries the move table first, then the action table. After
 * resetNoteView has registered the view, createNoteViewWindows has to make the sub-windows before
 * open() can succeed; close() destroys the scroll bars but just hides those windows.
 */
#include "views/note_view.h"

#include <algorithm>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/sound.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "views/mark_goto_commands.h"
#include "views/measure_view.h"
#include "views/note_find.h"
#include "views/note_mouse.h"
#include "views/note_move.h"
#include "views/note_parameters.h"

namespace tram::views {

namespace keys = platform::key_codes;

NoteViewState noteView;

namespace {

constexpr std::string_view kModule = "notewin";
constexpr int kHorizontalBarRow = kViewOriginRow + kViewRows;

class NoteViewOperations final : public View {
  public:
    bool open() override;
    void close() override;
    int run() override;
    void redraw() override;
    void refresh() override;
    void follow() override;
};

NoteViewOperations operations;

// The bars are set before the screen goes out, so the frame shows them in step with the area.
void repaint() {
    setNoteBars();
    screen::redrawScreen();
}

// The cursor cell moves within the area; the rest stays drawn.
void moveCursor(int row, int column) {
    // Erase before changing the position: drawNoteCursor takes no cell, so it can find the old one
    // only while noteView still holds it.
    drawNoteCursor(false);
    noteView.cursorRow = row;
    noteView.cursorColumn = column;
    drawNoteCursor(true);
    repaint();
}

void redrawAtNow() {
    drawNoteView(time::nowTick(), false);
    repaint();
}

void showKeys(int top) {
    // The lower limit keeps key 0 on the last row: with 16 rows topPitch stays within 15..127.
    noteView.topPitch = std::clamp(top, kNoteRows - 1, kTopKey);
    redrawAtNow();
}

void lineUp() {
    if (noteView.topPitch < kTopKey) showKeys(noteView.topPitch + 1);
}
void lineDown() {
    if (bottomPitch() > 0) showKeys(noteView.topPitch - 1);
}
void up() {
    // On the first row the keys scroll under a cursor that stays put, so the key it points at
    // still rises by one.
    if (noteView.cursorRow == 0) return lineUp();
    moveCursor(noteView.cursorRow - 1, noteView.cursorColumn);
}
void down() {
    if (noteView.cursorRow == kNoteRows - 1) return lineDown();
    moveCursor(noteView.cursorRow + 1, noteView.cursorColumn);
}
void home() {
    // The beep says the top was already shown, but the cursor still goes to row 0.
    if (noteView.topPitch == kTopKey) screen::beep();
    noteView.cursorRow = 0;
    showKeys(kTopKey);
}
void end() {
    if (bottomPitch() == 0) screen::beep();
    noteView.cursorRow = kNoteRows - 1;
    showKeys(kNoteRows - 1);
}
// Moves by an octave and keeps the cursor's row. From topPitch 115 it reaches exactly 127; from
// 116 it would pass the top, so home() takes over and moves the cursor to row 0 too.
void pageUp() {
    if (noteView.topPitch + 12 > kTopKey) return home();
    showKeys(noteView.topPitch + 12);
}
void pageDown() {
    // A bottom key of 12 still pages down to 0; from 11 or lower end() takes over.
    if (bottomPitch() - 12 < 0) return end();
    showKeys(noteView.topPitch - 12);
}

bool refusedWhilePlaying() {
    if (!isPlayingOrRecording()) return false;
    screen::beep();
    return true;
}

// Inside the area the cursor moves; at its left edge the grid scrolls instead. With a step of 15
// and leftTime and Now both 300 at column 0, both become 285 and the column stays 0. With less
// than a step left before time 0, nothing happens.
void left() {
    if (refusedWhilePlaying()) return;
    const Tick step = noteView.ticksPerColumn;
    const Tick now = time::nowTick();
    if (noteView.cursorColumn > 0 && now >= step) {
        time::setNow(now - step);
        moveCursor(noteView.cursorRow, noteView.cursorColumn - 1);
    } else if (noteView.leftTime >= step && now >= step) {
        noteView.leftTime -= step;
        moveNowAndDraw(now - step);
    }
}

void right() {
    if (refusedWhilePlaying()) return;
    const Tick step = noteView.ticksPerColumn;
    const Tick now = time::nowTick();
    if (now + step > store::kMaxEventTime) {
        screen::beep();
        return;
    }
    // Shifting leftTime and Now by the same step leaves (Now - leftTime) / step as it was, so the
    // cursor keeps its column while the notes scroll.
    if (now + step >= rightEdge(noteScale())) {
        noteView.leftTime += step;
        moveNowAndDraw(now + step);
    } else {
        time::setNow(now + step);
        moveCursor(noteView.cursorRow, noteView.cursorColumn + 1);
    }
}

void pageRight() {
    if (refusedWhilePlaying()) return;
    const Tick page = kNoteAreaColumns * noteView.ticksPerColumn;
    if (time::nowTick() + page > store::kMaxEventTime) {
        screen::beep();
        return;
    }
    noteView.leftTime += page;
    moveNowAndDraw(time::nowTick() + page);
}

void pageLeft() {
    if (refusedWhilePlaying()) return;
    const Tick page = kNoteAreaColumns * noteView.ticksPerColumn;
    // The left edge and Now are tested separately. When leftTime is less than a page it stays, and
    // if Now then lands before it, drawNoteView brings Now back into view.
    if (noteView.leftTime >= page) noteView.leftTime -= page;
    const Tick now = time::nowTick();
    moveNowAndDraw(now >= page ? now - page : now);
}

void zoom(bool isIn) {
    const Tick next = isIn ? zoomedIn(noteView.ticksPerColumn)
                           : zoomedOut(noteView.ticksPerColumn, time::kTimebase);
    // Zero means there is no further zoom step in that direction, so the scale is left as it is.
    if (next == 0) {
        screen::beep();
        return;
    }
    noteView.ticksPerColumn = next;
    // Keeps leftTime on the new grid: at a step of 30, a leftTime of 45 becomes 30.
    noteView.leftTime = alignDown(noteView.leftTime, next);
    writeNoteHeader();
    redrawAtNow();
}

void measureStep(bool isNext) {
    if (refusedWhilePlaying()) return;
    if (isNext)
        nextMeasureCommand();
    else
        previousMeasureCommand();
}

// The moves a note being moved can make too.
constexpr KeyAction kMoveKeys[] = {
    {keys::Up, up},
    {keys::Down, down},
    {keys::AltZ, lineUp},
    {keys::CtrlZ, lineDown},
    {keys::PgUp, pageUp},
    {keys::PgDn, pageDown},
    {keys::Home, home},
    {keys::End, end},
    {keys::Left, left},
    {keys::Right, right},
    {keys::CtrlLeft, [] { measureStep(false); }},
    {keys::CtrlRight, [] { measureStep(true); }},
};

// Legend: key, what it does. Keys of the view that are not moves.
constexpr KeyAction kActionKeys[] = {
    {keys::Tab, pageRight},
    {keys::ShiftTab, pageLeft},
    {']', [] { zoom(true); }},
    {'[', [] { zoom(false); }},
    {keys::Ins,
     [] {
         if (!refusedWhilePlaying()) insertNoteAtCursor();
     }},
    {keys::Return,
     [] {
         if (!refusedWhilePlaying()) pickUpNote(false);
     }},
    {keys::CtrlReturn,
     [] {
         if (!refusedWhilePlaying()) editHiddenNoteParameters();
     }},
    {'*', takeNoteTemplate},
    {keys::CtrlF,
     [] {
         if (!refusedWhilePlaying()) findNote();
     }},
};

}  // namespace

bool handleNoteKey(int key) {
    if (key == keys::Space) {
        // Space belongs to the view only while it is set to select; otherwise false hands it back
        // to the caller.
        if (!isSpaceSelecting()) return false;
        auditionAtCursor();
        return true;
    }
    return runNoteMoveKey(key) || runKeyAction(kActionKeys, key);
}

namespace {

// Makes both bars or neither: if the horizontal one fails, the vertical one is destroyed again.
// The horizontal bar lies below the view's rows, so it is made on the root window.
bool createBars() {
    screen::Window* frame = screen::windows.root;
    if (!createViewScrollBar(noteView.vertical, kNoteRows)) return false;
    noteView.horizontal = {};
    if (frame == nullptr ||
        screen::createScrollBar(frame, noteView.horizontal, kHorizontalBarRow, kViewOriginColumn,
                                kHorizontalBarRow, kViewOriginColumn + kViewColumns - 1, 7,
                                0) == 0) {
        screen::destroyScrollBar(noteView.vertical);
        return false;
    }
    screen::setScrollRange(noteView.vertical, kNoteVerticalRange);
    return true;
}

// The view window's hidden flag is set opposite to that of the strip and area, so one or the other
// is shown.
void showSubWindows(bool isShown) {
    screen::Window* view = viewFramework.viewWindow;
    for (screen::Window* w : {noteView.strip, noteView.area})
        if (w != nullptr)
            w->flags =
                isShown ? w->flags & ~screen::kWindowHidden : w->flags | screen::kWindowHidden;
    if (view != nullptr)
        view->flags =
            isShown ? view->flags | screen::kWindowHidden : view->flags & ~screen::kWindowHidden;
}

bool NoteViewOperations::open() {
    if (viewFramework.viewWindow == nullptr || noteView.area == nullptr) return false;
    if (!createBars()) {
        internalError("Out of window memory", kModule, __LINE__);
        return false;
    }
    // The track is fixed at opening; noteList() uses this stored number, not the current track.
    noteView.noteTrack = store::currentTrack();
    noteView.hiddenIndex = -1;
    screen::clearWindow(viewFramework.viewWindow);
    showSubWindows(true);
    noteView.isOpen = true;
    writeNoteHeader();  // the measure labels then go over its right part
    drawNoteView(time::nowTick(), false);
    repaint();
    return true;
}

// The bars are made anew at the next opening, while the sub-windows live on.
void NoteViewOperations::close() {
    screen::destroyScrollBar(noteView.vertical);
    screen::destroyScrollBar(noteView.horizontal);
    showSubWindows(false);
    noteView.isOpen = false;
}

int NoteViewOperations::run() {
    return runViewLoop({screen::kTopicNoteView.data(), handleNoteKey, handleNoteMouse});
}

// Draws without putting anything on the screen; refresh() adds the repaint.
void NoteViewOperations::redraw() {
    if (noteView.isOpen) drawNoteView(time::nowTick(), false);
}

void NoteViewOperations::refresh() {
    if (isRefreshDeferred() || !noteView.isOpen) return;
    redraw();
    repaint();
}

// Page by page while Now runs on; at Now again when it went back before the area.
void NoteViewOperations::follow() {
    if (!noteView.isOpen || isRefreshDeferred()) return;
    const Tick now = time::nowTick();
    // Scroll Lock holds the grid still while Now runs on, so the cursor column may leave the area;
    // noteUnderCursor tests for that.
    const bool isLocked = (screen::shiftState() & screen::kShiftScrollLock) != 0;
    if (!isLocked && now >= rightEdge(noteScale())) {
        drawNoteView(now, true);
    } else if (!isLocked && now < noteView.leftTime) {
        drawNoteView(now, false);
    } else {
        drawNoteCursor(false);
        // With leftTime 600 and a step of 15, Now at 660 gives column 4.
        noteView.cursorColumn = static_cast<int>(columnOfTime(noteScale(), now));
        drawNoteCursor(true);
    }
    repaint();
}

}  // namespace

void resetNoteView() {
    // This also clears the strip and area pointers, so open() refuses until createNoteViewWindows
    // has run again.
    noteView = {};
    registerView(kNoteView, &operations);
}
TRAM_REGISTER_RESET(100, resetNoteView);

View& noteViewOperations() {
    return operations;
}

bool createNoteViewWindows() {
    screen::Window* view = viewFramework.viewWindow;
    noteView.strip = screen::createSubWindow(view, kNoteRows, kKeyStripColumns, 0, 0);
    noteView.area = screen::createSubWindow(view, kNoteRows, kNoteAreaColumns, 0, kNoteAreaColumn);
    for (screen::Window* w : {noteView.strip, noteView.area})
        if (w != nullptr) w->flags = screen::kWindowNoCursor | screen::kWindowHidden;
    return noteView.strip != nullptr && noteView.area != nullptr;
}

int bottomPitch() {
    return noteView.topPitch - (kNoteRows - 1);
}

int cursorKey() {
    // With topPitch 72, row 0 is key 72 and row 12 is key 60.
    return noteView.topPitch - noteView.cursorRow;
}

NoteScale noteScale() {
    return {noteView.leftTime, noteView.ticksPerColumn};
}

store::EventList& noteList() {
    return store::trackTable.tracks[static_cast<std::size_t>(noteView.noteTrack)].events;
}

// Relies on the list being in time order: the search starts kLookBack before the left edge, to
// catch notes that began earlier and still reach into the area, and stops past the right edge.
// Where notes overlap, the first in the list wins.
int noteUnderCursor() {
    const NoteScale scale = noteScale();
    const int column = noteView.cursorColumn;
    if (column < 0 || column >= kNoteAreaColumns) return -1;
    const store::EventList& list = noteList();
    const store::Event* e = store::eventAddress(list);
    const Tick from = scale.leftTime >= kLookBack ? scale.leftTime - kLookBack : 0;
    const Tick right = rightEdge(scale);
    for (std::uint32_t i = store::findFirstAtOrAfter(list, from); i < list.count; ++i) {
        if (e[i].time > right) break;
        // The mask drops the channel, so 0x90 and 0x93 both count as Notes; data1 is the key.
        if ((e[i].status & 0xF0) != 0x90 || e[i].data1 != cursorKey()) continue;
        if (static_cast<int>(i) == noteView.hiddenIndex) continue;
        if (isNoteInColumn(scale, e[i].time, e[i].duration, column)) return static_cast<int>(i);
    }
    return -1;
}

// The refresh comes last, so it draws with the new song end; it does nothing while the view is
// closed or refreshes are deferred.
void noteListChanged() {
    store::clearUndo();
    time::markers.moved = true;
    store::computeSongEnd();
    noteWorkChanged(true);
    operations.refresh();
}

bool runNoteMoveKey(int key) {
    return runKeyAction(kMoveKeys, key);
}

// Rows are tested before columns, so a pointer beyond a corner scrolls the keys and not the time.
// The key strip counts as left of the area.
void scrollTowardsPointer(int screenRow, int screenColumn) {
    const int firstColumn = kViewOriginColumn + kNoteAreaColumn;
    const Tick step = noteView.ticksPerColumn;
    const Tick now = time::nowTick();
    if (screenRow < kViewOriginRow) return lineUp();
    if (screenRow >= kViewOriginRow + kNoteRows) return lineDown();
    if (screenColumn < firstColumn && noteView.leftTime >= step) {
        noteView.leftTime -= step;
        moveNowAndDraw(now >= step ? now - step : 0);
    } else if (screenColumn >= firstColumn + kNoteAreaColumns &&
               now + step <= store::kMaxEventTime) {
        noteView.leftTime += step;
        moveNowAndDraw(now + step);
    }
}

// Callers that scroll change leftTime first, so that t is already visible and the draw keeps their
// left edge instead of centring t.
void moveNowAndDraw(Tick t) {
    time::setNow(t);
    drawNoteView(t, false);
    repaint();
}

}  // namespace tram::views
