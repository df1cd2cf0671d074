/*
 * Stores tempo changes as packed records in one heap block and answers tempo, tick and frame
 * questions from them. Lookups find the entry in force and extrapolate from its start at its own
 * speed, so entries must stay sorted by start tick with correct start frames. Editing changes
 * ticks or tempos and then runs recomputeTempoMap, which derives each start frame from the entry
 * before. While no block exists, a default entry built on demand stands in, and the first edit
 * makes it real. The same code tracks the tempo last sent to the interface and the relative-tempo
 * offsets held in the track table.
 */
#include "time/tempo_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "platform/state_reset.h"
#include "store/track_table.h"
#include "time/map_search.h"
#include "time/markers.h"
#include "time/refresh_requests.h"
#include "time/smpte.h"
#include "time/time_format.h"

namespace tram::time {

TempoMapState tempoMap;

namespace {

constexpr std::uint32_t kMaxFrame = std::numeric_limits<std::uint32_t>::max();

bool isMapTempo(int tempo) {
    return tempo >= kMinTempo && tempo <= kMaxTempo;
}
bool isTypedTempo(int tempo) {
    return tempo >= kMinTempo && tempo <= kMaxTypedTempo;
}

// The 18-byte image: startTick at 0, startFrame at 4, tempo at 8, the double at 10.
TempoEntry decodeEntry(const std::uint8_t* bytes) {
    TempoEntry entry;
    // Copied field by field because the packed record has no padding and its double sits at byte
    // 10, where a direct load would be misaligned.
    std::memcpy(&entry.startTick, bytes, 4);
    std::memcpy(&entry.startFrame, bytes + 4, 4);
    std::memcpy(&entry.tempo, bytes + 8, 2);
    std::memcpy(&entry.microsecondsPerTick, bytes + 10, 8);
    return entry;
}

void encodeEntry(const TempoEntry& entry, std::uint8_t* bytes) {
    std::memcpy(bytes, &entry.startTick, 4);
    std::memcpy(bytes + 4, &entry.startFrame, 4);
    std::memcpy(bytes + 8, &entry.tempo, 2);
    std::memcpy(bytes + 10, &entry.microsecondsPerTick, 8);
}

// Asked for anew at each use, since an allocation or resize may move the block; don't keep this
// pointer across either.
std::uint8_t* entryBytes() {
    return static_cast<std::uint8_t*>(store::blockAddress(tempoMap.block));
}

// Reads the offset at the moment of the call, so a map without a block needs no recomputation when
// the offset changes.
TempoEntry defaultEntry() {
    return {0, smpte.smpteOffset, kDefaultTempo, microsecondsPerTickFor(kDefaultTempo)};
}

TempoEntry readEntry(std::size_t index) {
    const std::uint8_t* bytes = entryBytes();
    return bytes == nullptr ? defaultEntry() : decodeEntry(bytes + index * kTempoEntryBytes);
}

void writeEntry(std::size_t index, const TempoEntry& entry) {
    std::uint8_t* bytes = entryBytes();
    if (bytes != nullptr) encodeEntry(entry, bytes + index * kTempoEntryBytes);
}

// Turns the implied default map into a stored one. The handle must be in tempoMap before
// writeEntry runs, because writeEntry finds the block through it. On failure nothing has changed.
bool ensureBlock() {
    if (tempoMap.block != store::kNoHandle) return true;
    const store::Handle block = store::allocateBlock(kTempoEntryBytes);
    if (block == store::kNoHandle) return false;
    tempoMap.block = block;
    tempoMap.count = 1;
    writeEntry(0, defaultEntry());
    return true;
}

// Double to a 32-bit count, cutting towards zero; values beyond the range (a long
// song at a slow tempo, or garbage) give the nearest end instead of undefined behaviour.
std::uint32_t saturatingCount(double value) {
    // Written as a negated test so that NaN, which fails every ordered comparison, also gives 0.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return kMaxFrame;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t saturatingAdd(std::uint32_t a, std::uint32_t b) {
    // Compares against the room left above a, because a + b itself could already have wrapped.
    return b > kMaxFrame - a ? kMaxFrame : a + b;
}

// Frames in `ticks` ticks at this many microseconds per tick, rounded to the microsecond.
std::uint32_t framesFor(std::uint32_t ticks, double microsecondsPerTick) {
    // The half microsecond keeps a product that falls just short of a whole frame from being cut
    // down by one. At tempo 100 and 30 fps, 960 ticks last 4800000 microseconds, which is 144
    // frames.
    return saturatingCount((double(ticks) * microsecondsPerTick + 0.5) /
                           smpte.microsecondsPerFrame);
}

std::uint32_t ticksFor(std::uint32_t frames, double microsecondsPerTick) {
    return saturatingCount((double(frames) * smpte.microsecondsPerFrame + 0.5) /
                           microsecondsPerTick);
}

void noteMapChanged() {
    requestStatusRefresh();
    invalidateMarkerDisplays();
}

// Removes the half-open range first to end by sliding the tail down; the regions may overlap,
// hence memmove. An empty range is fine and leaves the map alone. The block must exist, and the
// caller recomputes afterwards.
void removeEntries(std::size_t first, std::size_t end) {
    std::uint8_t* bytes = entryBytes();
    std::memmove(bytes + first * kTempoEntryBytes, bytes + end * kTempoEntryBytes,
                 (tempoMap.count - end) * kTempoEntryBytes);
    tempoMap.count = static_cast<std::uint16_t>(tempoMap.count - (end - first));
    // Shrinking cannot need more memory; should it fail, the spare bytes stay unused.
    store::resizeBlock(tempoMap.block, tempoMap.count * kTempoEntryBytes);
}

std::array<std::uint8_t, kTempoOffsetCount>& offsets() {
    return store::trackTable.tempoOffsets;
}

}  // namespace

void resetTempoMap() {
    if (tempoMap.block != store::kNoHandle) store::releaseBlock(tempoMap.block);
    tempoMap = {};
}
TRAM_REGISTER_RESET(300, resetTempoMap);

// With 120 ticks to the quarter note, tempo 100 gives 60000000 / 12000 = 5000 microseconds. The
// tempo must not be 0; callers check it against the map's range first.
double microsecondsPerTickFor(int tempo) {
    return 60'000'000.0 / (double(kTimebase) * tempo);
}

std::size_t tempoCount() {
    return tempoMap.block == store::kNoHandle ? 1 : tempoMap.count;
}

TempoEntry tempoEntry(std::size_t index) {
    // The count is at least 1 even without a block, so the subtraction cannot wrap.
    return readEntry(std::min(index, tempoCount() - 1));
}

std::size_t tempoIndexAtTick(Tick t) {
    return lastEntryAtOrBelow(tempoCount(), t,
                              [](std::size_t i) { return readEntry(i).startTick; });
}

std::size_t tempoIndexAtFrame(std::uint32_t frame) {
    return lastEntryAtOrBelow(tempoCount(), frame,
                              [](std::size_t i) { return readEntry(i).startFrame; });
}

int tempoAtTick(Tick t) {
    return readEntry(tempoIndexAtTick(t)).tempo;
}

// Example at 30 fps with offset 0, tempo 100 from tick 0 and 200 from tick 960: tick 1200 lies 240
// ticks into the second entry, which starts at frame 144. Those ticks take 2500 microseconds each,
// 18 frames in all, so the result is 162.
std::uint32_t tickToFrames(Tick t) {
    const TempoEntry entry = readEntry(tempoIndexAtTick(t));
    return saturatingAdd(entry.startFrame,
                         framesFor(t - entry.startTick, entry.microsecondsPerTick));
}

Tick framesToTick(std::uint32_t frame) {
    const TempoEntry entry = readEntry(tempoIndexAtFrame(frame));
    // A frame before the offset lies before tick 0: it reads as tick 0, not as a wrapped count.
    const std::uint32_t intoEntry = frame > entry.startFrame ? frame - entry.startFrame : 0;
    return saturatingAdd(entry.startTick, ticksFor(intoEntry, entry.microsecondsPerTick));
}

// Entries before `from` are taken as correct, since each start frame builds on the previous one;
// pass the lowest index whose tick or tempo changed. Callers that edit a live map hold the MPU
// mask around this.
void recomputeTempoMap(std::size_t from) {
    if (tempoMap.block == store::kNoHandle)
        return;  // the default entry follows the offset by itself
    if (from == 0) {
        // Entry 0 is pinned to tick 0 and the offset whatever it held before. Deleting the first
        // entry and loading a file both rely on this.
        TempoEntry first = readEntry(0);
        first.startTick = 0;
        first.startFrame = smpte.smpteOffset;
        first.microsecondsPerTick = microsecondsPerTickFor(first.tempo);
        writeEntry(0, first);
        from = 1;
    }
    for (std::size_t i = from; i < tempoMap.count; ++i) {
        const TempoEntry previous = readEntry(i - 1);
        TempoEntry entry = readEntry(i);
        entry.microsecondsPerTick = microsecondsPerTickFor(entry.tempo);
        // The stretch between two changes runs at the earlier entry's tempo, so the previous speed
        // is used here, not this entry's.
        entry.startFrame = saturatingAdd(
            previous.startFrame,
            framesFor(entry.startTick - previous.startTick, previous.microsecondsPerTick));
        writeEntry(i, entry);
    }
}

// Changes the whole stretch that contains t, from its start to the next change, without splitting
// it. With entries at ticks 0 and 960, a call for tick 1000 alters the one at 960. Use
// insertTempoChange to begin a new tempo exactly at t.
bool setTempoInForce(Tick t, int tempo, bool send) {
    if (!isMapTempo(tempo) || !ensureBlock()) return false;
    {
        // Playback's conductor reads these entries from the delivery thread.
        mpu::MpuMaskGuard mask;
        const std::size_t index = tempoIndexAtTick(t);
        TempoEntry entry = readEntry(index);
        entry.tempo = static_cast<std::uint16_t>(tempo);
        entry.microsecondsPerTick = microsecondsPerTickFor(tempo);
        writeEntry(index, entry);
        recomputeTempoMap(index);
    }
    if (send) {
        // Recorded with the send so that a later unforced sendTempoAt doesn't repeat the same
        // tempo.
        tempoMap.sentTempo = tempo;
        mpu::mpuSetTempo(tempo);
    }
    noteMapChanged();
    return true;
}

MapEditResult insertTempoChange(Tick t, int tempo, bool send) {
    // Checked before the block grows, so a refused tempo leaves the map as it was.
    if (!isMapTempo(tempo)) return MapEditResult::Refused;
    if (!ensureBlock()) return MapEditResult::OutOfMemory;
    {
        mpu::MpuMaskGuard mask;
        const std::size_t index = tempoIndexAtTick(t);
        const TempoEntry inForce = readEntry(index);
        // An entry already starting at t is reused, which keeps start ticks strictly increasing.
        // Entry 0 covers t = 0, so a new entry never goes in front of it.
        if (inForce.startTick != t) {
            const std::size_t count = tempoMap.count;
            if (!store::resizeBlock(tempoMap.block, (count + 1) * kTempoEntryBytes))
                return MapEditResult::OutOfMemory;
            // The address is taken only after the resize, which may have moved the block. Entries
            // behind index then shift up one place: with three entries and index 0, entries 1 and
            // 2 become 2 and 3, leaving slot 1 free.
            std::uint8_t* bytes = entryBytes();
            std::memmove(bytes + (index + 2) * kTempoEntryBytes,
                         bytes + (index + 1) * kTempoEntryBytes,
                         (count - index - 1) * kTempoEntryBytes);
            ++tempoMap.count;
            // Starts as a copy of the entry in force; setTempoInForce below then finds it at t,
            // gives it the new tempo and has its start frame recomputed.
            TempoEntry added = inForce;
            added.startTick = t;
            writeEntry(index + 1, added);
        }
    }
    setTempoInForce(t, tempo, send);
    return MapEditResult::Done;
}

MapDeleteResult deleteTempoEntry(std::size_t index) {
    if (index >= tempoCount()) return MapDeleteResult::NoSuchEntry;
    // A map without a block also counts as one entry, so this test keeps removeEntries from
    // running with no block.
    if (tempoCount() == 1) return MapDeleteResult::LastEntry;
    {
        mpu::MpuMaskGuard mask;
        removeEntries(index, index + 1);
        // After the removal, index names the entry that followed the deleted one, the first whose
        // start frame can be stale. If the last entry went, there is nothing left to recompute.
        recomputeTempoMap(index == 0 ? 0 : index);
    }
    noteMapChanged();
    return MapDeleteResult::Deleted;
}

// Nothing is sent here; focusTempoEntry does that for the selected entry. An index past the end
// steps the last entry.
bool stepTempoEntry(std::size_t index, int delta) {
    const TempoEntry entry = tempoEntry(index);
    const int tempo = entry.tempo + delta;
    if (!isTypedTempo(tempo)) return false;
    return setTempoInForce(entry.startTick, tempo, false);
}

// Clears the range, then inserts one entry per whole tempo value. From 100 to 104 over ticks 0 to
// 960 gives 100 at 0, 101 at 240, 102 at 480, 103 at 720 and 104 at 960. If memory runs out
// midway, the old changes in the range are already gone and the ramp so far remains.
MapEditResult tempoFill(int startTempo, int endTempo, Tick from, Tick thru) {
    if (thru < from || !isMapTempo(startTempo) || !isMapTempo(endTempo))
        return MapEditResult::Refused;
    if (!ensureBlock()) return MapEditResult::OutOfMemory;
    {
        // Entry 0 stays: removing it would slide the next change to tick 0, outside the range.
        mpu::MpuMaskGuard mask;
        std::size_t kept = 1;
        // Compacts in place: kept never exceeds i, so a write cannot overwrite an entry that is
        // still to be read.
        for (std::size_t i = 1; i < tempoMap.count; ++i) {
            const TempoEntry entry = readEntry(i);
            if (entry.startTick >= from && entry.startTick <= thru) continue;
            writeEntry(kept++, entry);
        }
        removeEntries(kept, tempoMap.count);
        recomputeTempoMap(0);
    }
    MapEditResult result = MapEditResult::Done;
    // A single tick has room for one entry only, so the ramp shrinks to its end tempo.
    if (from == thru) {
        result = insertTempoChange(thru, endTempo, false);
    } else {
        const int step = endTempo >= startTempo ? 1 : -1;
        // Signed 64 bits, because span times the tempo difference can exceed 32 bits and both
        // differences are negative in a falling ramp, where the signs cancel.
        const std::int64_t span = std::int64_t{thru} - from;
        for (int g = startTempo;; g += step) {
            // One entry per tempo step, placed proportionally (truncated towards zero).
            const Tick at =
                startTempo == endTempo
                    ? from
                    : static_cast<Tick>(from + span * (g - startTempo) / (endTempo - startTempo));
            result = insertTempoChange(at, g, false);
            if (result != MapEditResult::Done || g == endTempo) break;
        }
    }
    mpu::MpuMaskGuard mask;
    recomputeTempoMap(0);
    return result;
}

void sendTempoAt(Tick t, bool force) {
    const int tempo = tempoAtTick(t);
    if (!force && tempo == tempoMap.sentTempo) return;
    tempoMap.sentTempo = tempo;
    mpu::mpuSetTempo(tempo);
    requestStatusRefresh();
}

void focusTempoEntry(std::size_t index) {
    const Tick start = tempoEntry(index).startTick;
    // Forced first, so the send inside setNow finds the tempo already sent.
    sendTempoAt(start, true);
    setNow(start);
}

// Sends even when the index is already current; setTempoOffset depends on that to pass on a
// changed value.
void selectTempoOffset(int index) {
    if (index < 0 || index >= kTempoOffsetCount) return;
    store::trackTable.tempoOffsetIndex = static_cast<std::uint8_t>(index);
    mpu::mpuSetRelativeTempo(offsets()[index]);
    requestStatusRefresh();
}

void setTempoOffset(int index, std::uint8_t value) {
    if (index < 0 || index >= kTempoOffsetCount) return;
    offsets()[index] = value;
    selectTempoOffset(index);
}

void setTempoOffsetsFromFile(std::uint8_t current, std::span<const std::uint8_t, 3> values) {
    // Files of older releases leave all four bytes 0: the offsets in force stay.
    if (current == 0 && std::all_of(values.begin(), values.end(), [](auto v) { return v == 0; }))
        return;
    std::copy(values.begin(), values.end(), offsets().begin());
    if (current < kTempoOffsetCount) store::trackTable.tempoOffsetIndex = current;
    // The driver keeps the relative tempo it sends again after an interface reset.
    mpu::mpuSetRelativeTempo(currentTempoOffsetValue());
    requestStatusRefresh();
}

std::uint8_t currentTempoOffsetValue() {
    // A file may store any number here; one outside the three offsets acts as the middle one.
    const std::size_t index = store::trackTable.tempoOffsetIndex;
    return offsets()[index < kTempoOffsetCount ? index : 1];
}

// The remainder in 64ths becomes hundredths through 100/64 = 25/16, cut rather than rounded. For
// 80 that is 1 and 16 * 25 / 16 = 25; for 255 it is 3 and 98.
std::string relativeTempoText(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%d.%02d", value / 64, (value % 64) * 25 / 16);
    return text;
}

TempoSettingsSnapshot captureTempoSettings(Tick now) {
    return {tempoAtTick(now), offsets(), store::trackTable.tempoOffsetIndex};
}

// The tempo goes back into whichever entry is in force at `now`, so pass the same tick as at
// capture. The offsets are restored before the selection, which sends the value it finds in the
// table.
void restoreTempoSettings(const TempoSettingsSnapshot& snapshot, Tick now) {
    setTempoInForce(now, snapshot.tempoAtNow, true);
    offsets() = snapshot.tempoOffsets;
    selectTempoOffset(snapshot.currentOffset);
}

bool stepTempoInForce(Tick now, int delta) {
    const int tempo = tempoAtTick(now) + delta;
    return isTypedTempo(tempo) && setTempoInForce(now, tempo, true);
}

bool stepTempoOffset(int index, int delta) {
    if (index < 0 || index >= kTempoOffsetCount) return false;
    // Added as int, so stepping 255 up or 0 down is refused instead of wrapping round the byte.
    const int value = offsets()[index] + delta;
    if (value < 0 || value > 255) return false;
    setTempoOffset(index, static_cast<std::uint8_t>(value));
    return true;
}

// A map without a block still yields one 18-byte record, the default entry.
std::vector<std::uint8_t> tempoMapImage() {
    const std::size_t count = tempoCount();
    std::vector<std::uint8_t> image(count * kTempoEntryBytes);
    for (std::size_t i = 0; i < count; ++i)
        encodeEntry(readEntry(i), image.data() + i * kTempoEntryBytes);
    return image;
}

MapEditResult loadTempoMap(std::span<const std::uint8_t> image) {
    std::vector<TempoEntry> kept;
    // Only whole records are read; leftover bytes at the end are ignored.
    for (std::size_t at = 0; at + kTempoEntryBytes <= image.size(); at += kTempoEntryBytes) {
        TempoEntry entry = decodeEntry(image.data() + at);
        // Entry 0 always stands and moves to tick 0; a later one must start after the last kept.
        if (!kept.empty() && entry.startTick <= (kept.size() == 1 ? 0 : kept.back().startTick))
            continue;
        if (!isMapTempo(entry.tempo)) entry.tempo = kDefaultTempo;
        kept.push_back(entry);
        // The entry count is held in 16 bits, so reading stops at 65535 entries.
        if (kept.size() == 0xFFFF) break;
    }
    if (kept.empty()) {
        resetTempoMap();
        noteMapChanged();
        return MapEditResult::Done;
    }
    // The new block is made before the old one goes, so a failure keeps the old map.
    const store::Handle block = store::allocateBlock(kept.size() * kTempoEntryBytes);
    if (block == store::kNoHandle) return MapEditResult::OutOfMemory;
    if (tempoMap.block != store::kNoHandle) store::releaseBlock(tempoMap.block);
    tempoMap.block = block;
    tempoMap.count = static_cast<std::uint16_t>(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) writeEntry(i, kept[i]);
    recomputeTempoMap(0);
    noteMapChanged();
    return MapEditResult::Done;
}

std::string tempoListLine(const TempoEntry& entry) {
    char line[64];
    std::snprintf(line, sizeof line, "%-15s %3d ", formatTime(entry.startTick).c_str(),
                  int{entry.tempo});
    return line;
}

// Makes the default map real if need be, so there is a block to lock. After a true result, pair it
// with unlockTempoMap.
bool lockTempoMap() {
    return ensureBlock() && store::lockBlock(tempoMap.block) != nullptr;
}

void unlockTempoMap() {
    if (tempoMap.block != store::kNoHandle) store::unlockBlock(tempoMap.block);
}

}  // namespace tram::time
