/*
 * Checks the arithmetic that places notes in the 72 columns of the note area, without a window or
 * a track. A NoteScale gives the time at the left edge and the ticks per column, and the functions
 * turn times into columns and back from it. The tests cover the cells of a note, hits by column,
 * centring, bar lengths and the zoom steps.
 */
#include "views/note_layout.h"

#include <gtest/gtest.h>

namespace tram::test {
namespace {

using views::NoteCells;
using views::NoteScale;

// Legend: label, leftTime, ticks per column, note start, duration, and the cells
// worked out by hand: visible, left arrow, right arrow, first, end.
struct CellsCase {
    const char* label;
    views::Tick left, perColumn, start;
    std::uint32_t duration;
    bool visible, leftArrow, rightArrow;
    // end is one past the last cell. With an arrow and first equal to end, no cell is drawn beside
    // the arrow.
    int first, end;
};
// With the left edge at 480, a note from 450 lasting 90 ends at 540, column (540 - 480) / 15 = 4.
// The arrow takes column 0, so cells 1 to 3 remain. A note that ends at 480 still shows its arrow,
// one that ends at 479 nothing.
const CellsCase kCells[] = {
    {"two columns at the start", 0, 15, 0, 30, true, false, false, 0, 2},
    {"shorter than a column still one cell", 0, 15, 20, 3, true, false, false, 1, 2},
    {"mid-column start and end", 0, 15, 20, 40, true, false, false, 1, 4},  // 20..60: cols 1-3
    {"starts left of the area: arrow then tail", 480, 15, 450, 90, true, true, false, 1, 4},
    {"ends just before the area: hidden", 480, 15, 400, 79, false, false, false, 0, 0},
    {"ends at the left edge: only the arrow", 480, 15, 400, 80, true, true, false, 1, 1},
    {"runs past the right edge: arrow in 71", 0, 15, 1050, 120, true, false, true, 70, 71},
    {"starts in the last column", 0, 15, 1065, 30, true, false, true, 71, 71},
    {"starts at the right edge: hidden", 0, 15, 1080, 30, false, false, false, 0, 0},
    {"one tick per column", 100, 1, 110, 5, true, false, false, 10, 15},
};

TEST(NoteLayout, CellsANoteCovers) {
    for (const CellsCase& c : kCells) {
        const NoteCells cells = views::noteCells({c.left, c.perColumn}, c.start, c.duration);
        EXPECT_EQ(cells.isVisible, c.visible) << c.label;
        // A hidden note has no cells to compare; the zeros in its row are fillers.
        if (!c.visible) continue;
        EXPECT_EQ(cells.hasLeftArrow, c.leftArrow) << c.label;
        EXPECT_EQ(cells.hasRightArrow, c.rightArrow) << c.label;
        EXPECT_EQ(cells.first, c.first) << c.label;
        EXPECT_EQ(cells.end, c.end) << c.label;
    }
}

TEST(NoteLayout, ANoteIsFoundInEveryColumnItIsDrawnIn) {
    const NoteScale scale{480, 15};
    // 450 + 90 = 540: the arrow in 0, cells 1-3.
    for (int column = 0; column < views::kNoteAreaColumns; ++column)
        EXPECT_EQ(views::isNoteInColumn(scale, 450, 90, column), column <= 3) << column;
    // 119 ticks from 120: cells 8-15 (120..239 ends in column 15).
    const NoteScale start{0, 15};
    EXPECT_FALSE(views::isNoteInColumn(start, 120, 119, 7));
    EXPECT_TRUE(views::isNoteInColumn(start, 120, 119, 8));
    EXPECT_TRUE(views::isNoteInColumn(start, 120, 119, 14));
    // The end 239 / 15 rounds down to 15, and that column is left out, so 14 is the last hit.
    EXPECT_FALSE(views::isNoteInColumn(start, 120, 119, 15));
    EXPECT_TRUE(views::isNoteInColumn(start, 1050, 500, 71));  // its right arrow
}

TEST(NoteLayout, ColumnsTimesAndCentring) {
    const NoteScale scale{240, 15};
    EXPECT_EQ(views::rightEdge(scale), 240u + 72u * 15u);
    EXPECT_EQ(views::columnOfTime(scale, 254), 0);
    EXPECT_EQ(views::columnOfTime(scale, 255), 1);
    EXPECT_EQ(views::timeOfColumn(scale, 8), 360u);
    EXPECT_TRUE(views::isTimeVisible(scale, 240));
    // The right edge is outside the area: 240 + 72 * 15 = 1320 is the first tick no longer shown.
    EXPECT_FALSE(views::isTimeVisible(scale, 1320));
    EXPECT_EQ(views::centredLeftTime(500, 15), 0u);     // below 36 columns
    EXPECT_EQ(views::centredLeftTime(1000, 15), 450u);  // 1000 - 540 = 460, down to 450
    EXPECT_EQ(views::centredLeftTime(1000, 1), 964u);
    // Part columns are dropped, 119 / 15 = 7, but a bar has at least one cell, as the 5 ticks
    // below show.
    EXPECT_EQ(views::movingBarCells(scale, 119, 0), 7);
    EXPECT_EQ(views::movingBarCells(scale, 5, 10), 1);
    EXPECT_EQ(views::movingBarCells(scale, 600, 68), 4);  // cut at the right edge
}

// With timebase 120: "]" from 15 gives 1, "]" at 1 is refused; "[" from 1 gives 15,
// then 30, then 60, and "[" at 60 is refused.
TEST(NoteLayout, ZoomSteps) {
    EXPECT_EQ(views::zoomedIn(15), 1u);
    EXPECT_EQ(views::zoomedIn(30), 15u);
    // 0 means the step is refused, so it must not be taken as a scale.
    EXPECT_EQ(views::zoomedIn(1), 0u);
    EXPECT_EQ(views::zoomedOut(1, 120), 15u);
    EXPECT_EQ(views::zoomedOut(15, 120), 30u);
    EXPECT_EQ(views::zoomedOut(30, 120), 60u);
    EXPECT_EQ(views::zoomedOut(60, 120), 0u);
}

}  // namespace
}  // namespace tram::test
