// The Event view's in-place editors, one per cursor field (Enter types a value,
// "+" and "-" step by one, "[" and "]" by a larger step), and Insert, Delete and
// put back. A typed value is stored only when its editor ends with Enter. Every
// change marks the work changed, clears the undo store (its saved lists no
// longer match) and asks for the controller chase at the next start.
#pragma once

namespace tram::views {

// Edits the cursor event's field (an EventField) with the key; nothing on EndAll.
void runEventFieldEditor(int field, int key);
// Ins: a copy of the cursor's event before it, or on EndAll a new Note at Now.
void insertAtCursor();
// Del: the cursor's event, kept for putBackDeleted.
void deleteAtCursor();
// ".": a copy of the last deleted event at Now.
void putBackDeleted();

}  // namespace tram::views
