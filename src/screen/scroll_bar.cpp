/*
 * Draws a thumb on a track of cells and turns a left press into a new value for the bar.
 * scrollBarClick tries the arrows first and then the track; line and page steps end in
 * setScrollValue, which recomputes range and thumb through thumbPlace and shows them. A drag works
 * the other way round: the thumb follows the mouse and the value is derived from its cell.
 * createScrollBar has to come first, because clicks and new values are dropped while a bar has no
 * window. The result of the last click is shared by all bars.
 */
#include "screen/scroll_bar.h"

#include "platform/state_reset.h"
#include "screen/events.h"
#include "screen/mouse.h"

namespace tram::screen {

namespace {

constexpr std::uint8_t kTrackCharacter = 176;  // ░
constexpr std::uint8_t kThumbCharacter = 178;  // ▓
constexpr std::string_view kUpArrow = "\x1e";
constexpr std::string_view kDownArrow = "\x1f";
constexpr std::string_view kLeftArrow = "\x11";
constexpr std::string_view kRightArrow = "\x10";
// The thumb's pace while the button is held on the track.
constexpr int kRepeatTicks = 3;

struct ScrollBarState {
    int lastResult = kScrollNoHit;
};
ScrollBarState scrollBarState;
void resetScrollBars() {
    scrollBarState = {};
}
TRAM_REGISTER_RESET(100, resetScrollBars);

int trackLength(const ScrollBar& bar) {
    return bar.isVertical ? windowRows(bar.window) : windowColumns(bar.window);
}

void putTrackCell(ScrollBar& bar, int cell, std::uint8_t character) {
    if (bar.isVertical)
        setCursor(bar.window, cell, 0);
    else
        setCursor(bar.window, 0, cell);
    putRawChar(bar.window, character);
}

// The old cell is painted over before bar.thumb changes, since that field is the record of where
// the thumb stands.
void moveThumb(ScrollBar& bar, int cell) {
    putTrackCell(bar, bar.thumb, kTrackCharacter);
    bar.thumb = static_cast<std::int16_t>(cell);
    putTrackCell(bar, bar.thumb, kThumbCharacter);
    refreshWindow(bar.window);
}

// Cell under the mouse in the track, or -1.
int mouseCell(const ScrollBar& bar, bool fresh) {
    if (!mouseInWindow(bar.window, fresh)) return -1;
    return bar.isVertical ? mouseRowIn(bar.window, fresh) : mouseColumnIn(bar.window, fresh);
}

// Arrows stop at the start when the step reaches the value, pages only when it passes it.
int stepBack(ScrollBar& bar, std::uint32_t step, int result, bool reachIsStart) {
    // Comparing before subtracting keeps the unsigned value from wrapping. With value 5 and step 5
    // an arrow returns kScrollAtStart, while a page also lands on 0 but returns kScrollPageBack.
    if (reachIsStart ? step >= bar.value : step > bar.value) {
        setScrollValue(bar, 0);
        return kScrollAtStart;
    }
    setScrollValue(bar, bar.value - step);
    return result;
}

int stepForward(ScrollBar& bar, std::uint32_t step, int result, bool reachIsEnd) {
    // The sum is taken in 64 bits because value plus step can exceed 32. With range 100, value 95
    // and step 5 both kinds store 100, but an arrow returns kScrollAtEnd and a page
    // kScrollPageForward.
    const std::uint64_t next = std::uint64_t{bar.value} + step;
    if (reachIsEnd ? next >= bar.range : next > bar.range) {
        setScrollValue(bar, bar.range);
        return kScrollAtEnd;
    }
    setScrollValue(bar, static_cast<std::uint32_t>(next));
    return result;
}

int dragThumb(ScrollBar& bar) {
    const int last = trackLength(bar) - 1;
    pushEventMask();
    setEventMask(kEventLeftRelease | kEventMotion);
    limitMouse(bar.window, 0, 0, bar.window->lastColumn, bar.window->lastRow);
    while (mouseButtonDown(0)) {
        int cell = mouseCell(bar, true);
        if (cell >= 0 && cell != bar.thumb) {
            // setScrollValue is bypassed because its rounding could pull the thumb off the mouse:
            // with range 7 and last cell 10, cell 3 gives value 7 * 3 / 10 = 2, which thumbPlace
            // maps to cell 2. Testing cell 0 first also keeps a one-cell track, where last is 0,
            // out of the division.
            moveThumb(bar, cell);
            if (cell == 0)
                bar.value = 0;
            else if (cell >= last)
                bar.value = bar.range;
            else
                bar.value = static_cast<std::uint32_t>(std::uint64_t{bar.range} *
                                                       static_cast<std::uint64_t>(cell) /
                                                       static_cast<std::uint64_t>(last));
        }
        waitEvent();
    }
    limitMouseToWindow(nullptr);
    popEventMask();
    if (bar.value == 0) return kScrollAtStart;
    if (bar.value == bar.range) return kScrollAtEnd;
    return kScrollDragged;
}

int clickOnTrack(ScrollBar& bar, int cell) {
    int result;
    if (cell == bar.thumb) return dragThumb(bar);
    // A negative step counts as 0; converted directly it would become a huge unsigned step.
    const auto page = static_cast<std::uint32_t>(bar.pageStep < 0 ? 0 : bar.pageStep);
    if (cell < bar.thumb)
        result = stepBack(bar, page, kScrollPageBack, false);
    else
        result = stepForward(bar, page, kScrollPageForward, false);
    if (mouseButtonDown(0) || mouseButtonDown(1)) waitTicks(kRepeatTicks);
    return result;
}

int click(ScrollBar& bar) {
    const auto line = static_cast<std::uint32_t>(bar.lineStep < 0 ? 0 : bar.lineStep);
    for (int i = 0; i < 2; ++i) {
        if (!bar.arrows[i].window || !mouseInWindow(bar.arrows[i].window, false)) continue;
        if (trackButtons(std::span(bar.arrows).subspan(i, 1)) == 0) return kScrollNoHit;
        return i == 0 ? stepBack(bar, line, kScrollLineBack, true)
                      : stepForward(bar, line, kScrollLineForward, true);
    }
    int cell = mouseCell(bar, false);
    if (cell < 0) return kScrollNoHit;
    return clickOnTrack(bar, cell);
}

}  // namespace

ThumbPlace thumbPlace(std::uint32_t range, std::uint32_t value, int lastCell) {
    if (lastCell < 0) lastCell = 0;
    if (range == 0 || value >= range) return {lastCell, value};
    auto cell =
        static_cast<int>(std::uint64_t{value} * static_cast<std::uint64_t>(lastCell) / range);
    // Cell 0 is kept for value 0: range 100, value 1 and last cell 20 compute 0, which becomes 1.
    if (cell == 0 && value != 0) cell = 1;
    // The last cell is kept for the end of the range. On a two-cell track the bump to 1 is taken
    // back to 0 here.
    if (cell >= lastCell) cell = lastCell - 1;
    if (cell < 0) cell = 0;
    return {cell, range};
}

int createScrollBar(Window* parent, ScrollBar& bar, int firstRow, int firstColumn, int lastRow,
                    int lastColumn, int foreground, int background) {
    bar.isVertical = firstColumn == lastColumn;
    bar.arrows[0] =
        Button{bar.isVertical ? kUpArrow : kLeftArrow, -1, static_cast<std::uint8_t>(firstRow),
               static_cast<std::uint8_t>(firstColumn)};
    bar.arrows[1] =
        Button{bar.isVertical ? kDownArrow : kRightArrow, -2, static_cast<std::uint8_t>(lastRow),
               static_cast<std::uint8_t>(lastColumn)};
    // The track fills the cells between the arrows: rows 2 to 10 give arrows on 2 and 10 and seven
    // track cells. At least one cell must remain, because createWindow reads a size of 0 as
    // everything up to the screen edge.
    bar.window =
        bar.isVertical
            ? createSubWindow(parent, lastRow - firstRow - 1, 1, firstRow + 1, firstColumn)
            : createSubWindow(parent, 1, lastColumn - firstColumn - 1, firstRow, firstColumn + 1);
    if (!bar.window) return 0;
    bar.window->flags =
        static_cast<std::uint8_t>((bar.window->flags & ~kWindowScroll) | kWindowNoCursor);
    setWindowColours(bar.window, foreground, background);
    if (!createButtons(parent, bar.arrows, foreground, foreground)) {
        destroyWindow(bar.window);
        bar.window = nullptr;
        return 0;
    }
    bar.value = 0;
    bar.thumb = 0;
    for (int c = 0; c < trackLength(bar); ++c) putTrackCell(bar, c, kTrackCharacter);
    putTrackCell(bar, 0, kThumbCharacter);
    return 1;
}

void destroyScrollBar(ScrollBar& bar) {
    destroyButtons(bar.arrows);
    if (bar.window) destroyWindow(bar.window);
    bar.window = nullptr;
}

void setScrollValue(ScrollBar& bar, std::uint32_t value) {
    if (!bar.window) return;
    putTrackCell(bar, bar.thumb, kTrackCharacter);
    bar.value = value;
    ThumbPlace place = thumbPlace(bar.range, value, trackLength(bar) - 1);
    bar.range = place.range;
    bar.thumb = static_cast<std::int16_t>(place.cell);
    putTrackCell(bar, bar.thumb, kThumbCharacter);
    refreshWindow(bar.window);
}

void setScrollRange(ScrollBar& bar, std::uint32_t range) {
    bar.range = range;
    // The value is clamped first, or thumbPlace would raise the range again: value 80 with a new
    // range of 50 becomes 50.
    setScrollValue(bar, bar.value > range ? range : bar.value);
}

int scrollBarClick(ScrollBar& bar) {
    scrollBarState.lastResult = bar.window ? click(bar) : kScrollNoHit;
    return scrollBarState.lastResult;
}

int lastScrollResult() {
    return scrollBarState.lastResult;
}

}  // namespace tram::screen
