// Owns the ten region-memory slots: each remembers a From/Thru range, a track
// selection and an optional name. The region window memorizes, recalls and names
// slots; the work file stores them. A new song clears them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/heapmem.h"
#include "time/time_types.h"

namespace tram::time {

inline constexpr int kRegionSlotCount = 10;
inline constexpr std::size_t kRegionNameLength = 35;
inline constexpr std::size_t kSelectionBytes = 32;  // 256 bits, bit k of byte j = track 8j + k

struct RegionSlot {
    store::Handle name = store::kNoHandle;  // zero-terminated text in the heap; none when kNoHandle
    Tick from = 0;
    Tick thru = 0;
    std::array<std::uint16_t, 16> selection{};  // bit t of word t / 16 set: track t was selected
};

struct RegionMemoryState {
    std::array<RegionSlot, kRegionSlotCount> slots{};
    int lastSlot = 0;  // the slot used last; the window opens on it
};

extern RegionMemoryState regionMemory;
void resetRegionMemory();  // every slot cleared and its name given back (a new song)

// Slots outside 0-9 are ignored by every operation.
// Remembers From, Thru and every track's selected flag.
void memorizeRegion(int slot);
// Sets From and Thru directly from the slot (no ordering) and every track's selected flag.
void recallRegion(int slot);
// Blanks trimmed at both ends, cut to 35 characters; empty text removes the name.
// False (name unchanged) when the heap has no room for it.
bool setRegionName(int slot, std::string_view text);
std::string_view regionName(int slot);  // empty for none; valid until the next allocation

bool isTrackInSelection(const RegionSlot& slot, int track);
// The work file's 32 bytes of a slot's selection, and back.
std::array<std::uint8_t, kSelectionBytes> selectionBytes(const RegionSlot& slot);
// Installs a slot read from a work file; the name is mended like a typed one.
// False when the heap has no room for the name (the rest is installed).
bool setRegionSlot(int slot, std::string_view name, Tick from, Tick thru,
                   std::span<const std::uint8_t, kSelectionBytes> selection);

// One line of the region list: "  \x10 %12s %12s %-35s", the times in the current
// format, 35 dashes for a slot without a name.
std::string regionListLine(int slot);

}  // namespace tram::time
