/*
 * Draws a text grid of tracks against measures and moves its cursor, Now and the current track in
 * answer to keys, clicks and playback. The view loop hands input to handleKey and handleMouse; a
 * move sets Now, and placeMeasure turns a measure into a grid position. The grid's state is shared
 * through measureView, while the top track is held by the framework. open must build the bars and
 * set isOpen first, since redraw, refresh and follow do nothing before that.
 */
#include "views/measure_view.h"

#include <algorithm>
#include <cstdio>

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
#include "time/markers.h"
#include "time/meter_map.h"
#include "views/mark_goto_commands.h"
#include "views/measure_edits.h"
#include "views/track_rows.h"

namespace tram::views {

namespace keys = platform::key_codes;
using store::Tick;

MeasureViewState measureView;

namespace {

constexpr std::string_view kModule = "measwin";
constexpr int kRows = kViewRows;
constexpr int kLastTop = store::kTrackCount - kRows;
constexpr int kHorizontalBarRow = kViewOriginRow + kViewRows;

class MeasureViewOperations final : public View {
  public:
    bool open() override;
    void close() override;
    int run() override;
    void redraw() override;
    void refresh() override;
    void follow() override;
};

MeasureViewOperations operations;

screen::Window* window() {
    return viewFramework.viewWindow;
}

bool isLit(int track) {
    return store::isSelected(store::trackTable.tracks[static_cast<std::size_t>(track)]) ||
           track == store::currentTrack();
}

// A track outside the visible rows is ignored. The colouring goes from wide to narrow: the whole
// row, the name and right marker, the From..Thru cells, then the cursor cell. Each step overrides
// the one before, so the order matters.
void drawRow(int track) {
    screen::Window* w = window();
    const int row = track - viewFramework.topTrack;
    if (w == nullptr || row < 0 || row >= kRows || track >= store::kTrackCount) return;
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::ViewsWindows);
    const bool lit = isLit(track);
    const int text = lit ? colours.highlighted : colours.normal;
    screen::setCursor(w, row, 0);
    screen::writeRaw(w, measureRowText(track));
    screen::recolourArea(w, row, 0, row, kViewColumns - 1, colours.normal, colours.background);
    screen::recolourArea(w, row, 2, row, 22, text, colours.background);
    screen::recolourArea(w, row, 76, row, 76, text, colours.background);
    if (lit) {
        // The region is cut to the grid. With firstMeasure 20, From in measure index 10 and Thru
        // in index 30, the raw columns -10 and 10 become 0 and 10. A region wholly off either side
        // leaves first greater than last, and nothing is lit.
        const int first =
            std::max(measureIndexOf(time::markers.from) - measureView.firstMeasure, 0);
        const int last = std::min(measureIndexOf(time::markers.thru) - measureView.firstMeasure,
                                  kMeasureColumns - 1);
        if (first <= last)
            screen::recolourArea(w, row, kMeasureGridStart + first, row, kMeasureGridStart + last,
                                 colours.highlighted, colours.background);
    }
    if (track == store::currentTrack()) {
        const int c = kMeasureGridStart + measureView.cursorColumn;
        screen::recolourArea(w, row, c, row, c, colours.background | 0x80, colours.normal);
    }
}

const TrackRows kRowClient{drawRow, &measureView.cursorRow, &measureView.vertical};

void writeLabels() {
    screen::Window* frame = screen::windows.root;
    if (frame == nullptr) return;
    const int at = kHeaderColumn + kMeasureGridStart;
    screen::printAt(frame, kHeaderRow, at, "%-*s", kViewColumns - kMeasureGridStart, "");
    for (int c = 0; c <= kLastLabelColumn; ++c) {
        const int m = measureView.firstMeasure + c;
        // m counts from 0 and the label from 1, so labels fall on measures 1, 9, 17 and so on.
        if (m % 8 == 0) screen::printAt(frame, kHeaderRow, at + c, "\x19%-5u", m + 1);
    }
}

// A bar without a window is skipped. The horizontal range is set again on each call because it
// follows the song end, which edits can move; the vertical range is set once, in open.
void setBars() {
    if (measureView.vertical.window != nullptr)
        screen::setScrollValue(measureView.vertical,
                               static_cast<std::uint32_t>(viewFramework.topTrack));
    if (measureView.horizontal.window != nullptr) {
        screen::setScrollRange(measureView.horizontal,
                               static_cast<std::uint32_t>(measureIndexOf(store::songEnd())));
        screen::setScrollValue(measureView.horizontal,
                               static_cast<std::uint32_t>(measureView.measureIndex));
    }
}

void fullDraw() {
    screen::clearWindow(window());
    for (int t = viewFramework.topTrack; t < viewFramework.topTrack + kRows; ++t) drawRow(t);
    writeLabels();
    setBars();
    // follow compares Now with this value to tell whether time has gone back.
    measureView.followNow = time::nowTick();
}

// The cursor on measure `index`: within the grid it keeps the grid, else it is anchored.
void placeMeasure(int index) {
    measureView.measureIndex = index;
    const int column = index - measureView.firstMeasure;
    if (column < 0 || column >= kMeasureColumns) {
        // A target outside the grid goes to column 25 and the grid moves under it: index 100 gives
        // firstMeasure 75. The minimum keeps firstMeasure from going negative, so index 10 lands
        // in column 10 with firstMeasure 0.
        measureView.cursorColumn = std::min(index, kMeasureAnchorColumn);
        measureView.firstMeasure = index - measureView.cursorColumn;
    } else {
        measureView.cursorColumn = column;
    }
}

void repaint() {
    setBars();
    screen::redrawScreen();
}

// A step of the cursor's measure; Now follows unless only the cursor moves.
bool isReachable(int index) {
    // The start must lie within kMaxEventTime and after the start of the measure before. The
    // second test catches a conversion that has stopped growing, where two measures give the same
    // tick; index 0 has nothing before it to compare.
    const Tick start = measureStartOf(index);
    return start <= store::kMaxEventTime && (index == 0 || start > measureStartOf(index - 1));
}

void stepRight(bool movesNow) {
    const int next = measureView.measureIndex + 1;
    if (movesNow && !isReachable(next)) {
        screen::beep();
        return;
    }
    // Scrolling by one first keeps the cursor at the right edge: from firstMeasure 0 and column
    // 49, index 50 falls in column 49 of a grid starting at 1. Without this, placeMeasure would
    // see column 50 and put the cursor back in column 25.
    if (measureView.cursorColumn == kMeasureColumns - 1) ++measureView.firstMeasure;
    placeMeasure(next);
    if (movesNow) time::setNow(measureStartOf(next));
    fullDraw();
    repaint();
}

void stepLeft() {
    if (measureView.measureIndex == 0) return;
    // In column 0 firstMeasure equals measureIndex, which is not 0 here, so this cannot take it
    // below 0.
    if (measureView.cursorColumn == 0) --measureView.firstMeasure;
    placeMeasure(measureView.measureIndex - 1);
    time::setNow(measureStartOf(measureView.measureIndex));
    fullDraw();
    repaint();
}

// Only Now is set here; refresh works out the cursor and the grid from it. A backward jump that
// would pass the first measure stops there, so 20 less 50 gives 0, and one from index 0 does
// nothing, without a beep.
void jump(int delta) {
    if (delta < 0 && measureView.measureIndex == 0) return;
    const int index = std::max(measureView.measureIndex + delta, 0);
    if (!isReachable(index)) {
        screen::beep();
        return;
    }
    time::setNow(measureStartOf(index));
    operations.refresh();
}

void setThruAtMeasureEnd() {
    time::setThru(time::endOfMeasure(time::nowTick()));
    markersMovedRefresh();
}

// A held Del repeats without a key-up: one deletion, then Del waits for quiet input.
void deleteKey() {
    const std::uint32_t now = screen::readTicks();
    // With kDelQuietTicks at 4, a Del 3 ticks after the last one is a repeat and one 4 ticks after
    // is a new press. The unsigned difference stays right if the 32-bit count wraps.
    const bool isRepeat = measureView.isDelHeld && now - measureView.lastDelTick < kDelQuietTicks;
    // Stored for ignored repeats too, so the quiet time is counted from the latest Del.
    measureView.lastDelTick = now;
    if (isRepeat) return;
    measureView.isDelHeld = true;
    deleteMeasureAtNow();
    // Keys that piled up during the deletion are thrown away, whichever they are, and each one
    // restarts the quiet time. A quit request ends the loop.
    while (isKeyWaiting() && !screen::isQuitRequested()) {
        screen::readKey();
        measureView.lastDelTick = screen::readTicks();
    }
}

// Legend: key, refused while playing or recording, what it does.
struct MeasureKey {
    int key;
    bool isRefusedWhilePlaying;
    void (*act)();
};
constexpr MeasureKey kMeasureKeys[] = {
    {keys::Right, true, [] { stepRight(true); }},
    {keys::CtrlPgDn, true, [] { stepRight(true); }},
    {keys::Left, true, stepLeft},
    {keys::CtrlPgUp, true, stepLeft},
    {keys::Tab, true, [] { jump(kMeasureColumns); }},
    {keys::ShiftTab, true, [] { jump(-kMeasureColumns); }},
    {keys::F10, false, setThruAtMeasureEnd},
    {keys::Ins, true, insertMeasureAtNow},
    {keys::Del, true, deleteKey},
};

bool handleKey(int key) {
    // Another key ends the hold at once, so Del, Right, Del in quick succession deletes two
    // measures.
    if (key != keys::Del) measureView.isDelHeld = false;
    if (runTrackSelectionKey(kRowClient, key, [] { operations.refresh(); })) return true;
    if (runTrackRowKey(kRowClient, key)) return true;
    for (const MeasureKey& k : kMeasureKeys) {
        if (k.key != key) continue;
        // A refused key still counts as handled and is not passed on.
        if (!k.isRefusedWhilePlaying || !isPlayingOrRecording()) k.act();
        return true;
    }
    return false;
}

// ---- Mouse ---------------------------------------------------------------------------------

void leftPress() {
    const int row = screen::mouseRowIn(window(), 0);
    const int column = screen::mouseColumnIn(window(), 0) - kMeasureGridStart;
    if (isPlayingOrRecording() || row < 0 || column < 0 || column >= kMeasureColumns) {
        waitForButtonRelease(0);
        return;
    }
    // Read before placeTrackRows changes the current track. Drawing the old and new rows is
    // enough, because the top track is passed back unchanged and a clicked column is already in
    // the grid, so nothing scrolls.
    const int old = store::currentTrack();
    placeTrackRows(kRowClient, viewFramework.topTrack + row, viewFramework.topTrack);
    placeMeasure(measureView.firstMeasure + column);
    time::setNow(measureStartOf(measureView.measureIndex));
    // fullDraw, which normally records this, is not run here. A later time left over from before
    // the click would make the next follow pass take the click for a rewind.
    measureView.followNow = time::nowTick();
    drawRow(old);
    drawRow(store::currentTrack());
    repaint();
    waitForButtonRelease(0);
}

bool horizontalBarClick() {
    const int result = screen::scrollBarClick(measureView.horizontal);
    if (result == screen::kScrollNoHit) return false;
    if (isPlaying()) return true;
    if (result == screen::kScrollDragged) {
        // The bar's value is itself a 0-based measure, because setBars scales the bar in measures.
        time::setNow(measureStartOf(static_cast<int>(measureView.horizontal.value)));
        operations.refresh();
        return true;
    }
    const int key = scrollResultKey(result, false);
    // Ctrl-Home and Ctrl-End bypass handleKey, which would offer them to the track row keys first.
    if (key == keys::CtrlHome) gotoBeginningCommand();
    if (key == keys::CtrlEnd) gotoEndCommand();
    if (key != keys::CtrlHome && key != keys::CtrlEnd) handleKey(key);
    return true;
}

bool handleMouse() {
    const int kind = screen::lastMouseEvent();
    if (kind == screen::kEventLeftPress) {
        // The bars are tried before the window test below, because the horizontal one stands on
        // the root frame under the view's last row, where that test would turn the click away.
        const int result = screen::scrollBarClick(measureView.vertical);
        if (result == screen::kScrollDragged) {
            trackRowsThumbDragged(kRowClient);
            operations.refresh();
            return true;
        }
        if (const int key = scrollResultKey(result, true); key != 0) {
            runTrackRowKey(kRowClient, key);
            return true;
        }
        if (horizontalBarClick()) return true;
    }
    if (screen::mouseInWindow(window(), 0) == 0) return false;
    if (kind == screen::kEventLeftPress) leftPress();
    if (kind == screen::kEventRightPress) {
        const int row = screen::mouseRowIn(window(), 0);
        if (row < 0)
            waitForButtonRelease(1);
        else
            paintSelectTracks(kRowClient, row);
    }
    return true;
}

// ---- The six operations --------------------------------------------------------------------

bool createBars() {
    screen::Window* frame = screen::windows.root;
    if (!createViewScrollBar(measureView.vertical, kRows)) return false;
    measureView.horizontal = {};
    if (frame == nullptr ||
        screen::createScrollBar(frame, measureView.horizontal, kHorizontalBarRow, kViewOriginColumn,
                                kHorizontalBarRow, kViewOriginColumn + kViewColumns - 1, 7,
                                0) == 0) {
        // Both bars or neither: the vertical one is taken down again, so a failed open leaves none
        // behind.
        screen::destroyScrollBar(measureView.vertical);
        return false;
    }
    measureView.horizontal.lineStep = 1;
    measureView.horizontal.pageStep = kMeasureColumns;
    return true;
}

bool MeasureViewOperations::open() {
    if (window() == nullptr) return false;
    if (!createBars()) {
        internalError("Out of window memory", kModule, __LINE__);
        return false;
    }
    screen::setScrollRange(measureView.vertical, kLastTop);
    // Keeps the framework's top track if the current track is visible with it, else moves it only
    // as far as needed. For an early track the lower bound is negative and has no effect.
    const int top = std::clamp(viewFramework.topTrack, store::currentTrack() - kRows + 1,
                               store::currentTrack());
    placeTrackRows(kRowClient, store::currentTrack(), top);
    measureView.isOpen = true;
    measureView.measureIndex = measureIndexOf(time::nowTick());
    // Opening starts from the anchor whatever grid was shown last: Now in measure index 60 gives
    // column 25 and firstMeasure 35.
    measureView.cursorColumn = std::min(measureView.measureIndex, kMeasureAnchorColumn);
    measureView.firstMeasure = measureView.measureIndex - measureView.cursorColumn;
    writeViewHeader(kMeasureViewHeader);
    fullDraw();
    repaint();
    return true;
}

void MeasureViewOperations::close() {
    screen::destroyScrollBar(measureView.vertical);
    screen::destroyScrollBar(measureView.horizontal);
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::ViewsWindows);
    screen::setWindowColours(window(), colours.normal, colours.background);
    measureView.isOpen = false;
}

