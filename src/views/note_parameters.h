// The note under the Note view's cursor: its hidden parameters (time, velocity,
// duration, channel) edited in a dialog, and "*", which takes its velocity,
// duration and channel as what Ins inserts.
#pragma once

namespace tram::views {

// "Hidden Note Parameters" for the note under the cursor (none: nothing). On
// Okay the note is replaced in place; the dialog counts as a half-done command.
void editHiddenNoteParameters();
// The template from the note under the cursor, told on the message line (a
// terminal cannot sound the confirmation tone); no note: a beep.
void takeNoteTemplate();

}  // namespace tram::views
