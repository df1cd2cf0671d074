/*
 * Edit commands pass through these steps in order. The range check and the choice of events can
 * still end a command before any track changes, prepareTransform settles undo ahead of the work,
 * and a finish function then brings the song end, the view and the status window in line with the
 * result.
 */
#include "app/edit_command_steps.h"

#include "app/event_filter_dialog.h"
#include "app/undo_command.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "screen/window.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "views/view_framework.h"

namespace tram::app {

bool isRangeAccepted(store::Tick from, store::Tick thru) {
    // Equal bounds pass: from 480 thru 480 is accepted, from 480 thru 479 beeps.
    if (thru >= from) return true;
    screen::beep();
    return false;
}

bool chooseEvents(edit::Selection& s, store::Tick from, store::Tick thru, bool useFilter,
                  std::string_view filterTitle) {
    s.tracks = store::selectedAndCurrentTracks();
    s.from = from;
    s.thru = thru;
    // Null means no filter. Otherwise the selection points at the shared editing filter itself, so
    // later changes to that filter show through.
    s.filter = nullptr;
    if (!useFilter) return true;
    if (!editFilter(edit::eventFilters.editing, filterTitle)) return false;
    s.filter = &edit::eventFilters.editing;
    return true;
}

bool prepareTransform(std::string_view label) {
    if (prepareUndoForSelection(label) == UndoPreparation::Abandon) return false;
    screen::showPleaseWait();
    return true;
}

void finishTransform(const edit::TransformResult& result) {
    if (!result.isAnyChosen) {
        screen::redrawScreen();
        return;
    }
    // Playback prepares its state from the lists at every start, so a changed
    // list needs nothing more from it here; the commands run only while stopped.
    if (result.haveTimesChanged) store::computeSongEnd();
    store::markWorkChanged();
    views::refreshActiveView();
    screen::updateStatusAndRedraw(screen::kStatusAll);
}

void finishClipboardCommand(bool haveTracksChanged) {
    if (haveTracksChanged) {
        store::computeSongEnd();
        store::markWorkChanged();
    }
    views::refreshActiveView();
    screen::updateStatusAndRedraw(screen::kStatusTotals | screen::kStatusFileName);
}

}  // namespace tram::app
