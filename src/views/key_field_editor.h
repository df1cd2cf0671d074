// The key-number field: a pitch name typed over the field, or the key played on
// a MIDI keyboard (with an interface). Used by the Event view's key column and
// by every pitch item of the dialog boxes.
#pragma once
#include <cstdint>

#include "screen/line_editor.h"

namespace tram::views {

// Edits `key` (0-127, or a flagged pitch class when allowAnyOctave lets the
// octave be "?") in place, 3 characters wide at the spot. Typing first runs the
// line editor; an invalid name beeps and the field waits again. Playing a Note
// first switches the field to played keys: each Note played shows, keys other
// than the spot's exit keys are ignored, and an exit key takes the last played
// key. Returns the key that ended the edit, or 0 when cancelled (Escape, Quit,
// or no memory for the capture buffer: "Not enough memory"). The field is
// redrawn with the name of the value it ends with.
int editKeyField(const screen::FieldSpot& spot, std::int16_t& key, bool allowAnyOctave);

}  // namespace tram::views
