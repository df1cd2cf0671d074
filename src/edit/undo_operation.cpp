#include "edit/undo_operation.h"

#include "edit/clipboard.h"
#include "platform/error_report.h"
#include "store/track_table.h"

namespace tram::edit {

namespace {

constexpr std::string_view kModule = "undo";

// Each track is done in two steps that are each remembered: its hole reopened
// (its flag cleared at once), then its clipboard entry merged back (the entry is
// then empty). A retry after a failed merge therefore never shifts a track twice.
UndoOutcome putCutBack() {
    store::UndoState& u = store::undoStore;
    for (std::size_t t = 0; t < store::kTrackCount; ++t) {
        store::EventList& list = store::trackTable.tracks[t].events;
        if (u.cut.isHoleDeleted && u.isSaved[t]) {
            store::shiftLater(list, u.cut.rangeStart, u.cut.length);
            u.isSaved[t] = false;
        }
        store::EventList& entry = clipboard.tracks[t];
        if (store::isEmpty(entry)) continue;
        if (!store::mergeEventLists(list, list, true, entry, true, u.cut.rangeStart)) {
            internalError("Unpredicted lack of memory", kModule, __LINE__);
            return UndoOutcome::MergeFailed;
        }
    }
    store::clearUndo();
    return UndoOutcome::Done;
}

}  // namespace

store::TrackSet tracksWithClipboardEvents() {
    store::TrackSet set;
    for (std::size_t t = 0; t < store::kTrackCount; ++t)
        if (!store::isEmpty(clipboard.tracks[t])) set.set(t);
    return set;
}

UndoOutcome performUndo() {
    switch (store::undoStore.phase) {
        case store::UndoPhase::Empty:
            return UndoOutcome::NothingToUndo;
        case store::UndoPhase::CutSaved:
            return putCutBack();
        case store::UndoPhase::Saved:
        case store::UndoPhase::Undone:
            store::swapUndo();
            return UndoOutcome::Done;
    }
    return UndoOutcome::NothingToUndo;
}

}  // namespace tram::edit
