/*
 * Runs the clipboard commands of the Edit menu. Each command asks for its options, lets the user
 * cancel or be refused, settles undo, does the work through the edit functions and ends in
 * finishClipboardCommand. The dialogs write straight into editCommands, which is how choices carry
 * over to the next use, while times are loaded afresh. Undo must be settled before the tracks are
 * changed, and updateEnables must follow a direct change to the undo state so that the menu agrees
 * with it.
 */
#include "app/edit_commands.h"

#include <string_view>

#include "app/command_table.h"
#include "app/edit_command_steps.h"
#include "app/event_filter_dialog.h"
#include "app/undo_command.h"
#include "edit/clipboard.h"
#include "edit/cut_paste.h"
#include "platform/error_report.h"
#include "platform/state_reset.h"
#include "screen/dialog.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "time/markers.h"

namespace tram::app {

using namespace std::literals;

EditCommandsState editCommands;

void resetEditCommands() {
    editCommands = {};
}
TRAM_REGISTER_RESET(100, resetEditCommands);

namespace {

// The heading comes first, then the choices, each ended by a zero byte. The sv suffix is needed: a
// view built from a plain char pointer would stop at the first zero. The choice numbers count from
// 0, so Sharp is 1.
constexpr std::string_view kEdgeChoices = "Edge kind\0Jagged\0Sharp\0"sv;
constexpr std::int16_t kSharp = 1;
constexpr std::int16_t kDeleteHole = 1;
constexpr std::int16_t kCutWithFilter = 2;

// The two choices are edited in place in the caller's state, while from and thru are overwritten
// from the markers before the dialog opens. False covers both a dialog that was not accepted and a
// range that was refused.
bool askRange(const screen::DialogBox& box, std::int16_t& first, std::int16_t& second,
              store::Tick& from, store::Tick& thru) {
    from = time::markers.from;
    thru = time::markers.thru;
    if (screen::runDialog(box, {&first, &second, &from, &thru}) != screen::kDialogAccepted)
        return false;
    return isRangeAccepted(from, thru);
}

// One message appears even when both limits are broken; the event count wins.
void reportPasteLimits(const edit::PastePlan& plan) {
    if (plan.isTooManyEvents)
        reportError("Too many events to paste", "A track would hold more than 65,535 events");
    else
        reportError("Paste would run past the last time", "Events would lie after tick 16,777,215");
}

// Room for the pasted events now, with the undo copies in the heap.
bool hasRoomFor(std::uint64_t events) {
    // An exact fit is enough. The capacity is asked for anew at each call because undo copies made
    // in between can shrink it.
    return events <= store::eventCapacity(store::Room::LargestAfterCompaction);
}

// Undo over the tracks the paste changes. False when the paste is given up.
bool preparePasteUndo(const edit::PastePlan& plan, std::string_view label) {
    // The union also covers tracks whose events are merely shifted, not just those that receive
    // pasted ones.
    const UndoPreparation prepared = prepareUndo(plan.targets | plan.shifted, label);
    if (prepared == UndoPreparation::Abandon) return false;
    if (prepared == UndoPreparation::WithoutUndo || hasRoomFor(plan.roomNeeded)) return true;
    // The copies take the room the paste needs; without them it fits (checked before).
    const bool goesOn =
        screen::askYesNo("Operation is too big to Undo later--do it anyway?", 1) == 1;
    // Runs for either answer: the copies are dropped even when the paste is given up, so the Undo
    // item has to be refreshed in both cases.
    store::clearUndo();
    updateEnables();
    return goesOn;
}

void paste(bool isOneTrack) {
    EditCommandsState& s = editCommands;
    // -1 stands for a paste that is not limited to one track. When one track was asked for, a
    // negative commandTrack ends the command before the dialog opens.
    const int oneTrack = isOneTrack ? store::commandTrack() : -1;
    if (isOneTrack && oneTrack < 0) return;
    static constexpr screen::DialogItem kItems[] = {
        {2, 3, "Repetitions:", screen::kSignedItem, 1, 32767},
        {4, 3, "Hole kind\0Selected track(s)\0All tracks\0None: merge with existing events\0"sv,
         screen::kOptionList},
        {10, 3, "Align repetitions on measures", screen::kCheckBox},
        {13, 3, "Starting at time:", screen::kTimeItem},
    };
    const screen::DialogBox box{isOneTrack ? "Paste to one track"sv : "Paste"sv, 20, 45, kItems};
    store::Tick start = time::nowTick();
    if (screen::runDialog(box, {&s.repetitions, &s.holeKind, &s.isAligned, &start}) !=
        screen::kDialogAccepted)
        return;
    // Must come before the conversion to unsigned below, where -1 would turn into 4294967295
    // repetitions.
    if (s.repetitions < 1) {
        reportError("Repetitions must be greater than zero!", "Nothing done");
        return;
    }
    if (edit::isClipboardEmpty()) return;
    edit::PasteOptions o;
    o.start = start;
    o.repetitions = static_cast<std::uint32_t>(s.repetitions);
    o.hole = static_cast<edit::HoleKind>(s.holeKind);
    o.isAlignedOnMeasures = s.isAligned != 0;
    o.oneTrack = oneTrack;
    o.holeTracks = store::selectedAndCurrentTracks();
    // Planning comes before any change, so the limits and the room can be refused with the tracks
    // untouched. The same options and plan go to pasteEvents, so o must not be altered after this
    // point.
    const edit::PastePlan plan = edit::planPaste(o);
    if (plan.isTooManyEvents || plan.isPastLastTime) return reportPasteLimits(plan);
    if (!hasRoomFor(plan.roomNeeded)) {
        reportError("Not enough memory", "Sorry, still not enough memory to paste!");
        return;
    }
    if (!preparePasteUndo(plan, isOneTrack ? "Paste to One track" : "Paste")) return;
    screen::showPleaseWait();
    // A failed merge does not return early: part of the paste may already be in the tracks, so the
    // closing steps still have to run.
    if (edit::pasteEvents(o, plan) == edit::PasteOutcome::MergeFailed)
        reportError("Not enough memory", "Incomplete paste");
    finishClipboardCommand(true);
}

}  // namespace

void cutCommand() {
    EditCommandsState& s = editCommands;
    static constexpr screen::DialogItem kItems[] = {
        {2, 3, kEdgeChoices, screen::kOptionList},
        {2, 25, "Hole\0Leave hole\0Delete hole\0Use event filter...\0"sv, screen::kOptionList},
        {9, 3, "From:", screen::kTimeItem},
        {9, 25, "Thru:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Cut", 17, 60, kItems};
    edit::TakeOptions o;
    if (!askRange(kDialog, s.cutEdge, s.cutHole, o.from, o.thru)) return;
    // The filter shares the hole list with the two plain choices, so a filtered cut has
    // isHoleDeleted false and leaves the hole.
    if (s.cutHole == kCutWithFilter) {
        if (!editFilter(edit::eventFilters.editing, "Please enter cut criteria...")) return;
        o.filter = &edit::eventFilters.editing;
    }
    o.isSharp = s.cutEdge == kSharp;
    o.isHoleDeleted = s.cutHole == kDeleteHole;
    const store::TrackSet tracks = store::selectedAndCurrentTracks();
    if (o.isSharp) {
        // A sharp edge shortens the notes it cuts: only saved lists give the durations back.
        if (prepareUndo(tracks, "Cut") == UndoPreparation::Abandon) return;
    } else {
        // A jagged cut records its start, whether the hole closes and its length instead of saving
        // track lists. From 480 thru 960 gives a length of 480.
        store::prepareCutUndo(o.from, o.isHoleDeleted, o.thru - o.from);
        updateEnables();
    }
    screen::showPleaseWait();
    const edit::TakeResult r = edit::cutEvents(tracks, o);
    // Running out of memory does not skip the closing steps; haveTracksChanged tells them whether
    // the song end and the work-changed mark need attention.
    if (r.isOutOfMemory) reportError("Not enough memory");
    finishClipboardCommand(r.haveTracksChanged);
}

void copyCommand() {
    EditCommandsState& s = editCommands;
    static constexpr screen::DialogItem kItems[] = {
        {2, 3, kEdgeChoices, screen::kOptionList},
        {2, 25, "Use event filter...", screen::kCheckBox},
        {8, 3, "From:", screen::kTimeItem},
        {8, 25, "Thru:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Copy", 15, 50, kItems};
    edit::TakeOptions o;
    if (!askRange(kDialog, s.copyEdge, s.copyUsesFilter, o.from, o.thru)) return;
    if (s.copyUsesFilter != 0) {
        if (!editFilter(edit::eventFilters.editing, "Please enter copy criteria...")) return;
        o.filter = &edit::eventFilters.editing;
    }
    // All the ways to cancel lie above, so a cancelled Copy leaves the existing undo usable.
    o.isSharp = s.copyEdge == kSharp;
    // Nothing can be undone after a Copy: an earlier Cut's events are no longer in the clipboard.
    store::clearUndo();
    updateEnables();
    screen::showPleaseWait();
    const edit::TakeResult r = edit::copyEvents(store::selectedAndCurrentTracks(), o);
    if (r.isOutOfMemory) reportError("Not enough memory", "Some or all tracks not copied");
    // False because the tracks keep their events; the status window and the view are still
    // refreshed.
    finishClipboardCommand(false);
}

void pasteCommand() {
    paste(false);
}

void pasteToOneTrackCommand() {
    paste(true);
}

}  // namespace tram::app
