/*
 * Draws the merged event list and moves a cursor through it, with the position split in two: the
 * streams walk holds the event the cursor is on, and eventView.cursorRow the window row that shows
 * it. Drawing all rows moves the walk itself, so it has to be stepped back to the cursor
 * afterwards. Moving to another event by key, click or thumb steps the walk, sets Now to the
 * cursor's time and repaints; redraw, refresh and follow go the other way and bring the cursor to
 * Now.
 */
#include "views/event_view.h"

#include <algorithm>
#include <string>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/time_format.h"
#include "views/audition.h"
#include "views/event_field_editors.h"
#include "views/event_streams.h"

namespace tram::views {

namespace keys = platform::key_codes;

EventViewState eventView;

namespace {

constexpr std::string_view kModule = "eventwin";

class EventViewOperations final : public View {
  public:
    bool open() override;
    void close() override;
    int run() override;
    void redraw() override;
    void refresh() override;
    void follow() override;
};

EventViewOperations operations;

screen::Window* window() {
    return viewFramework.viewWindow;
}

// Both ends count: with from 480 and thru 960, events at 480 and at 960 are highlighted.
bool isInRegion(store::Tick t) {
    return t >= time::markers.from && t <= time::markers.thru;
}

// cursorWidth 0 means no cursor on this row. Otherwise the field is recoloured with normal and
// background swapped, end column included: start 10 and width 3 cover columns 10 to 12. The
// window's own colours are put back at the end.
void writeRow(int row, const std::string& text, bool isHighlighted, int cursorStart,
              int cursorWidth) {
    screen::Window* w = window();
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::ViewsWindows);
    const std::uint8_t savedForeground = w->foreground;
    const std::uint8_t savedBackground = w->background;
    screen::setWindowColours(w, isHighlighted ? colours.highlighted : colours.normal,
                             colours.background);
    screen::setCursor(w, row, 0);
    screen::writeRaw(w, text);
    if (cursorWidth > 0)
        screen::recolourArea(w, row, cursorStart, row, cursorStart + cursorWidth - 1,
                             colours.background, colours.normal);
    screen::setWindowColours(w, savedForeground, savedBackground);
}

// A row for the walk's event at the cursor (null: the EndAll row).
void drawRowOf(int row, const store::Event* e, int track, bool isCursor) {
    if (e == nullptr) {
        const store::Tick end = store::songEnd();
        const int width = static_cast<int>(time::formatTime(end).size());
        writeRow(row, endAllRowText(), isInRegion(end), kEventFieldColumns[kTimeField],
                 isCursor ? width : 0);
        return;
    }
    // Only the cursor row may lower the stored field, and the lower value stays: on an event with
    // 4 fields, field 5 becomes 3 and does not return on a longer event.
    if (isCursor)
        eventView.cursorField = std::min(eventView.cursorField,
                                         eventFieldCount(static_cast<std::uint8_t>(e->status)) - 1);
    const int field = eventView.cursorField;
    writeRow(row, eventRowText(*e, track), isInRegion(e->time), kEventFieldColumns[field],
             isCursor ? eventFieldWidth(*e, field) : 0);
}

void drawWalkRow(int row, bool isCursor) {
    drawRowOf(row, cursorEvent(), cursorTrack(), isCursor);
}

// On the EndAll row the ordinal equals the total, so the thumb's value is then the range itself.
void setThumb() {
    if (eventView.bar.window == nullptr) return;
    screen::setScrollRange(eventView.bar, streamEventTotal());
    screen::setScrollValue(eventView.bar, cursorOrdinal());
}

// Clears the window and draws the rows around the cursor, which stays where it was.
void drawAllRows() {
    screen::Window* w = window();
    if (w == nullptr) return;
    screen::clearWindow(w);
    // Steps back to the event of the top row. Near the start there may be fewer events than
    // cursorRow, and the row then shrinks to fit: cursor row 5 with 2 events before it becomes row
    // 2.
    int above = 0;
    while (above < eventView.cursorRow && stepBack()) ++above;
    eventView.cursorRow = above;
    int forward = 0;
    for (int row = 0; row < kEventRows; ++row) {
        drawWalkRow(row, row == eventView.cursorRow);
        if (row == kEventRows - 1 || !stepForward()) break;
        ++forward;
    }
    // The walk now stands on the last row drawn. With 15 steps taken from the top and the cursor
    // on row 2, 13 steps back return it to the cursor's event; without them a redraw would move
    // the cursor.
    for (int i = eventView.cursorRow; i < forward; ++i) stepBack();
}

// Also records the tick in followNow, which follow() compares with Now to notice that Now went
// back.
void buildAt(store::Tick t) {
    buildStreams(t);
    eventView.followNow = t;
}

store::Tick cursorTime() {
    const store::Event* e = cursorEvent();
    return e == nullptr ? store::songEnd() : e->time;
}

void repaint() {
    setThumb();
    screen::redrawScreen();
}

// ---- Movement ------------------------------------------------------------------------------

// One row up or down, the window scrolling at its edges. With movesNow, Now goes to the new
// cursor (the follow step moves the cursor alone).
bool moveRow(bool isDown, bool movesNow) {
    // The event pointer holds only until the next allocation, so the row being left is drawn from
    // a copy. A null pointer still tells that it was the EndAll row.
    const store::Event* old = cursorEvent();
    const store::Event oldCopy = old != nullptr ? *old : store::Event{};
    const int oldTrack = cursorTrack();
    if (!(isDown ? stepForward() : stepBack())) return false;
    // The old row loses its cursor before any scroll, while cursorRow still names it.
    drawRowOf(eventView.cursorRow, old != nullptr ? &oldCopy : nullptr, oldTrack, false);
    const int edge = isDown ? kEventRows - 1 : 0;
    if (eventView.cursorRow == edge)
        screen::scrollWindow(window(), isDown ? 1 : -1);
    else
        eventView.cursorRow += isDown ? 1 : -1;
    drawWalkRow(eventView.cursorRow, true);
    if (movesNow) time::setNow(cursorTime());
    return true;
}

void up() {
    if (moveRow(false, true)) repaint();
}
void down() {
    if (moveRow(true, true)) repaint();
}

// The walk keeps the positions it reached: many events at one tick cannot hold it back.
void page(bool isDown) {
    // cursorRow is left alone here, so the list slides under the cursor. PgUp from ordinal 18 on
    // row 5 reaches ordinal 3, and drawAllRows then has only 3 rows to put above it, so the cursor
    // goes to row 3.
    for (int i = 0; i < kEventPage; ++i)
        if (!(isDown ? stepForward() : stepBack())) break;
    time::setNow(cursorTime());
    drawAllRows();
    repaint();
}

// The build at tick 0 finds the first event's time. Now must be set to it before the refresh,
// which builds again from Now.
void home() {
    buildAt(0);
    eventView.cursorRow = 0;
    time::setNow(cursorTime());
    operations.refresh();
}

void end() {
    time::setNow(store::computeSongEnd());
    operations.refresh();
}

void moveField(int delta) {
    const store::Event* e = cursorEvent();
    if (e == nullptr) return;
    const int next = eventView.cursorField + delta;
    if (next < 0 || next >= eventFieldCount(static_cast<std::uint8_t>(e->status))) return;
    eventView.cursorField = next;
    drawEventCursorRow();
    screen::refreshWindow(window());
}

// Every key that moves the cursor.
constexpr KeyAction kMoveKeys[] = {
    {keys::Up, up},
    {keys::Down, down},
    {keys::PgUp, [] { page(false); }},
    {keys::PgDn, [] { page(true); }},
    {keys::Home, home},
    {keys::End, end},
    {keys::Left, [] { moveField(-1); }},
    {keys::Right, [] { moveField(1); }},
};

bool runMoveKey(int key) {
    return runKeyAction(kMoveKeys, key);
}

// ---- Mouse ---------------------------------------------------------------------------------

void editCursorFieldWith(int key) {
    runEventFieldEditor(eventView.cursorField, key);
}

// Stops early when the walk runs out: a click on row 9 with EndAll on row 4 leaves the cursor on
// row 4. Only the old row is drawn here; the caller sets the field and draws the new one.
void moveToRow(int row) {
    const store::Event* old = cursorEvent();
    const store::Event oldCopy = old != nullptr ? *old : store::Event{};
    const int oldTrack = cursorTrack();
    const int oldRow = eventView.cursorRow;
    while (eventView.cursorRow < row && stepForward()) ++eventView.cursorRow;
    while (eventView.cursorRow > row && stepBack()) --eventView.cursorRow;
    drawRowOf(oldRow, old != nullptr ? &oldCopy : nullptr, oldTrack, false);
}

void leftPress() {
    const int field = eventFieldAt(screen::mouseColumnIn(window(), 0));
    const int row = screen::mouseRowIn(window(), 0);
    if (field < 0 || row < 0) {
        waitForButtonRelease(0);
        return;
    }
    moveToRow(row);
    eventView.cursorField = field;  // clamped as the row is drawn
    drawEventCursorRow();
    time::setNow(cursorTime());
    repaint();
    // Read after the row was drawn, since drawing may have lowered cursorField to fit the event.
    const int start = kEventFieldColumns[eventView.cursorField];
    const store::Event* e = cursorEvent();
    const int width = e != nullptr ? eventFieldWidth(*e, eventView.cursorField) : 1;
    adjustWhileHeld(eventView.cursorRow, start, start + width - 1, editCursorFieldWith);
    if (screen::doubleClick(0) != 0) {
        waitForButtonRelease(0);
        editCursorFieldWith(keys::Return);
    }
}

// A thumb drag walks by the difference, keeping the positions it reaches.
void thumbDragged() {
    const std::uint32_t target = eventView.bar.value;
    std::uint32_t at = cursorOrdinal();
    while (at < target && stepForward()) at = cursorOrdinal();
    while (at > target && stepBack()) at = cursorOrdinal();
    time::setNow(cursorTime());
    drawAllRows();
    repaint();
}

// True when the view took the mouse event.
bool handleMouse() {
    const int kind = screen::lastMouseEvent();
    if (kind == screen::kEventLeftPress) {
        // The bar gets the press first; a press that misses it is then tested against the view's
        // window.
        const int result = screen::scrollBarClick(eventView.bar);
        if (result == screen::kScrollDragged) {
            thumbDragged();
            return true;
        }
        if (result != screen::kScrollNoHit) {
            runMoveKey(scrollResultKey(result, true));  // Alt-Z and Ctrl-Z do nothing here
            return true;
        }
    }
    if (screen::mouseInWindow(window(), 0) == 0) return false;
    if (kind == screen::kEventLeftPress) leftPress();
    if (kind == screen::kEventRightPress) waitForButtonRelease(1);
    return true;
}

// ---- Keys ----------------------------------------------------------------------------------

bool isEditKey(int key) {
    return key == keys::Return || key == '+' || key == '-' || key == '[' || key == ']';
}

void space() {
    const store::Event* e = cursorEvent();
    if (e == nullptr) {
        screen::beep();
        return;
    }
    const store::Event copy = *e;
    if (auditionEvent(cursorTrack(), copy) == keys::Space) down();
}

// True when the view handled the key.
bool handleKey(int key) {
    if (isEditKey(key)) {
        if (cursorEvent() != nullptr) editCursorFieldWith(key);
        return true;
    }
    switch (key) {
        case keys::Ins:
            insertAtCursor();
            return true;
        case keys::Del:
            deleteAtCursor();
            return true;
        case '.':
            putBackDeleted();
            return true;
        // Outside space selecting, Space goes back to the view loop as not handled.
        case keys::Space:
            if (!isSpaceSelecting()) return false;
            space();
            return true;
        default:
            return runMoveKey(key);
    }
}

// ---- The six operations --------------------------------------------------------------------

bool EventViewOperations::open() {
    screen::Window* w = window();
    if (w == nullptr) return false;
    if (!createViewScrollBar(eventView.bar, kEventPage)) {
        internalError("Out of window memory", kModule, __LINE__);
        return false;
    }
    eventView.isOpen = true;
    buildAt(time::nowTick());
    drawAllRows();
    writeViewHeader(std::string(kEventViewHeader).c_str());
    repaint();
    return true;
}

void EventViewOperations::close() {
    screen::destroyScrollBar(eventView.bar);
    eventView.isOpen = false;
}

// While playing or recording every event goes to the command loop.
int EventViewOperations::run() {
    return runViewLoop({screen::kTopicEventView.data(), handleKey, handleMouse, true});
}

// Rebuilds at Now and draws into the window, but leaves the screen update to the caller; refresh()
// adds it and respects deferral.
void EventViewOperations::redraw() {
    if (!eventView.isOpen) return;
    buildAt(time::nowTick());
    drawAllRows();
    setThumb();
}

void EventViewOperations::refresh() {
    if (isRefreshDeferred() || !eventView.isOpen) return;
    redraw();
    screen::redrawScreen();
}

// One pass: walk down over what Now has passed (jumping to Now at most once when it is
// far ahead), or rebuild when Now went back. Never loops on the EndAll row.
void EventViewOperations::follow() {
    if (!eventView.isOpen || isRefreshDeferred()) return;
    if ((screen::shiftState() & screen::kShiftScrollLock) != 0) return;
    const store::Tick now = time::nowTick();
    if (now < eventView.followNow) {
        redraw();
        screen::redrawScreen();
        return;
    }
    bool isRepositioned = false;
    for (;;) {
        const store::Event* e = cursorEvent();
        // A waiting key ends the walk early. followNow still advances, and the next pass goes on
        // from the cursor's own event.
        if (e == nullptr || e->time >= now || screen::keyWaiting() != 0) break;
        // With Now at 2000, an event at 1600 is 400 ticks behind and is walked over row by row;
        // one at 1500 is 500 behind, past the reach of 480, so the streams are rebuilt at 2000.
        if (now - e->time > kFollowReach) {
            if (isRepositioned) break;
            isRepositioned = true;
            buildStreams(now);
            eventView.cursorRow = 0;
            drawAllRows();
            continue;
        }
        // movesNow is false because Now leads here: setting it to the cursor's time would pull it
        // back.
        if (!moveRow(true, false)) break;
    }
    eventView.followNow = now;
    repaint();
}

}  // namespace

void resetEventView() {
    // The bar's windows go with the windows module's own reset.
    eventView = {};
    registerView(kEventView, &operations);
}
TRAM_REGISTER_RESET(100, resetEventView);

View& eventViewOperations() {
    return operations;
}

void drawEventCursorRow() {
    if (window() != nullptr) drawWalkRow(eventView.cursorRow, true);
}

// Positions are kept rather than rebuilt at Now, but an insert or a delete can change which
// stream's next event comes first, so the current stream is chosen before anything is drawn.
void redrawEventsKeepingPositions() {
    chooseCurrentStream();
    drawAllRows();
    repaint();
}

}  // namespace tram::views
