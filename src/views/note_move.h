// Picking up a note in the Note view and moving or copying it: the key form
// (Enter picks up, the moves of the view carry it, Enter drops, Del discards) and
// the mouse form (a left press picks up, the pointer carries it, the release
// drops). A moved note stays in its list, undrawn, until the drop moves it in
// place or a discard deletes it; a copy (Shift, or Alt on a click) leaves the note
// and inserts a new one at the drop. "+", "-", "[" and "]" change the duration
// meanwhile. The move counts as a half-done command: the idle work's auto-save
// and refreshes wait for it.
#pragma once
#include <cstdint>

namespace tram::views {

// The note under the cursor is picked up (nothing when there is none). False
// when there was no note.
bool pickUpNote(bool isMouse);
// The duration after a duration key while moving: "+" and "]" stop at 65,535,
// "-" at 1, "[" only steps from above 15. Other keys leave it.
std::uint32_t adjustedDuration(std::uint32_t duration, int key);

}  // namespace tram::views
