/*
 * Shows a window of track rows and turns keys, clicks and scroll-bar hits into cursor moves,
 * selection changes and in-place edits. The framework enters through the operations object; run
 * hands handleKey and handleMouse to the shared loop, and each answers false to pass an event back
 * to the command loop. The current track, the first track shown and trackView's cursor row have to
 * agree, so row moves go through place and the shared row helpers, which reach this view's state
 * through kRowClient. An edit sets the framework's busy flag, and refreshes asked for meanwhile
 * run after it ends.
 */
#include "views/track_view.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/scroll_bar.h"
#include "screen/step_keys.h"
#include "store/track_table.h"
#include "views/track_column_editors.h"
#include "views/track_rows.h"

namespace tram::views {

namespace keys = platform::key_codes;
using store::Track;
using store::trackTable;

TrackViewState trackView;

namespace {

constexpr int kRows = kViewRows;
// With 256 tracks and 16 rows this is 240: rows 0 to 15 then show tracks 240 to 255 and no row is
// left empty.
constexpr int kLastTop = store::kTrackCount - kRows;
constexpr std::uint8_t kSelectedMark = 16;  // right-pointing triangle
constexpr std::uint8_t kCurrentMark = 26;   // right arrow
constexpr std::uint8_t kSelectedMarkRight = 17;
constexpr std::uint8_t kCurrentMarkRight = 27;
constexpr int kNameWidth = 15;

class TrackViewOperations final : public View {
  public:
    bool open() override;
    void close() override;
    int run() override;
    void redraw() override;
    void refresh() override;
    void follow() override;
};

TrackViewOperations operations;

// A reference into the framework's state, which the Measure view shares, so a change here also
// moves that view's first row.
int& topTrack() {
    return viewFramework.topTrack;
}

screen::Window* window() {
    return viewFramework.viewWindow;
}

std::string nameOrHyphens(store::Handle name) {
    const std::string_view text = store::nameText(name);
    return text.empty() ? std::string(kNameWidth, '-') : std::string(text);
}

// The archive test comes first, so a track that is both archived and muted reads "arch".
const char* statText(const Track& t) {
    if (store::isArchived(t)) return "arch";
    return store::isMuted(t) ? "mute" : "PLAY";
}

// Draws a track only if it lies in the window: with topTrack 10, track 25 goes to row 15 and track
// 26 is skipped. The screen is not repainted; callers do that after their last row.
void drawRow(int track) {
    screen::Window* w = window();
    const int row = track - topTrack();
    if (w == nullptr || row < 0 || row >= kRows || track >= store::kTrackCount) return;
    const Track& t = trackTable.tracks[track];
    const bool isCurrent = track == store::currentTrack();
    const bool isHighlighted = store::isSelected(t) || isCurrent;
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::ViewsWindows);
    const std::uint8_t savedForeground = w->foreground;
    const std::uint8_t savedBackground = w->background;
    screen::setWindowColours(w, isHighlighted ? colours.highlighted : colours.normal,
                             colours.background);
    screen::setCursor(w, row, 0);
    screen::writeRaw(w, trackRowText(track));
    // The cursor's field gets the normal colours reversed. This has to follow writeRaw, which
    // writes the whole row. The end column is inclusive: Name starts at 5 with width 15, so cells
    // 5 to 19 change.
    if (isCurrent) {
        const TrackColumn& c = kTrackColumns[static_cast<std::size_t>(trackView.cursorColumn)];
        screen::recolourArea(w, row, c.start, row, c.start + c.width - 1, colours.background,
                             colours.normal);
    }
    screen::setWindowColours(w, savedForeground, savedBackground);
}

void drawAllRows() {
    for (int t = topTrack(); t < std::min(topTrack() + kRows, store::kTrackCount); ++t) drawRow(t);
}

// Holds addresses of trackView's fields, not copies. They stay good across resetTrackView because
// it assigns to the same object.
const TrackRows kRowClient{drawRow, &trackView.cursorRow, &trackView.bar};

void fullRedraw() {
    redrawTrackRows(kRowClient);
}

void place(int track, int top) {
    placeTrackRows(kRowClient, track, top);
}

// Stops at columns 0 and 9 without wrapping. The key still counts as handled there, since
// runKeyAction reports that an action was found, not that it moved.
void moveColumn(int delta) {
    const int next = trackView.cursorColumn + delta;
    if (next < 0 || next > kLastCursorColumn) return;
    trackView.cursorColumn = next;
    drawRow(store::currentTrack());
    screen::refreshWindow(window());
}

// One table for every key that moves the cursor.
constexpr KeyAction kMoveKeys[] = {
    {keys::Left, [] { moveColumn(-1); }},
    {keys::Right, [] { moveColumn(1); }},
};

bool runMoveKey(int key) {
    if (runTrackRowKey(kRowClient, key)) return true;
    return runKeyAction(kMoveKeys, key);
}

bool isEditKey(int key) {
    return key == keys::Return || screen::isStepKey(key);
}

// ---- Mouse ---------------------------------------------------------------------------------

void adjustWhileHeld() {
    const TrackColumn& c = kTrackColumns[static_cast<std::size_t>(trackView.cursorColumn)];
    // The views:: prefix is needed: the function of the same name here hides the framework's
    // four-argument one. Each motion report then edits the cursor's field through editTrackColumn.
    views::adjustWhileHeld(trackView.cursorRow, c.start, c.start + c.width - 1, editTrackColumn);
}

void leftPress() {
    const int column = trackColumnAt(screen::mouseColumnIn(window(), 0));
    const int row = screen::mouseRowIn(window(), 0);
    if (column < 0 || row < 0) {
        waitForButtonRelease(0);
        return;
    }
    // The column is set before place so that drawing shows the new field. Passing the present
    // topTrack keeps the window from scrolling: with topTrack 32, a click on row 5 goes to track
    // 37.
    trackView.cursorColumn = column;
    place(topTrack() + row, topTrack());
    drawAllRows();
    screen::redrawScreen();
    adjustWhileHeld();
    if (screen::doubleClick(0) != 0) {
        waitForButtonRelease(0);
        editTrackColumn(keys::Return);
    }
}

void rightPress() {
    const int row = screen::mouseRowIn(window(), 0);
    if (row < 0) {
        waitForButtonRelease(1);
        return;
    }
    paintSelectTracks(kRowClient, row);
}

// True when the view took the mouse event.
bool handleMouse() {
    const int kind = screen::lastMouseEvent();
    // The bar is tried before the window test because it stands outside the view window, where
    // that test would hand the click back. A drag is tested first, as scrollResultKey gives 0 for
    // it.
    if (kind == screen::kEventLeftPress) {
        const int result = screen::scrollBarClick(trackView.bar);
        if (result == screen::kScrollDragged) {
            trackRowsThumbDragged(kRowClient);
            return true;
        }
        if (const int key = scrollResultKey(result, true); key != 0) {
            runTrackRowKey(kRowClient, key);
            return true;
        }
    }
    if (screen::mouseInWindow(window(), 0) == 0) return false;
    if (kind == screen::kEventLeftPress) leftPress();
    if (kind == screen::kEventRightPress) rightPress();
    return true;
}

// True when the view handled the key.
bool handleKey(int key) {
    // Edit keys are taken first, so the selection and movement tables do not see them.
    if (isEditKey(key)) {
        editTrackColumn(key);
        return true;
    }
    if (runTrackSelectionKey(kRowClient, key, [] { operations.refresh(); })) return true;
    return runMoveKey(key);
}

// ---- The five operations -------------------------------------------------------------------

bool TrackViewOperations::open() {
    screen::Window* w = window();
    if (w == nullptr || !createViewScrollBar(trackView.bar, kRows)) return false;
    screen::setScrollRange(trackView.bar, kLastTop);
    screen::clearWindow(w);
    // Keep the cursor's track on screen, whatever moved it while the view was closed.
    const int top =
        std::clamp(topTrack(), store::currentTrack() - kRows + 1, store::currentTrack());
    // If the current track is 50 and topTrack was 20, the clamp to 35..50 gives 35 and the track
    // lands on the bottom row. A topTrack that already shows the track is kept.
    place(store::currentTrack(), top);
    writeViewHeader(std::string(kTrackViewHeader).c_str());
    trackView.isOpen = true;
    fullRedraw();
    return true;
}

void TrackViewOperations::close() {
    screen::destroyScrollBar(trackView.bar);
    trackView.isOpen = false;
}

int TrackViewOperations::run() {
    // endsWhilePlaying stays false, so the view goes on handling its own keys during playback.
    return runViewLoop({screen::kTopicTrackView.data(), handleKey, handleMouse});
}

void TrackViewOperations::redraw() {
    drawAllRows();
    if (trackView.bar.window != nullptr) screen::setScrollValue(trackView.bar, topTrack());
}

void TrackViewOperations::refresh() {
    // isRefreshDeferred does more than answer: during an edit it records the request, which
    // editTrackColumn carries out when the editor ends.
    if (isRefreshDeferred() || !trackView.isOpen) return;
    redraw();
    screen::redrawScreen();
}

// Now is not shown here.
void TrackViewOperations::follow() {
    screen::redrawScreen();
}

}  // namespace

