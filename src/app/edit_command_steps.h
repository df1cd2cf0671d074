// The steps the Edit menu's commands share: refusing a Thru before From, asking
// for the editing filter, preparing undo over the selected and current tracks,
// and the common ends that bring the song end, the work-changed mark, the
// status window and the view up to date.
#pragma once
#include <string_view>

#include "edit/transforms.h"
#include "store/event_list.h"

namespace tram::app {

// False, with the two-tone beep, when thru lies before from: nothing changes.
bool isRangeAccepted(store::Tick from, store::Tick thru);

// The selected and current tracks over from..thru; with `useFilter` the
// editing filter's dialog runs first under `filterTitle` (false: cancelled).
bool chooseEvents(edit::Selection& s, store::Tick from, store::Tick thru, bool useFilter,
                  std::string_view filterTitle);
// Undo over the selected and current tracks under `label`, then "please wait".
// False when the user abandons the command.
bool prepareTransform(std::string_view label);
// After a transform: with nothing chosen only the screen is refreshed.
void finishTransform(const edit::TransformResult& result);

// After Cut, Copy and Paste, on every way out once anything changed: the song
// end and the work-changed mark when tracks changed, the clipboard count, the view.
void finishClipboardCommand(bool haveTracksChanged);

}  // namespace tram::app
