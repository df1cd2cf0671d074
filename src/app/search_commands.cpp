/*
 * Moves the song position to the next event that matches a filter, and rewrites matching events
 * between the markers. Search, Search Again and Interpolate share one search filter, so Search
 * Again after Interpolate looks for the criteria entered there. All of them work on the selected
 * and current tracks.
 */
#include "app/search_commands.h"

#include <string_view>

#include "app/edit_command_steps.h"
#include "app/event_filter_dialog.h"
#include "edit/search.h"
#include "platform/error_report.h"
#include "store/undo.h"
#include "time/markers.h"
#include "views/mark_goto_commands.h"
#include "views/position_window.h"

namespace tram::app {

namespace {

constexpr std::string_view kModule = "search";

void search(bool isRepeated) {
    const std::optional<store::Tick> at = edit::findMatch(
        store::selectedAndCurrentTracks(), time::nowTick(), isRepeated, edit::searchFilters.search);
    // Without a match the command ends here, leaving the current position where it was.
    if (!at) {
        reportError("No matches found in selected tracks", "");
        return;
    }
    views::gotoTick(*at);
    views::updatePositionWindow();
}

}  // namespace

void searchCommand() {
    if (!editFilter(edit::searchFilters.search, "Please enter search criteria...")) return;
    search(false);
}

void searchAgainCommand() {
    search(true);
}

void interpolateCommand() {
    // Reset once, outside the loop, so going back from the replacement box does not wipe the
    // criteria already entered. Only leaving the search box abandons the command.
    edit::resetSearchFilters();
    for (;;) {
        if (!editFilter(edit::searchFilters.search,
                        "Enter search criteria...then hit <Return> for replacement box."))
            return;
        if (editFilter(edit::searchFilters.replacement,
                       "Use range fields only for replacements...<Esc> returns to search box."))
            break;
    }
    if (!prepareTransform("Interpolate")) return;
    edit::Selection sel;
    sel.tracks = store::selectedAndCurrentTracks();
    sel.from = time::markers.from;
    sel.thru = time::markers.thru;
    const edit::InterpolateResult result =
        edit::interpolateEvents(sel, edit::searchFilters.search, edit::searchFilters.replacement);
    // Reported once per command, however many such events passed.
    if (result.hasUnknownKind) internalError("Unknown event kind", kModule, __LINE__);
    finishTransform({result.isAnyChanged, false});
}

}  // namespace tram::app