void resetTrackView() {
    // The bar's windows go with the windows module's own reset.
    trackView = {};
    // The framework's reset keeps its registered views, so the two resets may run in either order.
    registerView(kTrackView, &operations);
}
TRAM_REGISTER_RESET(100, resetTrackView);

View& trackViewOperations() {
    return operations;
}

std::string trackRowText(int track) {
    const Track& t = trackTable.tracks[static_cast<std::size_t>(std::clamp(track, 0, 255))];
    const bool isCurrent = track == store::currentTrack();
    const bool isSelected = store::isSelected(t);
    // Selection wins over the cursor for the marks; a selected current track is still told apart
    // by its reversed field.
    const int left = isSelected ? kSelectedMark : isCurrent ? kCurrentMark : ' ';
    const int right = isSelected ? kSelectedMarkRight : isCurrent ? kCurrentMarkRight : ' ';
    char row[kViewColumns + 1];
    // The field widths must match the start columns in kTrackColumns, which place the cursor and
    // the mouse hits. Port and channel are stored from 0 and shown from 1.
    std::snprintf(
        row, sizeof row, "%c%3u %-15.15s %-15.15s %-4s %-4s %+4d %+4d %+6d %2u %2u %5u %c", left,
        static_cast<unsigned>(track + 1), nameOrHyphens(t.name).c_str(),
        nameOrHyphens(t.name2).c_str(), statText(t), store::isLooped(t) ? "YES" : "no ", t.keyPlus,
        t.velPlus, t.offset, static_cast<unsigned>(t.port + 1),
        static_cast<unsigned>(t.channel + 1), static_cast<unsigned>(t.events.count), right);
    std::string text(row);
    // The format gives 77 characters when the numbers fit their fields; padding to 78 overwrites
    // the window's last column too.
    text.resize(kViewColumns, ' ');
    return text;
}

