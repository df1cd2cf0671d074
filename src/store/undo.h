// The undo store: one level of undo for the editing commands. It keeps a copy
// of the event lists of the tracks an operation is about to change (entry i for
// track i) or, for a Cut, where the cut was, and the label the Edit menu's
// first item shows. States: Empty (nothing to undo), CutSaved, Saved, Undone
// (a saved operation was undone and can be redone). Entries are kept per track
// number, so anything that reorders or clears tracks clears the store.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/event_list.h"
#include "store/track_table.h"

namespace tram::store {

enum class UndoPhase : std::uint8_t { Empty, CutSaved, Saved, Undone };

struct CutRecord {
    Tick rangeStart = 0;
    Tick length = 0;  // ticks
    bool isHoleDeleted = false;
};

struct UndoState {
    std::array<EventList, kTrackCount> saved{};
    std::array<bool, kTrackCount> isSaved{};  // track i takes part in the swap
    std::string label;                        // the operation's name; empty: nothing to undo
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

}  // namespace tram::store
