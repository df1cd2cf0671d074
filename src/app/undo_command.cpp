/*
 * Saves tracks before an edit and later takes that edit back. The selection and clipboard variants
 * only pick the track set; prepareUndo does the saving and asks the user when it fails.
 */
#include "app/undo_command.h"

#include "app/command_table.h"
#include "edit/undo_operation.h"
#include "platform/error_report.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "views/view_framework.h"

namespace tram::app {

UndoPreparation prepareUndo(const store::TrackSet& tracks, std::string_view label) {
    const bool isSaved = store::saveTracksForUndo(tracks, label);
    // Needed after a failed save too: the earlier undo has been cleared by then, so the commands
    // on offer may have changed.
    updateEnables();
    if (isSaved) return UndoPreparation::Prepared;
    screen::beep();
    // Only an answer of 1 goes on without undo; any other result abandons the edit.
    if (screen::askYesNo("Operation is too big to Undo later -- do it anyway?", 1) == 1)
        return UndoPreparation::WithoutUndo;
    return UndoPreparation::Abandon;
}

UndoPreparation prepareUndoForSelection(std::string_view label) {
    return prepareUndo(store::selectedAndCurrentTracks(), label);
}

UndoPreparation prepareUndoForClipboard(std::string_view label) {
    return prepareUndo(edit::tracksWithClipboardEvents(), label);
}

void undoCommand() {
    screen::showPleaseWait();
    const edit::UndoOutcome outcome = edit::performUndo();
    if (outcome == edit::UndoOutcome::NothingToUndo) reportError("Nothing to Undo!", "");
    // A failed merge has already restored the tracks before it: they count as changed too.
    if (outcome != edit::UndoOutcome::NothingToUndo) store::markWorkChanged();
    // From here on the steps run for every outcome, even when there was nothing to undo.
    store::computeSongEnd();
    updateEnables();
    views::refreshActiveView();
    screen::updateStatusAndRedraw(screen::kStatusAll);
}

}  // namespace tram::app
