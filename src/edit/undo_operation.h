// Carrying out an Undo on the undo store: a saved operation swaps back (and
// forth), a Cut puts its events back from the clipboard. Also the second way of
// choosing the tracks an operation saves: those whose clipboard entry holds events.
#pragma once
#include "store/undo.h"

namespace tram::edit {

enum class UndoOutcome {
    NothingToUndo,  // the store was empty
    Done,
    MergeFailed,  // a cut's events could not go back for lack of memory; a retry goes on
};

// Every track whose clipboard entry is not empty.
store::TrackSet tracksWithClipboardEvents();

// The undo step itself; the caller recomputes the song end and refreshes.
UndoOutcome performUndo();

}  // namespace tram::edit
