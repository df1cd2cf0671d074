// Inserting and deleting a whole measure in the current track, at the measure
// that holds Now, with the length of the meter in force there. Both are edits
// outside the undo store, so they clear it; both refresh the active view.
#pragma once

namespace tram::views {

// Every event of the current track at or after the measure's start goes later by its length.
void insertMeasureAtNow();
// The measure's events are deleted and those after it go earlier by its length.
void deleteMeasureAtNow();

}  // namespace tram::views