int MeasureViewOperations::run() {
    return runViewLoop({screen::kTopicMeasureView.data(), handleKey, handleMouse});
}

void MeasureViewOperations::redraw() {
    // Draws the grid where it stands; placing it on Now again is left to refresh.
    if (measureView.isOpen) fullDraw();
}

void MeasureViewOperations::refresh() {
    if (isRefreshDeferred() || !measureView.isOpen) return;
    placeMeasure(measureIndexOf(time::nowTick()));
    fullDraw();
    repaint();
}

// Now went back (a rewind, a loop): start again at Now; else step after it.
void MeasureViewOperations::follow() {
    if (!measureView.isOpen) return;
    // With Scroll Lock on, the grid stays put and followNow keeps its old value, so the first pass
    // after it is switched off catches up in one step.
    if ((screen::shiftState() & screen::kShiftScrollLock) != 0) {
        screen::redrawScreen();
        return;
    }
    const Tick now = time::nowTick();
    if (now < measureView.followNow) return refresh();
    const int target = measureIndexOf(now);
    // With firstMeasure 0 and a target of 60, firstMeasure becomes 11 and the cursor column 49.
    // placeMeasure then finds the target inside the grid and does not anchor it at column 25.
    if (target > measureView.measureIndex) {
        // Where stepping right one measure at a time ends: the grid scrolls at its edge.
        if (target - measureView.firstMeasure >= kMeasureColumns)
            measureView.firstMeasure = target - (kMeasureColumns - 1);
        placeMeasure(target);
        fullDraw();
    }
    measureView.followNow = now;
    repaint();
}

}  // namespace

