/*
 * Moves the current track and the window's first track together and redraws as little as each move
 * allows. A key finds its function in kRowKeys; that function sets the new position through
 * placeTrackRows and then draws, in that order, because rows are drawn from the new state. Moves
 * within the window draw two rows, one-line scrolls shift the contents and draw up to three, and
 * larger jumps draw the whole window. Selection keys and paint-select draw through the same
 * TrackRows callbacks.
 */
#include "views/track_rows.h"

#include <algorithm>

#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/mouse.h"
#include "screen/window.h"
#include "store/track_table.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

constexpr int kRows = kViewRows;
// The highest first track that still fills the window: 256 - 16 = 240.
constexpr int kLastTop = store::kTrackCount - kRows;

int& topTrack() {
    return viewFramework.topTrack;
}

int cursorRow() {
    return store::currentTrack() - topTrack();
}

// A view may have no bar, or one without a window yet; both are skipped.
void setThumb(const TrackRows& rows) {
    if (rows.bar != nullptr && rows.bar->window != nullptr)
        screen::setScrollValue(*rows.bar, static_cast<std::uint32_t>(topTrack()));
}

// A negative third means none. The same track may be passed twice, which merely draws it again.
void drawRows(const TrackRows& rows, int first, int second, int third = -1) {
    rows.drawRow(first);
    rows.drawRow(second);
    if (third >= 0) rows.drawRow(third);
    setThumb(rows);
    screen::redrawScreen();
}

// Scrolls the list and moves the cursor track with it, so the cursor's window row stays: top 10
// and track 15 become 9 and 14, both row 5.
void lineUp(const TrackRows& rows) {
    if (topTrack() == 0) return;
    const int old = store::currentTrack();
    placeTrackRows(rows, old - 1, topTrack() - 1);
    screen::scrollWindow(viewFramework.viewWindow, -1);
    // The old row moved down with the contents: its markers and cursor go.
    drawRows(rows, topTrack(), store::currentTrack(), old);
}

// The mirror of lineUp: it stops once the last track is visible and draws the row that appears at
// the bottom.
void lineDown(const TrackRows& rows) {
    if (topTrack() + kRows >= store::kTrackCount) return;
    const int old = store::currentTrack();
    placeTrackRows(rows, old + 1, topTrack() + 1);
    screen::scrollWindow(viewFramework.viewWindow, 1);
    drawRows(rows, topTrack() + kRows - 1, store::currentTrack(), old);
}

void home(const TrackRows& rows) {
    if (store::currentTrack() == 0) return;
    placeTrackRows(rows, 0, 0);
    redrawTrackRows(rows);
}

void end(const TrackRows& rows) {
    if (store::currentTrack() == store::kTrackCount - 1) return;
    placeTrackRows(rows, store::kTrackCount - 1, kLastTop);
    redrawTrackRows(rows);
}

// Keeps the cursor's window row: top 20 and track 25 become 4 and 9. With less than a page above,
// it goes to track 0 instead.
void pageUp(const TrackRows& rows) {
    if (topTrack() < kRows) return home(rows);
    placeTrackRows(rows, store::currentTrack() - kRows, topTrack() - kRows);
    redrawTrackRows(rows);
}

// From top 223 a full page leads to 239; from 224 the test reaches 256 and the last track becomes
// current.
void pageDown(const TrackRows& rows) {
    if (topTrack() + 2 * kRows >= store::kTrackCount) return end(rows);
    placeTrackRows(rows, store::currentTrack() + kRows, topTrack() + kRows);
    redrawTrackRows(rows);
}

// Inside the window only the rows left and entered are drawn; at the top row lineUp scrolls
// instead.
void up(const TrackRows& rows) {
    const int old = store::currentTrack();
    if (old == 0) return;
    if (cursorRow() == 0) return lineUp(rows);
    placeTrackRows(rows, old - 1, topTrack());
    drawRows(rows, old, old - 1);
}

