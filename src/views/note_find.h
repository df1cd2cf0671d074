// FIND in the Note view: the nearest note of the track in a direction chosen by
// the next key, and the view moved onto it.
#pragma once
#include <cstdint>
#include <optional>

#include "store/event_list.h"
#include "views/note_layout.h"

namespace tram::views {

enum class FindDirection { Up, Down, Left, Right };

// The index of the note found from key `key` at time `now` in `list`, among the
// notes of the visible span for Up and Down; nothing when there is none.
std::optional<std::uint32_t> findNoteFrom(const store::EventList& list, const NoteScale& scale,
                                          Tick now, int key, FindDirection direction);
// Ctrl-F: asks for the direction on the message line, finds, goes there; beeps
// when nothing is found or the key is not a direction.
void findNote();

}  // namespace tram::views