void resetMeasureView() {
    measureView = {};
    registerView(kMeasureView, &operations);
}
TRAM_REGISTER_RESET(100, resetMeasureView);

View& measureViewOperations() {
    return operations;
}

int measureIndexOf(Tick t) {
    return static_cast<int>(time::measureOfTick(t)) - 1;
}

Tick measureStartOf(int index) {
    // Measure counted from 1, beat 1, tick 0: index 4 asks for the start of measure 5.
    return time::mbtToTick({static_cast<std::uint32_t>(index) + 1, 1, 0});
}

bool hasEventInMeasure(int track, int index) {
    const store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(track)].events;
    const Tick start = measureStartOf(index);
    const Tick next = measureStartOf(index + 1);
    // The list is in time order, so the first event at or after the start decides for the whole
    // measure. With a measure from 960 up to 1920, a first event at 1920 belongs to the next one
    // and gives false.
    const std::uint32_t i = store::findFirstAtOrAfter(list, start);
    if (i >= list.count) return false;
    const store::Event* e = store::eventAddress(list);
    return e[i].time < next || next == start;  // the last measure a time can reach runs to the end
}

std::string measureRowText(int track) {
    const store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
    const bool isCurrent = track == store::currentTrack();
    const bool isSelected = store::isSelected(t);
    // Being selected wins over being current, so a track that is both shows the selection's marks.
    const int left = isSelected ? 16 : isCurrent ? 26 : ' ';
    const int right = isSelected ? 17 : isCurrent ? 27 : ' ';
    const std::string_view name = store::nameText(t.name);
    char text[32];
    // A string_view need not end in a null character, so the name is copied into a string for %s;
    // the temporary lives until snprintf returns.
    std::snprintf(text, sizeof text, "%c%3d %-15.15s", left, track + 1,
                  name.empty() ? "---------------" : std::string(name).c_str());
    std::string row(kViewColumns, ' ');
    row.replace(2, 21, text);
    for (int c = 0; c < kMeasureColumns; ++c)
        row[static_cast<std::size_t>(kMeasureGridStart + c)] = static_cast<char>(
            hasEventInMeasure(track, measureView.firstMeasure + c) ? kEventCell : kEmptyCell);
    row[76] = static_cast<char>(right);
    return row;
}

}  // namespace tram::views