void down(const TrackRows& rows) {
    const int old = store::currentTrack();
    if (old == store::kTrackCount - 1) return;
    if (cursorRow() == kRows - 1) return lineDown(rows);
    placeTrackRows(rows, old + 1, topTrack());
    drawRows(rows, old, old + 1);
}

// Legend: key, what it does.
struct RowKey {
    int key;
    void (*move)(const TrackRows&);
};
constexpr RowKey kRowKeys[] = {
    {keys::Up, up},       {keys::Down, down},     {keys::AltZ, lineUp}, {keys::CtrlZ, lineDown},
    {keys::PgUp, pageUp}, {keys::PgDn, pageDown}, {keys::Home, home},   {keys::End, end},
};

bool isTrackSelected(int track) {
    return store::isSelected(store::trackTable.tracks[static_cast<std::size_t>(track)]);
}

}  // namespace

// Only top is clamped, so callers must pass a valid track. The cursor row is worked out last
// because it needs both new values. Nothing is drawn here.
void placeTrackRows(const TrackRows& rows, int track, int top) {
    topTrack() = std::clamp(top, 0, kLastTop);
    store::setCurrentTrack(track);
    if (rows.cursorRow != nullptr) *rows.cursorRow = cursorRow();
}

void redrawTrackRows(const TrackRows& rows) {
    for (int t = topTrack(); t < std::min(topTrack() + kRows, store::kTrackCount); ++t)
        rows.drawRow(t);
    setThumb(rows);
    screen::redrawScreen();
}

bool runTrackRowKey(const TrackRows& rows, int key) {
    for (const RowKey& k : kRowKeys) {
        if (k.key == key) {
            k.move(rows);
            return true;
        }
    }
    return false;
}

// A change to one row draws the current track alone. False lets the caller try the key elsewhere.
bool runTrackSelectionKey(const TrackRows& rows, int key, void (*refreshAll)()) {
    switch (handleSelectionKey(key)) {
        case SelectionKeyResult::AllChanged:
            refreshAll();
            return true;
        case SelectionKeyResult::RowChanged:
            rows.drawRow(store::currentTrack());
            screen::refreshWindow(viewFramework.viewWindow);
            return true;
        case SelectionKeyResult::Done:
            return true;
        case SelectionKeyResult::NotHandled:
            break;
    }
    return false;
}

void paintSelectTracks(const TrackRows& rows, int windowRow) {
    screen::Window* w = viewFramework.viewWindow;
    const int first = topTrack() + windowRow;
    store::toggleSelected(first);
    // The first row's new state is what gets painted: starting on a selected track deselects every
    // row passed over.
    const bool isOn = isTrackSelected(first);
    rows.drawRow(first);
    screen::refreshWindow(w);
    // A quit request also ends the loop, even with the button still held.
    while (screen::mouseButtonDown(1) != 0 && !screen::isQuitRequested()) {
        const int r = screen::mouseRowIn(w, 1);
        if (r >= 0) {
            const int t = topTrack() + r;
            // Rows already in that state are skipped, so a resting pointer causes no redraws.
            if (isTrackSelected(t) != isOn) {
                store::setSelected(t, isOn);
                rows.drawRow(t);
                screen::refreshWindow(w);
            }
        }
        screen::waitOneTick();
    }
    // The double click replaces whatever was painted with the first row alone, so all visible rows
    // are drawn again.
    if (screen::doubleClick(1) != 0) {
        waitForButtonRelease(1);
        store::selectNone();
        store::setSelected(first, true);
        redrawTrackRows(rows);
    }
}

// Needs a bar, unlike setThumb. Near the end only the top is clamped: value 250 gives top 240 with
// the cursor on row 10.
void trackRowsThumbDragged(const TrackRows& rows) {
    const int value = static_cast<int>(rows.bar->value);
    placeTrackRows(rows, value, value);
    redrawTrackRows(rows);
}

}  // namespace tram::views
