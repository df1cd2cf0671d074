// Owns the three song positions: Now (where play, record and the views are) and
// the From and Thru markers (the range of the edit commands), with From <= Thru;
// the moved mark; and what the marker displays last drew. Commands move them
// through the functions below; the clock-to-host path advances Now alone.
#pragma once
#include <cstdint>

#include "time/time_types.h"

namespace tram::time {

// Now itself is the track table's `now`: it resets with the song, and the
// clock-to-host path advances it from the interface's delivery thread, so it is
// read through nowTick() and written only through setNow() and advanceNow().
struct MarkerState {
    Tick from = 0;  // edit range start, <= thru
    Tick thru = 0;
    bool moved = false;  // Now was set since the last start: controller chase runs
    // The values the position display last drew; valid clear forces all three.
    Tick shownNow = 0;
    Tick shownFrom = 0;
    Tick shownThru = 0;
    bool shownValid = false;
};

extern MarkerState markers;
void resetMarkers();

Tick nowTick();
// Sets Now, the moved mark, and sends the tempo and meter in force there (if changed).
void setNow(Tick t);
// Called for clock-to-host messages during play: moves Now without sending anything.
void advanceNow(Tick ticks);
// From := t, and Thru follows when it would lie before From. Asks the views to redraw.
void setFrom(Tick t);
// Thru := t, and From follows when it would lie after Thru.
void setThru(Tick t);
// Returns the moved mark and clears it (the start of play takes it).
bool takeMovedMark();
// Sends the tempo and meter in force at Now, forced. The reset of this module hands
// it to the driver, which calls it after every interface reset.
void resyncTempoAndMeter();
// Forgets the tempo and meter last sent, so the next send at Now goes out whatever it is:
// during play the conductor tells the interface other tempos and meters than those.
void invalidateSentTempoAndMeter();

// The Goto commands' targets.
Tick previousMeasurePosition(Tick t);  // start of t's measure, or of the one before
Tick nextMeasurePosition(Tick t);      // last tick of t's measure, or of the next one
void gotoPreviousMeasure();
void gotoNextMeasure();
void gotoEnd();       // recomputes the song end, then goes there
void setThruToEnd();  // recomputes the song end, Thru := it

// The position display: which values differ from what it drew last. Taking the
// changes records the current values as drawn.
struct MarkerDisplayChanges {
    bool from = false;
    bool now = false;
    bool thru = false;
};
MarkerDisplayChanges takeMarkerDisplayChanges();
// The next takeMarkerDisplayChanges reports all three (time format or a map changed).
void invalidateMarkerDisplays();

}  // namespace tram::time
