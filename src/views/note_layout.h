// Where things stand in the Note view's piano roll: the column of a time, the
// cells a note covers, the note under a cell, and the scale's zoom steps. One
// set of formulas serves drawing, hit tests, drops and the cursor, so a note is
// found exactly where it is drawn. Pure: draws nothing, reads no state.
#pragma once
#include <cstdint>

#include "store/event_list.h"

namespace tram::views {

using store::Tick;

inline constexpr int kNoteAreaColumns = 72;  // the piano roll's width in cells
inline constexpr int kKeyStripColumns = 6;   // the keyboard strip left of it
inline constexpr int kNoteRows = 16;         // keys shown at once
inline constexpr Tick kLookBack = 480;       // notes starting this far left still show their tail

// The horizontal scale: the time at column 0 and the ticks each column covers.
struct NoteScale {
    Tick leftTime = 0;
    Tick ticksPerColumn = 15;
};

// The time just past the last column.
Tick rightEdge(const NoteScale& scale);
// Column of a time at or after leftTime (it may lie past the area).
std::int64_t columnOfTime(const NoteScale& scale, Tick t);
Tick timeOfColumn(const NoteScale& scale, int column);
bool isTimeVisible(const NoteScale& scale, Tick t);
// t rounded down to a multiple of the scale's ticks per column.
Tick alignDown(Tick t, Tick ticksPerColumn);
// leftTime that puts t in the middle column (0 when t is nearer the start), on the grid.
Tick centredLeftTime(Tick t, Tick ticksPerColumn);

// The cells a note covers in the area: columns first..end-1, a left arrow in
// column 0 when it starts left of the area, a right arrow in the last column when
// it runs past it. Hidden when it ends before the area or starts at or after its
// right edge.
struct NoteCells {
    bool isVisible = false;
    bool hasLeftArrow = false;
    bool hasRightArrow = false;
    int first = 0;  // the first cell drawn as the note (1 after a left arrow)
    int end = 0;    // one past the last cell drawn as the note, at most the last column
};
NoteCells noteCells(const NoteScale& scale, Tick start, std::uint32_t duration);
// Whether a drawn note shows in `column` (its arrows count as the note).
bool isNoteInColumn(const NoteScale& scale, Tick start, std::uint32_t duration, int column);
// Cells of the bar a moved note is drawn as from `column`: max(1, duration / ticksPerColumn),
// cut at the area's right edge.
int movingBarCells(const NoteScale& scale, std::uint32_t duration, int column);

// The zoom steps. 0: the step is refused (beep).
Tick zoomedIn(Tick ticksPerColumn);
Tick zoomedOut(Tick ticksPerColumn, Tick timebase);

}  // namespace tram::views
