// Notes at the Note view's cursor: the hidden parameters (time, velocity,
// duration, channel) of the note under it edited in a dialog; "*", which takes
// its velocity, duration and channel as what Ins inserts; Ins itself; and Space's
// audition.
#pragma once

namespace tram::views {

// "Hidden Note Parameters" for the note under the cursor (none: nothing). On
// Okay the note is replaced in place; the dialog counts as a half-done command.
void editHiddenNoteParameters();
// The template from the note under the cursor, told on the message line (a
// terminal cannot sound the confirmation tone); no note: a beep.
void takeNoteTemplate();
// A note of the template at the cursor's key and Now, behind the events at Now.
void insertNoteAtCursor();
// Sounds the note under the cursor, else the first event at or after Now (the
// cursor goes there; none: a beep); after a repeated Space the cursor moves on
// to the next event.
void auditionAtCursor();

}  // namespace tram::views
