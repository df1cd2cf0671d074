// The clipboard: one event list per track, filled by Cut, Copy and Merge, each
// event's time relative to the start of the range it was taken from. It lives
// for the whole run and is emptied by the next Cut or Copy and by New.
#pragma once
#include <array>
#include <cstdint>

#include "store/event_list.h"
#include "store/track_table.h"

namespace tram::edit {

struct ClipboardState {
    std::array<store::EventList, store::kTrackCount> tracks{};  // entry i came from track i
};

extern ClipboardState clipboard;
// Releases every entry: 256 empty lists (also the state reset).
void clearClipboard();
// Events over all entries (the status window's clipboard total).
std::uint32_t clipboardEventCount();
bool isClipboardEmpty();

}  // namespace tram::edit
