// Search and Interpolate on their own filters: the search filter (kept from one
// Search to the next, reset at start-up and by every Interpolate) and the
// replacement filter, whose ranges Interpolate maps the search ranges onto.
// Data operations only; the commands in app/ run the dialogs. Times are ticks.
#pragma once
#include <cstdint>
#include <optional>

#include "edit/event_filter.h"
#include "edit/transforms.h"
#include "store/undo.h"

namespace tram::edit {

struct SearchState {
    EventFilter search = resetFilter();
    EventFilter replacement = resetFilter();
};

extern SearchState searchFilters;
void resetSearchFilters();

// The time of the match: in each track of `tracks` in number order, the first
// passing event from now on, else (wrapping round) from the track's start up
// to and including now; the first track with a match wins. A repeated search
// passes over every event at now itself in the walk from now on, so a chord
// at now cannot hold it there. Nothing when no track matches.
std::optional<store::Tick> findMatch(const store::TrackSet& tracks, store::Tick now,
                                     bool isRepeated, const EventFilter& filter);

// Maps v by criterion k from the search range onto the replacement range
// (each as entered, not ordered), truncating toward zero; equal bounds on
// either side give the replacement's min. Bounds are read as unsigned for the
// duration. The result is clamped to lowest..highest.
std::int64_t mapValue(std::int64_t v, int k, const EventFilter& search,
                      const EventFilter& replacement, std::int64_t lowest, std::int64_t highest);

struct InterpolateResult {
    bool isAnyChanged = false;
    bool hasUnknownKind = false;  // an event of a kind without ranges passed; it stays as it was
};
// Rewrites every event of the selection that passes `search` (the selection's
// own filter is not read): channel and the kind's values mapped criterion by
// criterion; a replacement key min that is a pitch class moves each key to
// that class in its own octave (an octave lower when that passes 127).
InterpolateResult interpolateEvents(const Selection& s, const EventFilter& search,
                                    const EventFilter& replacement);

}  // namespace tram::edit
