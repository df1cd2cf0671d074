/*
 * Moves or removes one measure's worth of events in the current track, taking both start and
 * length from Now. Each edit works on the track's list directly and ends in the same closing step,
 * which clears undo and redraws.
 */
#include "views/measure_edits.h"

#include "screen/message.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "views/view_framework.h"

namespace tram::views {

using store::Tick;

namespace {

store::EventList& currentList() {
    return store::trackTable.tracks[static_cast<std::size_t>(store::currentTrack())].events;
}

void changed(bool isCountChanged) {
    store::clearUndo();
    // Comes before the refresh, because the Measure view scales its horizontal bar by the song
    // end.
    store::computeSongEnd();
    time::markers.moved = true;
    noteWorkChanged(isCountChanged);
    refreshActiveView();
}

}  // namespace

void insertMeasureAtNow() {
    const Tick now = time::nowTick();
    const Tick start = time::startOfMeasure(now);
    const Tick length = time::meterAtTick(now).ticksPerMeasure;
    screen::showPleaseWait();
    store::EventList& list = currentList();
    store::shiftLater(list, start, length);
    changed(false);
}

void deleteMeasureAtNow() {
    const Tick now = time::nowTick();
    const Tick start = time::startOfMeasure(now);
    const Tick last = time::endOfMeasure(now);
    const Tick length = time::meterAtTick(now).ticksPerMeasure;
    store::EventList& list = currentList();
    const store::EventRange range = store::listRange(list, start, last);
    store::deleteEventRange(list, range.first, range.end);
    screen::showPleaseWait();
    // The gap is closed after the deletion, from the first tick past the measure: with a measure
    // of 0 to 959, events from 960 on go 960 earlier.
    store::shiftEarlier(list, last + 1, length);
    changed(true);
}

}  // namespace tram::views
