/*
 * Stores and recalls From/Thru ranges with their track selections in a fixed set of slots.
 * Memorizing copies the markers and track flags into a slot, and recalling writes them back and
 * asks for redraws. Names live in heap blocks owned by the slots, so a reset must release them
 * before clearing the state.
 */
#include "time/region_memory.h"

#include <cstdio>

#include "platform/state_reset.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/refresh_requests.h"
#include "time/time_format.h"

namespace tram::time {

RegionMemoryState regionMemory;

namespace {

bool isSlot(int slot) {
    return slot >= 0 && slot < kRegionSlotCount;
}

std::string_view trimmedName(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // The blanks go before the cut, so leading ones do not use up the name's length. "  ab " has
    // its first letter at 2 and its last at 3, giving 2 characters.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return text.substr(0, kRegionNameLength);
}

}  // namespace

void resetRegionMemory() {
    for (RegionSlot& slot : regionMemory.slots)
        if (slot.name != store::kNoHandle) store::releaseBlock(slot.name);
    regionMemory = {};
}
TRAM_REGISTER_RESET(300, resetRegionMemory);

void memorizeRegion(int slot) {
    if (!isSlot(slot)) return;
    RegionSlot& region = regionMemory.slots[slot];
    region.from = markers.from;
    region.thru = markers.thru;
    // Bits are only ever set below, so the old selection must be cleared first. Track 37 sets bit
    // 5 of word 2. The slot's name is left alone.
    region.selection = {};
    for (int track = 0; track < store::kTrackCount; ++track)
        if (store::isSelected(store::trackTable.tracks[track]))
            region.selection[track / 16] |= static_cast<std::uint16_t>(1u << (track % 16));
    regionMemory.lastSlot = slot;
}

void recallRegion(int slot) {
    if (!isSlot(slot)) return;
    const RegionSlot& region = regionMemory.slots[slot];
    // Straight from the slot: a remembered range is taken as it was stored.
    markers.from = region.from;
    markers.thru = region.thru;
    for (int track = 0; track < store::kTrackCount; ++track)
        store::setSelected(track, isTrackInSelection(region, track));
    regionMemory.lastSlot = slot;
    invalidateMarkerDisplays();
    requestViewsRedraw();
}

bool setRegionName(int slot, std::string_view text) {
    if (!isSlot(slot)) return false;
    return store::setName(regionMemory.slots[slot].name, trimmedName(text));
}

std::string_view regionName(int slot) {
    return isSlot(slot) ? store::nameText(regionMemory.slots[slot].name) : std::string_view{};
}

bool isTrackInSelection(const RegionSlot& slot, int track) {
    if (track < 0 || track >= store::kTrackCount) return false;
    return (slot.selection[track / 16] >> (track % 16) & 1u) != 0;
}

std::array<std::uint8_t, kSelectionBytes> selectionBytes(const RegionSlot& slot) {
    std::array<std::uint8_t, kSelectionBytes> bytes{};
    for (std::size_t word = 0; word < slot.selection.size(); ++word) {
        // Low byte first makes the bits run in track order: track 44 is bit 12 of word 2, which
        // lands in byte 5 as bit 4, and 8 x 5 + 4 = 44.
        bytes[2 * word] = static_cast<std::uint8_t>(slot.selection[word] & 0xFF);
        bytes[2 * word + 1] = static_cast<std::uint8_t>(slot.selection[word] >> 8);
    }
    return bytes;
}

bool setRegionSlot(int slot, std::string_view name, Tick from, Tick thru,
                   std::span<const std::uint8_t, kSelectionBytes> selection) {
    if (!isSlot(slot)) return false;
    RegionSlot& region = regionMemory.slots[slot];
    region.from = from;
    region.thru = thru;
    for (std::size_t word = 0; word < region.selection.size(); ++word)
        region.selection[word] =
            static_cast<std::uint16_t>(selection[2 * word] | selection[2 * word + 1] << 8);
    // The name comes last because it alone can fail.
    return setRegionName(slot, name);
}

std::string regionListLine(int slot) {
    if (!isSlot(slot)) return {};
    const RegionSlot& region = regionMemory.slots[slot];
    const std::string_view name = regionName(slot);
    // The copy gives `%s` below the terminating zero that a string_view does not promise.
    const std::string shownName =
        name.empty() ? std::string(kRegionNameLength, '-') : std::string(name);
    char line[160];
    std::snprintf(line, sizeof line, "  \x10 %12s %12s %-*s", formatTime(region.from).c_str(),
                  formatTime(region.thru).c_str(), int(kRegionNameLength), shownName.c_str());
    return line;
}

}  // namespace tram::time
