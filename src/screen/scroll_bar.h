// Scroll bars: two arrow buttons and a track with a thumb, in cells of a
// larger window. The owner sets the range and steps, hands over left presses,
// and reads back what the click did. Values run 0 … range.
#pragma once
#include <array>
#include <cstdint>

#include "screen/button.h"

namespace tram::screen {

// What a click did.
enum ScrollResult : int {
    kScrollNoHit = 0,
    kScrollLineBack = 1,
    kScrollLineForward = 2,
    kScrollPageBack = 3,
    kScrollPageForward = 4,
    kScrollAtStart = 5,
    kScrollAtEnd = 6,
    kScrollDragged = 7,  // the value now stored
};

struct ScrollBar {
    std::uint32_t range = 0;  // the largest value
    std::int16_t lineStep = 1;
    std::int16_t pageStep = 1;
    std::int16_t thumb = 0;  // cell of the thumb in the track
    std::uint32_t value = 0;
    bool isVertical = true;
    std::array<Button, 2> arrows{};  // back (code -1) and forward (code -2)
    Window* window = nullptr;        // the track
};

// The cell of the thumb for a value on a track whose last cell index is last.
// A value at or beyond the range (or a range of 0) moves the range to it and
// puts the thumb on the last cell.
struct ThumbPlace {
    int cell = 0;
    std::uint32_t range = 0;
};
ThumbPlace thumbPlace(std::uint32_t range, std::uint32_t value, int lastCell);

// Vertical when the columns are equal. 1, or 0 (nothing left behind).
int createScrollBar(Window* parent, ScrollBar& bar, int firstRow, int firstColumn, int lastRow,
                    int lastColumn, int foreground, int background);
void destroyScrollBar(ScrollBar& bar);
void setScrollValue(ScrollBar& bar, std::uint32_t value);
void setScrollRange(ScrollBar& bar, std::uint32_t range);
// After a left press: tracks the arrows, steps or drags, and returns a ScrollResult.
int scrollBarClick(ScrollBar& bar);
int lastScrollResult();

}  // namespace tram::screen
