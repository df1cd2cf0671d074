/*
 * Converts between ticks and piano-roll columns and derives from that the cells a note covers.
 * Results depend only on the arguments, and ticksPerColumn is a divisor that must not be 0. The
 * visible span is half-open: leftTime belongs to it, rightEdge does not. isNoteInColumn builds on
 * noteCells, so both share the rules for arrows and minimum width.
 */
#include "views/note_layout.h"

#include <algorithm>

namespace tram::views {

Tick rightEdge(const NoteScale& scale) {
    return scale.leftTime + kNoteAreaColumns * scale.ticksPerColumn;
}

// Division truncates towards zero, so a time just left of the area would also give column 0;
// noteCells compares with leftTime before it calls this.
std::int64_t columnOfTime(const NoteScale& scale, Tick t) {
    return (static_cast<std::int64_t>(t) - scale.leftTime) / scale.ticksPerColumn;
}

Tick timeOfColumn(const NoteScale& scale, int column) {
    return scale.leftTime + static_cast<Tick>(column) * scale.ticksPerColumn;
}

bool isTimeVisible(const NoteScale& scale, Tick t) {
    return t >= scale.leftTime && t < rightEdge(scale);
}

Tick alignDown(Tick t, Tick ticksPerColumn) {
    return t - t % ticksPerColumn;
}

// At 15 ticks per column half the area is 540 ticks: t = 1000 gives 460, aligned to 450, and t
// lands in column 36. The test against half keeps the subtraction from going below time 0.
Tick centredLeftTime(Tick t, Tick ticksPerColumn) {
    const Tick half = (kNoteAreaColumns / 2) * ticksPerColumn;
    return t < half ? 0 : alignDown(t - half, ticksPerColumn);
}

NoteCells noteCells(const NoteScale& scale, Tick start, std::uint32_t duration) {
    NoteCells cells;
    const Tick end = start + duration;
    if (start >= rightEdge(scale)) return cells;
    int first = 0;
    if (start >= scale.leftTime) {
        first = static_cast<int>(columnOfTime(scale, start));
    } else {
        if (end < scale.leftTime) return cells;
        cells.hasLeftArrow = true;
        first = 1;
    }
    std::int64_t last = end >= scale.leftTime ? columnOfTime(scale, end) : 0;
    if (last == first) last = first + 1;  // every note covers at least one cell
    cells.isVisible = true;
    cells.first = first;
    // The last column is kept for the arrow, so the note's own cells stop at column 70.
    if (last > kNoteAreaColumns - 1) {
        cells.hasRightArrow = true;
        last = kNoteAreaColumns - 1;
    }
    // A note from the left that ends within column 0 has last 0 but first 1; the maximum makes its
    // range empty instead of reversed, and only the arrow shows.
    cells.end = static_cast<int>(std::max<std::int64_t>(last, first));
    return cells;
}

bool isNoteInColumn(const NoteScale& scale, Tick start, std::uint32_t duration, int column) {
    const NoteCells cells = noteCells(scale, start, duration);
    if (!cells.isVisible) return false;
    if (cells.hasLeftArrow && column == 0) return true;
    if (cells.hasRightArrow && column == kNoteAreaColumns - 1) return true;
    return column >= cells.first && column < cells.end;
}

int movingBarCells(const NoteScale& scale, std::uint32_t duration, int column) {
    const int cells = std::max<int>(1, static_cast<int>(duration / scale.ticksPerColumn));
    // At 15 ticks per column a duration of 60 is 4 cells; from column 70 only 2 remain.
    return std::clamp(kNoteAreaColumns - column, 0, cells);
}

Tick zoomedIn(Tick ticksPerColumn) {
    if (ticksPerColumn < 2) return 0;
    // An odd scale cannot be halved evenly and drops straight to 1, as 15 does.
    return ticksPerColumn % 2 != 0 ? 1 : ticksPerColumn / 2;
}

Tick zoomedOut(Tick ticksPerColumn, Tick timebase) {
    if (2 * ticksPerColumn >= timebase) return 0;
    // With a timebase of 120 this leads from 1 back to 15, then 30 and 60; 60 is refused, since
    // doubling it reaches the timebase.
    return ticksPerColumn == 1 ? timebase / 8 : 2 * ticksPerColumn;
}

}  // namespace tram::views
