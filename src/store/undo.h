// The undo store: one level of undo for the editing commands. It keeps a copy
// of the event lists of the tracks an operation is about to change (entry i for
// track i) or, for a Cut, where the cut was, and the label the Edit menu's
// first item shows. States: Empty (nothing to undo), CutSaved, Saved, Undone
// (a saved operation was undone and can be redone). A save or a cut record
// moves Empty to Saved or CutSaved; a swap moves Saved and Undone into each
// other; putting a cut back (edit/undo_operation) ends in Empty. Entries are
// kept per track number, so anything that reorders or clears tracks, or changes
// an event list outside this store, clears the store.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/event_list.h"
#include "store/track_table.h"

namespace tram::store {

enum class UndoPhase : std::uint8_t { Empty, CutSaved, Saved, Undone };

// Which tracks an operation saves: any union a caller builds; bit i is track i.
using TrackSet = std::bitset<kTrackCount>;

struct CutRecord {
    Tick rangeStart = 0;
    Tick length = 0;  // ticks
    bool isHoleDeleted = false;
};

struct UndoState {
    std::array<EventList, kTrackCount> saved{};
    // Saved, Undone: track i takes part in the swap. CutSaved: track i's hole
    // was closed and is reopened by the undo.
    std::array<bool, kTrackCount> isSaved{};
    std::string label;  // the operation's name; empty: nothing to undo
    UndoPhase phase = UndoPhase::Empty;
    CutRecord cut{};
};

extern UndoState undoStore;
// Releases every saved list and starts empty (also the state reset).
void clearUndo();
// True unless the store is empty (enables the Undo item).
bool isUndoAvailable();
// What the Undo item names: the label while an operation can be undone, else
// empty (the item then reads plain "Undo").
std::string_view undoShownLabel();

// Every selected track and the current track.
TrackSet selectedAndCurrentTracks();

// Clears the store, then saves a copy of the whole event list of every track in
// `tracks` (an empty track saves nothing but still takes part in the swap).
// True: Saved with the label. False when memory ran out: the store is empty again.
bool saveTracksForUndo(const TrackSet& tracks, std::string_view label);

// Clears the store and records a Cut (label "Cut", CutSaved). The Cut then
// calls noteCutHoleClosed for each track once that track's hole is closed.
void prepareCutUndo(Tick rangeStart, bool isHoleDeleted, Tick length);
void noteCutHoleClosed(int track);

// Saved <-> Undone: every taking-part track's list trades places with its saved
// list. Allocates nothing, so it cannot fail; false (nothing done) in the other states.
bool swapUndo();

}  // namespace tram::store