int trackColumnAt(int windowColumn) {
    if (windowColumn < 0 || windowColumn >= kTrackColumns[kTrackColumnCount - 1].start) return -1;
    int index = 0;
    // Keeps the last field that starts at or before the click, so a gap belongs to the field on
    // its left: 20 gives Name, 64 gives Offset and 65 gives Pt. Column 0 gives Num.
    for (int i = 1; i <= kLastCursorColumn; ++i)
        if (windowColumn >= kTrackColumns[static_cast<std::size_t>(i)].start) index = i;
    return index;
}

void goToTrack(int track) {
    // With the cursor on row 5, track 100 gives top 95 and the row is kept; track 3 gives top 0,
    // row 3; track 250 gives top 240, row 10.
    const int v = std::clamp(track, 0, store::kTrackCount - 1);
    if (v < trackView.cursorRow)
        place(v, 0);
    else if (v > kLastTop)
        place(v, kLastTop);
    else
        place(v, v - trackView.cursorRow);
    viewFramework.isRefreshPending = true;
}

void editTrackColumn(int key) {
    screen::Window* w = window();
    if (w == nullptr) return;
    beginFieldEdit();
    screen::swapWindowColours(w);
    runColumnEditor(trackView.cursorColumn, key);
    // The busy flag must be cleared before the refresh below, or that refresh would only be
    // deferred again. The second colour swap undoes the first, so the two must stay paired.
    const bool isRefreshDue = endFieldEdit();
    screen::swapWindowColours(w);
    drawRow(store::currentTrack());
    screen::refreshWindow(w);
    if (isRefreshDue) operations.refresh();
}

}  // namespace tram::views
