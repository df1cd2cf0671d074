// Edit > Undo, and the step every editing command takes before it changes event
// lists: saving the tracks it is about to change, or asking whether to go on
// without undo when they do not fit.
#pragma once
#include <string_view>

#include "store/undo.h"

namespace tram::app {

enum class UndoPreparation {
    Abandon = 0,      // the user declined to go on without undo
    Prepared = 1,     // the tracks are saved under the label
    WithoutUndo = 2,  // they did not fit; the user chose to go on all the same
};

// Saves `tracks` under `label` (the store is cleared first, whatever happens).
UndoPreparation prepareUndo(const store::TrackSet& tracks, std::string_view label);
// The two track rules: every selected track and the current track; every track
// whose clipboard entry holds events.
UndoPreparation prepareUndoForSelection(std::string_view label);
UndoPreparation prepareUndoForClipboard(std::string_view label);

// Alt-F1.
void undoCommand();

}  // namespace tram::app
