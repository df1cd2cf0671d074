/*
 * Saving copies event lists into the store, and undo swaps them with the tracks' lists, so one
 * call serves undo and redo. A Cut copies no events: it records its range, then marks each track
 * whose hole was closed, so prepareCutUndo must run before noteCutHoleClosed. Both ways of saving
 * clear the store first.
 */
#include "store/undo.h"

#include <utility>

#include "platform/state_reset.h"

namespace tram::store {

UndoState undoStore;

void clearUndo() {
    // Release comes first: the assignment below overwrites the handles, and their blocks would
    // stay allocated without an owner.
    for (EventList& list : undoStore.saved) releaseEventList(list);
    undoStore = {};
}
// With the song data, before the heap.
TRAM_REGISTER_RESET(300, clearUndo);

bool isUndoAvailable() {
    return undoStore.phase != UndoPhase::Empty;
}

std::string_view undoShownLabel() {
    // Once undone, the item offers plain "Undo" (the redo) until it is undone again.
    if (undoStore.phase == UndoPhase::Saved || undoStore.phase == UndoPhase::CutSaved)
        return undoStore.label;
    return {};
}

TrackSet selectedAndCurrentTracks() {
    TrackSet set;
    for (int t = 0; t < kTrackCount; ++t)
        if (isSelected(trackTable.tracks[static_cast<std::size_t>(t)]))
            set.set(static_cast<std::size_t>(t));
    set.set(static_cast<std::size_t>(currentTrack()));
    return set;
}

bool saveTracksForUndo(const TrackSet& tracks, std::string_view label) {
    clearUndo();
    for (std::size_t t = 0; t < kTrackCount; ++t) {
        if (!tracks.test(t)) continue;
        const EventList& list = trackTable.tracks[t].events;
        // An empty list needs no copy, but its track is still marked below, so undo empties it
        // again.
        if (!isEmpty(list) && !copyEventList(list, undoStore.saved[t])) {
            clearUndo();
            return false;
        }
        undoStore.isSaved[t] = true;
    }
    undoStore.label = label;
    undoStore.phase = UndoPhase::Saved;
    return true;
}

void prepareCutUndo(Tick rangeStart, bool isHoleDeleted, Tick length) {
    clearUndo();
    undoStore.cut = {rangeStart, length, isHoleDeleted};
    undoStore.label = "Cut";
    undoStore.phase = UndoPhase::CutSaved;
}

void noteCutHoleClosed(int track) {
    if (track < 0 || track >= kTrackCount || undoStore.phase != UndoPhase::CutSaved) return;
    undoStore.isSaved[static_cast<std::size_t>(track)] = true;
}

bool swapUndo() {
    if (undoStore.phase != UndoPhase::Saved && undoStore.phase != UndoPhase::Undone) return false;
    // Only handle and count trade places; the track's name and channel stay. Afterwards saved
    // holds the edited lists for the redo.
    for (std::size_t t = 0; t < kTrackCount; ++t)
        if (undoStore.isSaved[t]) std::swap(trackTable.tracks[t].events, undoStore.saved[t]);
    undoStore.phase = undoStore.phase == UndoPhase::Saved ? UndoPhase::Undone : UndoPhase::Saved;
    return true;
}

}  // namespace tram::store
