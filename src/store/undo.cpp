#include "store/undo.h"

#include "platform/state_reset.h"

namespace tram::store {

UndoState undoStore;

void clearUndo() {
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

}  // namespace tram::store
