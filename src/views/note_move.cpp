/*
 * Carries a note from pick-up to drop or discard, by mouse or by keys. pickUpNote copies the note
 * into a Move and lets one of the two carry loops run; these change Now, the cursor and the Move's
 * duration but not the list. When the loop ends, drop reads the note's new time from Now and its
 * key from the cursor, or a discard deletes the original. The index in Move must stay valid
 * throughout, so the whole carry lies between beginFieldEdit and endFieldEdit.
 */
#include "views/note_move.h"

#include <algorithm>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/sound.h"
#include "time/markers.h"
#include "views/note_view.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

struct Move {
    int index = 0;  // the picked-up note in the list
    store::Event note{};
    // Kept apart from the note's own 16-bit field, so that adding 15 near the limit cannot wrap
    // before it is capped.
    std::uint32_t duration = 0;
    bool isCopy = false;
};

// The mouse layer reports Alt on a click as Shift, since terminals keep Shift+click.
bool isShiftHeld() {
    return (screen::shiftState() & (screen::kShiftLeft | screen::kShiftRight)) != 0;
}

// The full redraw comes first, because the header and the moving bar are drawn over it.
void showMove(const Move& m) {
    drawNoteView(time::nowTick(), false);
    writeMovingHeader(cursorKey(), m.duration);
    drawMovingBar(m.duration);
    setNoteBars();
    screen::redrawScreen();
}

bool isDurationKey(int key) {
    return key == '+' || key == '-' || key == '[' || key == ']';
}

// The cursor follows the pointer's cell; outside the area the view scrolls one
// column or key a clock tick. Ends when the button comes up (true: drop) or Del (discard).
bool carryWithMouse(Move& m) {
    const screen::KeysWhileHeld keysWhileHeld;  // "+", "-", "[", "]" and Del come during the drag
    for (;;) {
        // A quit request ends the carry as a drop, just like the release of the button.
        if (screen::mouseButtonDown(0) == 0 || screen::isQuitRequested()) return true;
        // Cells relative to the note area, so they compare directly with the cursor; the origins
        // are added back for scrollTowardsPointer, which takes screen cells.
        const int row = screen::mouse.y / screen::kPixelsPerCell - kViewOriginRow;
        const int column =
            screen::mouse.x / screen::kPixelsPerCell - kViewOriginColumn - kNoteAreaColumn;
        const bool isInside =
            row >= 0 && row < kNoteRows && column >= 0 && column < kNoteAreaColumns;
        if (!isInside) {
            scrollTowardsPointer(row + kViewOriginRow,
                                 column + kViewOriginColumn + kNoteAreaColumn);
            showMove(m);
        } else if (row != noteView.cursorRow || column != noteView.cursorColumn) {
            noteView.cursorRow = row;
            // The column is passed on through Now, which drop later uses as the note's time.
            time::setNow(timeOfColumn(noteScale(), column));
            showMove(m);
        }
        // Empties the key queue on each tick, so several duration steps typed within one tick all
        // count.
        while (isKeyWaiting()) {
            const int key = screen::readKey();
            if (key == keys::Del) return false;
            if (isDurationKey(key)) {
                m.duration = adjustedDuration(m.duration, key);
                showMove(m);
            }
        }
        screen::waitOneTick();
    }
}

bool carryWithKeys(Move& m) {
    for (;;) {
        const int key = screen::waitEvent();
        if (key == keys::Quit || key == keys::Del) return false;
        if (key == keys::Return) return true;
        if (isDurationKey(key))
            m.duration = adjustedDuration(m.duration, key);
        else if (key == screen::kMouseEventCode || !runNoteMoveKey(key))
            continue;
        showMove(m);
    }
}

void drop(const Move& m) {
    const Tick now = time::nowTick();
    store::EventList& list = noteList();
    // Too late a time leaves the list as it was: a moved note keeps its old place and a copy is
    // not inserted.
    if (now > store::kMaxEventTime) {
        screen::beep();
        return;
    }
    store::Event e = m.note;
    e.time = now;
    e.data1 = static_cast<std::uint8_t>(cursorKey());
    e.duration = static_cast<std::uint16_t>(m.duration);
    if (m.isCopy) {
        // The copy goes in ahead of events already at Now, unlike insertNoteAtCursor, which puts
        // its note behind them.
        if (!store::insertEvent(list, store::findFirstAtOrAfter(list, now), e))
            reportError("Not enough memory", "");
        return;
    }
    // Written while the index still names the note; moveEventTime may then give the entry another
    // place in the list.
    store::eventAddress(list)[m.index] = e;
    store::moveEventTime(list, static_cast<std::uint32_t>(m.index), now);
}

}  // namespace

std::uint32_t adjustedDuration(std::uint32_t duration, int key) {
    switch (key) {
        case '+':
            return std::min(duration + 1, kMaxNoteDuration);
        case '-':
            return duration > 1 ? duration - 1 : duration;
        case '[':
            // 16 steps to 1, but 15 stays 15, since the step would reach 0.
            return duration > 15 ? duration - 15 : duration;
        case ']':
            return std::min(duration + 15, kMaxNoteDuration);
        default:
            return duration;
    }
}

bool pickUpNote(bool isMouse) {
    const int index = noteUnderCursor();
    if (index < 0) return false;
    Move m;
    m.index = index;
    m.note = store::eventAddress(noteList())[index];
    m.duration = m.note.duration;
    m.isCopy = isShiftHeld();
    // Only a moved note is hidden; the original of a copy stays in sight.
    if (!m.isCopy) noteView.hiddenIndex = index;
    beginFieldEdit();
    // Now goes to the note's start even when the cursor was further along it, so Enter pressed at
    // once with no move drops it at its old time.
    time::setNow(m.note.time);
    showMove(m);
    const bool isDropped = isMouse ? carryWithMouse(m) : carryWithKeys(m);
    // Reset before the list changes, after which the index could name another event.
    noteView.hiddenIndex = -1;
    if (isDropped)
        drop(m);
    else if (!m.isCopy)
        store::deleteEvent(noteList(), static_cast<std::uint32_t>(m.index));
    endFieldEdit();
    writeNoteHeader();
    // A discarded copy has changed nothing in the list, so a refresh of the view is enough.
    if (isDropped || !m.isCopy)
        noteListChanged();
    else
        noteViewOperations().refresh();
    return true;
}

}  // namespace tram::views
