/*
 * Asks for a direction, searches the track's time-ordered event list from Now and the cursor's
 * key, and moves the view onto the note found. findNote runs the steps in turn: the prompt,
 * findNoteFrom, then goTo. The search returns an index or nothing and leaves the view alone; the
 * view changes in goTo. The early stops in both searches rely on the list being sorted by time.
 */
#include "views/note_find.h"

#include <algorithm>
#include <cstdlib>

#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "time/markers.h"
#include "views/note_view.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

// The low four bits of the status hold the channel, so they are masked off: 0x90 and 0x95 both
// count as notes.
bool isNote(const store::Event& e) {
    return (e.status & 0xF0) == 0x90;
}

// Serves times and keys alike. Signed 64-bit arguments, the smaller taken from the larger, keep
// tick differences from wrapping: 40 and 100 give 60 in either order.
std::int64_t distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}

// Up: the lowest key above; Down: the highest below; then the nearest in time.
std::optional<std::uint32_t> findVertical(const store::EventList& list, const NoteScale& scale,
                                          Tick now, int key, bool isUp) {
    const store::Event* e = store::eventAddress(list);
    std::optional<std::uint32_t> best;
    const Tick right = rightEdge(scale);
    for (std::uint32_t i = store::findFirstAtOrAfter(list, scale.leftTime); i < list.count; ++i) {
        // Times only grow from here on, so nothing later in the list can qualify.
        if (e[i].time > right) break;
        if (!isNote(e[i]) || (isUp ? e[i].data1 <= key : e[i].data1 >= key)) continue;
        if (!best) {
            best = i;
            continue;
        }
        const store::Event& b = e[*best];
        // Going up from key 60, a 64 replaces a 67 whatever their times. A second 64 replaces the
        // first only when strictly nearer to Now, so on a tie the earlier entry stays.
        const bool isNearerKey = isUp ? e[i].data1 < b.data1 : e[i].data1 > b.data1;
        if (isNearerKey ||
            (e[i].data1 == b.data1 && distance(e[i].time, now) < distance(b.time, now)))
            best = i;
    }
    return best;
}

// Left: the latest note before Now; Right: the earliest after; then the nearest key.
std::optional<std::uint32_t> findHorizontal(const store::EventList& list, Tick now, int key,
                                            bool isRight) {
    if (list.count == 0) return std::nullopt;
    const store::Event* e = store::eventAddress(list);
    std::uint32_t start = store::findFirstAtOrAfter(list, now);
    // With nothing at or after Now, Left still needs the last event as its first candidate; Right
    // skips it in consider because it lies before Now. The empty list is ruled out above, as count
    // - 1 would wrap.
    if (start >= list.count) start = list.count - 1;
    std::optional<std::uint32_t> best;
    // Returns false to end the walk. Going right from time 100 and key 60, notes 70 and 61 at time
    // 120 leave 61 as the best, and a note at 150 stops the search. Events at Now itself are
    // passed over.
    const auto consider = [&](std::uint32_t i) {
        if (!isNote(e[i]) || (isRight ? e[i].time <= now : e[i].time >= now)) return true;
        if (best && e[i].time != e[*best].time) return false;  // past the nearest time
        if (!best || distance(e[i].data1, key) < distance(e[*best].data1, key)) best = i;
        return true;
    };
    if (isRight) {
        for (std::uint32_t i = start; i < list.count; ++i)
            if (!consider(i)) break;
    } else {
        // The test comes before the decrement, so the unsigned index takes the values start down
        // to 0 inside the loop.
        for (std::uint32_t i = start + 1; i-- > 0;)
            if (!consider(i)) break;
    }
    return best;
}

std::optional<FindDirection> askDirection() {
    screen::showMessage("FIND: Press direction key: <Up>, <Down>, <Left>, or <Right> . . . .");
    // The prompt has to be on the screen before waitEvent blocks.
    screen::redrawScreen();
    const int key = screen::waitEvent();
    screen::clearMessageLine();
    switch (key) {
        case keys::Up:
            return FindDirection::Up;
        case keys::Down:
            return FindDirection::Down;
        case keys::Left:
            return FindDirection::Left;
        case keys::Right:
            return FindDirection::Right;
        case keys::Escape:
        case keys::Quit:
            return std::nullopt;
        default:
            screen::beep();
            return std::nullopt;
    }
}

// Onto the note's cell when it is in sight; else its key comes to the cursor's row
// (or as near as the ends of the keyboard let it, the cursor then on its row).
void goTo(const store::Event& note) {
    const int top = note.data1 + noteView.cursorRow;
    const bool isInSight = isTimeVisible(noteScale(), note.time) && note.data1 >= bottomPitch() &&
                           note.data1 <= noteView.topPitch;
    if (!isInSight) {
        // Row 0 shows topPitch and each row below it one key less. Key 5 with the cursor on row 3
        // asks for top 8; the clamp raises it to 15, the lowest top that fills all 16 rows, and
        // the cursor row becomes 10.
        noteView.topPitch = std::clamp(top, kNoteRows - 1, kTopKey);
        noteView.cursorRow = noteView.topPitch - note.data1;
    } else {
        noteView.cursorRow = noteView.topPitch - note.data1;
    }
    moveNowAndDraw(note.time);
}

}  // namespace

// The scale matters to Up and Down alone; Left and Right may find a note far outside the visible
// span.
std::optional<std::uint32_t> findNoteFrom(const store::EventList& list, const NoteScale& scale,
                                          Tick now, int key, FindDirection direction) {
    switch (direction) {
        case FindDirection::Up:
        case FindDirection::Down:
            return findVertical(list, scale, now, key, direction == FindDirection::Up);
        case FindDirection::Left:
        case FindDirection::Right:
            return findHorizontal(list, now, key, direction == FindDirection::Right);
    }
    return std::nullopt;
}

void findNote() {
    const std::optional<FindDirection> direction = askDirection();
    // A wrong key has already beeped in askDirection, and Escape or Quit leaves silently.
    if (!direction) return;
    const std::optional<std::uint32_t> found =
        findNoteFrom(noteList(), noteScale(), time::nowTick(), cursorKey(), *direction);
    if (!found) {
        screen::beep();
        return;
    }
    goTo(store::eventAddress(noteList())[*found]);
}

}  // namespace tram::views
