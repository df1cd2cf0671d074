/*
 * Keeps the global track table, whose tracks own their names and event lists through heap handles,
 * and a separate cursor for the current track. Replacing or clearing a track's data releases the
 * old blocks, whereas a reset just forgets them. The selected count and the song end are cached in
 * the table beside the tracks they are derived from.
 */
#include "store/track_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/state_reset.h"

namespace tram::store {

TrackTableState trackTable;

namespace {

// The cursor is shared by every view and survives New and Load.
struct TrackCursorState {
    int currentTrack = 0;  // 0-255
};
TrackCursorState cursor;

bool isTrackNumber(int track) {
    return track >= 0 && track < kTrackCount;
}

// Takes the slot by reference and leaves it at kNoHandle, so a second call does nothing.
void releaseName(Handle& slot) {
    if (slot != kNoHandle) releaseBlock(slot);
    slot = kNoHandle;
}

void resetAtStartup() {
    resetTrackTable();
    cursor = {};
}

}  // namespace

// Forgets the handles without releasing their blocks, so it suits only a heap that is itself being
// rebuilt; clearTrackTable releases them first.
void resetTrackTable() {
    trackTable = {};
}

void clearTrackTable() {
    for (int t = 0; t < kTrackCount; ++t) clearTrack(t);
    trackTable = {};
}

void clearTrack(int track) {
    if (!isTrackNumber(track)) return;
    Track& t = trackTable.tracks[track];
    releaseName(t.name);
    releaseName(t.name2);
    releaseEventList(t.events);
    t = {};
}

int currentTrack() {
    return cursor.currentTrack;
}
void setCurrentTrack(int track) {
    // Clamping keeps the cursor a valid index, which commandTrack uses without a check.
    cursor.currentTrack = std::clamp(track, 0, kTrackCount - 1);
}

bool setName(Handle& slot, std::string_view text) {
    if (text.empty()) {
        releaseName(slot);
        return true;
    }
    // Copied out first: the text may lie in a block that the allocation moves.
    const std::string copy(text);
    const Handle fresh = allocateBlock(static_cast<std::uint32_t>(copy.size() + 1));
    // The old name is still in place here, so running out of memory leaves it unchanged.
    if (fresh == kNoHandle) return false;
    std::memcpy(blockAddress(fresh), copy.c_str(), copy.size() + 1);
    releaseName(slot);
    slot = fresh;
    return true;
}

// The view points into the heap block and goes stale when that block moves or is released. The
// search for the terminator stops at the block's end.
std::string_view nameText(Handle slot) {
    const auto* text = static_cast<const char*>(blockAddress(slot));
    if (text == nullptr) return {};
    const std::uint32_t room = blockBytes(slot);
    return {text, static_cast<std::size_t>(std::find(text, text + room, '\0') - text)};
}

bool setTrackName(int track, std::string_view text) {
    return isTrackNumber(track) && setName(trackTable.tracks[track].name, text);
}

bool setTrackName2(int track, std::string_view text) {
    return isTrackNumber(track) && setName(trackTable.tracks[track].name2, text);
}

int countSelected() {
    const auto n = std::count_if(trackTable.tracks.begin(), trackTable.tracks.end(),
                                 [](const Track& t) { return isSelected(t); });
    trackTable.selectedCount = static_cast<std::uint16_t>(n);
    return static_cast<int>(n);
}

void setSelected(int track, bool on) {
    if (!isTrackNumber(track)) return;
    Track& t = trackTable.tracks[track];
    // Without this test, selecting a selected track again would flip its flag off and still raise
    // the count.
    if (isSelected(t) == on) return;
    t.flags = static_cast<std::uint8_t>(t.flags ^ kTrackSelected);
    trackTable.selectedCount = static_cast<std::uint16_t>(trackTable.selectedCount + (on ? 1 : -1));
}

void toggleSelected(int track) {
    if (isTrackNumber(track)) setSelected(track, !isSelected(trackTable.tracks[track]));
}

void selectAll() {
    for (Track& t : trackTable.tracks) t.flags |= kTrackSelected;
    trackTable.selectedCount = kTrackCount;
}

void selectNone() {
    for (Track& t : trackTable.tracks)
        t.flags = static_cast<std::uint8_t>(t.flags & ~kTrackSelected);
    trackTable.selectedCount = 0;
}

void invertSelection() {
    for (Track& t : trackTable.tracks) t.flags ^= kTrackSelected;
    countSelected();
}

// Flags may have been set directly (a loaded song), so the count is taken afresh.
int commandTrack() {
    const int selected = countSelected();
    const int current = cursor.currentTrack;
    if (selected == 0) return current;
    // With track 5 current and only track 7 selected the result is -1, as it is when several are
    // selected.
    if (selected == 1 && isSelected(trackTable.tracks[current])) return current;
    return -1;
}

Tick computeSongEnd() {
    Tick end = 0;
    // Reads just the last event of each list, so it relies on the lists being in time order.
    // Tracks without an event address are skipped.
    for (const Track& t : trackTable.tracks)
        if (const Event* e = eventAddress(t.events))
            end = std::max<Tick>(end, e[t.events.count - 1].time);
    trackTable.songEnd = end;
    return end;
}

// Returns the stored value; it changes with the events only after computeSongEnd has run.
Tick songEnd() {
    return trackTable.songEnd;
}

EventRange trackRange(int track, Tick t1, Tick t2) {
    if (!isTrackNumber(track)) return {};
    return listRange(trackTable.tracks[track].events, t1, t2);
}

TRAM_REGISTER_RESET(300, resetAtStartup);

}  // namespace tram::store
