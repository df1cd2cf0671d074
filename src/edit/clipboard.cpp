/*
 * Holds the one shared clipboard and adds up its event total on each call, so no separate count
 * has to be kept in step.
 */
#include "edit/clipboard.h"

#include "platform/state_reset.h"

namespace tram::edit {

ClipboardState clipboard;

void clearClipboard() {
    // Released first, because the assignment below overwrites the list entries.
    for (store::EventList& list : clipboard.tracks) store::releaseEventList(list);
    clipboard = {};
}
// With the song data, before the heap.
TRAM_REGISTER_RESET(300, clearClipboard);

std::uint32_t clipboardEventCount() {
    std::uint32_t total = 0;
    for (const store::EventList& list : clipboard.tracks) total += list.count;
    return total;
}

bool isClipboardEmpty() {
    return clipboardEventCount() == 0;
}

}  // namespace tram::edit
