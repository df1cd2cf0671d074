/*
 * Keeps the sorted list of meter changes and converts between ticks and measure, beat and tick
 * with it. A conversion finds the entry in force by binary search and counts from that entry's
 * start; navigation converts a tick to a measure position, adjusts it and converts back. Since
 * each start tick depends on the entry before, an edit writes its entry and then recomputes from
 * there to the end. The metronome is told through programMetronome, which records what it sent so
 * that sendMeterAt can skip repeats.
 */
#include "time/meter_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "platform/state_reset.h"
#include "time/map_search.h"
#include "time/markers.h"
#include "time/refresh_requests.h"

namespace tram::time {

MeterMapState meterMap;

namespace {

constexpr Tick kMaxTick = std::numeric_limits<Tick>::max();
// MIDI clocks run at 24 per quarter note, so a beat of n ticks is n / 5 clocks.
constexpr unsigned kTicksPerMidiClock = kTimebase / 24;

// The largest product, 480 ticks x 99 beats = 47520, still fits the 16-bit field, provided the
// numerator has passed isValidMeter.
MeterEntry withDerivedFields(MeterEntry entry) {
    entry.ticksPerBeat = ticksPerBeatFor(entry.denominatorExponent);
    entry.ticksPerMeasure = static_cast<std::uint16_t>(entry.ticksPerBeat * entry.numerator);
    return entry;
}

// Numerator 0 must stay out of the map: it would make ticksPerMeasure 0, and tickToMbt divides by
// that.
bool isValidMeter(unsigned numerator, unsigned exponent) {
    return numerator >= 1 && numerator <= kMaxNumerator && exponent <= kMaxDenominatorExponent;
}

// The entries live as 12-byte images; the struct has no padding, so the image is
// the struct's bytes on this (little-endian) host.
std::uint8_t* entryBytes() {
    return static_cast<std::uint8_t*>(store::blockAddress(meterMap.block));
}

// Returns a copy, so the result stays usable when the block is later resized or replaced. Without
// a block it is the default 4/4 entry, whatever the index.
MeterEntry readEntry(std::size_t index) {
    std::uint8_t* bytes = entryBytes();
    if (bytes == nullptr) return MeterEntry{};
    MeterEntry entry;
    std::memcpy(&entry, bytes + index * kMeterEntryBytes, kMeterEntryBytes);
    return entry;
}

void writeEntry(std::size_t index, const MeterEntry& entry) {
    std::uint8_t* bytes = entryBytes();
    if (bytes != nullptr) std::memcpy(bytes + index * kMeterEntryBytes, &entry, kMeterEntryBytes);
}

// The default map has no block; edits make one holding its single entry.
bool ensureBlock() {
    if (meterMap.block != store::kNoHandle) return true;
    const store::Handle block = store::allocateBlock(kMeterEntryBytes);
    if (block == store::kNoHandle) return false;
    meterMap.block = block;
    meterMap.count = 1;
    writeEntry(0, MeterEntry{});
    return true;
}

// startTick of an entry from the one before it. The sum stays below 2^32 for any
// 16-bit measure (65535 x 47520), but saturates rather than trust that.
Tick startFromPrevious(const MeterEntry& previous, std::uint32_t measure) {
    // Four 4/4 measures lie between measures 1 and 5, so an entry at 5 starts at 0 + 4 x 480 =
    // 1920. A measure not above the previous one counts as no distance, since the unsigned
    // difference would wrap.
    const std::uint64_t start =
        previous.startTick +
        std::uint64_t{measure > previous.measure ? measure - previous.measure : 0} *
            previous.ticksPerMeasure;
    return start > kMaxTick ? kMaxTick : static_cast<Tick>(start);
}

// The beat lengths 480 down to 15 all divide evenly by 5: a quarter-note beat of 120 ticks gives
// 24 clocks, a 1/32 beat of 15 gives 3.
void programMetronome(const MeterEntry& entry) {
    meterMap.sentNumerator = entry.numerator;
    meterMap.sentTicksPerBeat = entry.ticksPerBeat;
    mpu::mpuSetBeatsPerMeasure(entry.numerator);
    mpu::mpuSetClocksPerBeat(entry.ticksPerBeat / kTicksPerMidiClock);
}

void changeMeterOfEntry(std::size_t index, std::uint8_t numerator, std::uint8_t exponent,
                        bool send) {
    MeterEntry entry = readEntry(index);
    entry.numerator = numerator;
    entry.denominatorExponent = exponent;
    entry = withDerivedFields(entry);
    {
        // The meter at Now can change while playing, and playback reads the map then.
        mpu::MpuMaskGuard mask;
        // Both steps belong under one mask: between them the entry has its new length while later
        // entries still have start ticks based on the old one.
        writeEntry(index, entry);
        recomputeMeterMap(index);
    }
    // Without a send the recorded meter stays as it was, so a later unforced sendMeterAt still
    // notices the change.
    if (send) programMetronome(entry);
    requestStatusRefresh();
}

}  // namespace

void resetMeterMap() {
    // Must come before the state is cleared, which forgets the handle. Clearing also zeroes the
    // sent meter, so the next sendMeterAt goes out.
    if (meterMap.block != store::kNoHandle) store::releaseBlock(meterMap.block);
    meterMap = {};
}
TRAM_REGISTER_RESET(300, resetMeterMap);

bool setTimebase(unsigned ticksPerQuarter) {
    return ticksPerQuarter == kTimebase;
}

std::uint16_t ticksPerBeatFor(std::uint8_t denominatorExponent) {
    // 480 is a whole note: exponent 2 gives 480 >> 2 = 120, exponent 3 gives 60.
    return static_cast<std::uint16_t>(4u * kTimebase >> std::min<unsigned>(denominatorExponent, 5));
}

std::size_t meterCount() {
    return meterMap.block == store::kNoHandle ? 1 : meterMap.count;
}

MeterEntry meterEntry(std::size_t index) {
    // The subtraction cannot wrap, because a map with a block keeps at least one entry: deletion
    // refuses the last one and loading never installs an empty list.
    return readEntry(std::min(index, meterCount() - 1));
}

std::size_t meterIndexAtTick(Tick t) {
    return lastEntryAtOrBelow(meterCount(), t,
                              [](std::size_t i) { return readEntry(i).startTick; });
}

std::size_t meterIndexAtMeasure(std::uint32_t measure) {
    return lastEntryAtOrBelow(meterCount(), measure,
                              [](std::size_t i) { return readEntry(i).measure; });
}

MeterEntry meterAtTick(Tick t) {
    return readEntry(meterIndexAtTick(t));
}

// With 3/4 in force from measure 5 at tick 1920, tick 2400 is 480 ticks in: one measure of 360 and
// 120 over, which gives 6:2:000.
MbtTime tickToMbt(Tick t) {
    const MeterEntry entry = meterAtTick(t);
    const Tick sinceStart = t - entry.startTick;
    const Tick intoMeasure = sinceStart % entry.ticksPerMeasure;
    return {entry.measure + sinceStart / entry.ticksPerMeasure,
            intoMeasure / entry.ticksPerBeat + 1, intoMeasure % entry.ticksPerBeat};
}

Tick mbtToTick(MbtTime time) {
    // A typed 0 means the first measure or beat, never a step back before it.
    const std::uint32_t measure = std::max<std::uint32_t>(time.measure, 1);
    const std::uint32_t beat = std::max<std::uint32_t>(time.beat, 1);
    const MeterEntry entry = meterEntry(meterIndexAtMeasure(measure));
    // The measure difference cannot be negative, since measure is at least 1 and entry 0 sits at
    // measure 1. The sum is formed in 64 bits so that the limit below sees the true value.
    const std::uint64_t t = std::uint64_t{entry.startTick} +
                            std::uint64_t{measure - entry.measure} * entry.ticksPerMeasure +
                            std::uint64_t{beat - 1} * entry.ticksPerBeat + time.tick;
    return t > kMaxTick ? kMaxTick : static_cast<Tick>(t);
}

std::uint32_t measureOfTick(Tick t) {
    return tickToMbt(t).measure;
}

Tick startOfMeasure(Tick t) {
    return mbtToTick({tickToMbt(t).measure, 1, 0});
}

Tick nextMeasure(Tick t) {
    return mbtToTick({tickToMbt(t).measure + 1, 1, 0});
}

Tick endOfMeasure(Tick t) {
    const Tick next = nextMeasure(t);
    // A saturated start is no real boundary, so it is returned without stepping back a tick.
    return next == kMaxTick ? kMaxTick : next - 1;
}

Tick previousMeasure(Tick t) {
    const MbtTime at = tickToMbt(t);
    const bool atMeasureStart = at.beat == 1 && at.tick == 0;
    return mbtToTick({atMeasureStart && at.measure > 1 ? at.measure - 1 : at.measure, 1, 0});
}

// Relies on the carry in mbtToTick: tick 400 in 4/4 is 1:4:040, and 1:5:000 is tick 480, the start
// of measure 2.
Tick nextBeat(Tick t) {
    const MbtTime at = tickToMbt(t);
    return mbtToTick({at.measure, at.beat + 1, 0});
}

// Goes to the start of the current beat first, and a beat back only from a beat's start. If 3/4
// begins at measure 5 after 4/4, 5:1:000 goes to 4:4:000, tick 1800.
Tick previousBeat(Tick t) {
    const MbtTime at = tickToMbt(t);
    if (at.tick != 0) return mbtToTick({at.measure, at.beat, 0});
    if (at.beat > 1) return mbtToTick({at.measure, at.beat - 1, 0});
    if (at.measure == 1) return 0;
    // The last beat of the measure before, in that measure's own meter.
    const std::uint32_t numerator = meterEntry(meterIndexAtMeasure(at.measure - 1)).numerator;
    return mbtToTick({at.measure - 1, numerator, 0});
}

MapEditResult setMeterAtMeasure(std::uint16_t measure, std::uint8_t numerator,
                                std::uint8_t denominatorExponent) {
    if (measure < 1 || !isValidMeter(numerator, denominatorExponent)) return MapEditResult::Refused;
    if (!ensureBlock()) return MapEditResult::OutOfMemory;
    std::size_t index = meterIndexAtMeasure(measure);
    if (readEntry(index).measure != measure) {
        const std::size_t count = meterMap.count;
        if (!store::resizeBlock(meterMap.block, (count + 1) * kMeterEntryBytes))
            return MapEditResult::OutOfMemory;
        // The lookup gave the last entry below this measure, so the new one goes right behind it.
        // Entry 0 is at measure 1, so an insertion never lands at index 0.
        ++index;
        std::uint8_t* bytes = entryBytes();
        std::memmove(bytes + (index + 1) * kMeterEntryBytes, bytes + index * kMeterEntryBytes,
                     (count - index) * kMeterEntryBytes);
        ++meterMap.count;
    }
    // After an insertion this slot holds leftover bytes. They do no harm, because the lines below
    // and changeMeterOfEntry set every field.
    MeterEntry entry = readEntry(index);
    entry.measure = measure;
    entry.startTick = index == 0 ? 0 : startFromPrevious(readEntry(index - 1), measure);
    writeEntry(index, entry);
    changeMeterOfEntry(index, numerator, denominatorExponent, true);
    invalidateMarkerDisplays();
    return MapEditResult::Done;
}

MapEditResult setMeterInForce(Tick t, std::uint8_t numerator, std::uint8_t denominatorExponent,
                              bool send) {
    if (!isValidMeter(numerator, denominatorExponent)) return MapEditResult::Refused;
    if (!ensureBlock()) return MapEditResult::OutOfMemory;
    // The whole span of the entry changes, not just from t on: with entries at measures 1 and 5, a
    // tick in measure 8 changes the meter from measure 5.
    changeMeterOfEntry(meterIndexAtTick(t), numerator, denominatorExponent, send);
    invalidateMarkerDisplays();
    return MapEditResult::Done;
}

void recomputeMeterMap(std::size_t from) {
    if (meterMap.block == store::kNoHandle) return;  // the default map is always consistent
    if (from == 0) {
        MeterEntry first = withDerivedFields(readEntry(0));
        first.startTick = 0;
        first.measure = 1;
        writeEntry(0, first);
        from = 1;
    }
    // Ascending order matters, as each start is built on the one just corrected. Measures stay
    // fixed and ticks move: when entry 0 goes from 4/4 to 3/4, an entry at measure 5 moves from
    // tick 1920 to 1440.
    for (std::size_t i = from; i < meterMap.count; ++i) {
        MeterEntry entry = withDerivedFields(readEntry(i));
        entry.startTick = startFromPrevious(readEntry(i - 1), entry.measure);
        writeEntry(i, entry);
    }
}

MapDeleteResult deleteMeterEntry(std::size_t index) {
    if (index >= meterCount()) return MapDeleteResult::NoSuchEntry;
    if (meterCount() == 1) return MapDeleteResult::LastEntry;
    std::uint8_t* bytes = entryBytes();
    std::memmove(bytes + index * kMeterEntryBytes, bytes + (index + 1) * kMeterEntryBytes,
                 (meterMap.count - index - 1) * kMeterEntryBytes);
    --meterMap.count;
    // Shrinking cannot need more memory; should it fail, the spare bytes stay unused.
    store::resizeBlock(meterMap.block, meterMap.count * kMeterEntryBytes);
    // If entry 0 was deleted, its successor now becomes measure 1 at tick 0. If the last entry was
    // deleted, there is nothing left to recompute.
    recomputeMeterMap(index);
    requestStatusRefresh();
    invalidateMarkerDisplays();
    return MapDeleteResult::Deleted;
}

void sendMeterAt(Tick t, bool force) {
    const MeterEntry entry = meterAtTick(t);
    if (!force && entry.numerator == meterMap.sentNumerator &&
        entry.ticksPerBeat == meterMap.sentTicksPerBeat)
        return;
    programMetronome(entry);
    requestStatusRefresh();
}

void focusMeterEntry(std::size_t index) {
    const Tick start = meterEntry(index).startTick;
    // Forced first, so the send inside setNow finds the metronome already told.
    sendMeterAt(start, true);
    setNow(start);
}

std::vector<std::uint8_t> meterMapImage() {
    // The default map also yields an image, its single 4/4 entry of 12 bytes, although it has no
    // block.
    const std::size_t count = meterCount();
    std::vector<std::uint8_t> image(count * kMeterEntryBytes);
    for (std::size_t i = 0; i < count; ++i) {
        const MeterEntry entry = readEntry(i);
        std::memcpy(image.data() + i * kMeterEntryBytes, &entry, kMeterEntryBytes);
    }
    return image;
}

MapEditResult loadMeterMap(std::span<const std::uint8_t> image) {
    std::vector<MeterEntry> kept;
    // A trailing piece shorter than an entry is ignored: 30 bytes give two entries.
    for (std::size_t at = 0; at + kMeterEntryBytes <= image.size(); at += kMeterEntryBytes) {
        MeterEntry entry;
        std::memcpy(&entry, image.data() + at, kMeterEntryBytes);
        // Entry 0 always stands and becomes measure 1; a later one must start after the last kept.
        if (!kept.empty()) {
            // The first kept entry still carries its stored measure until recomputeMeterMap sets
            // it to 1. If the file says 7 there, a second entry at measure 3 is rightly kept.
            const std::uint16_t lastMeasure = kept.size() == 1 ? 1 : kept.back().measure;
            if (entry.measure <= lastMeasure) continue;
        }
        if (!isValidMeter(entry.numerator, entry.denominatorExponent)) {
            // Both parts are replaced together, so 100/8 becomes 4/4 and not 4/8.
            entry.numerator = MeterEntry{}.numerator;
            entry.denominatorExponent = MeterEntry{}.denominatorExponent;
        }
        kept.push_back(entry);
    }
    if (kept.empty()) {
        resetMeterMap();
        invalidateMarkerDisplays();
        return MapEditResult::Done;
    }
    // The new block is made before the old one goes, so a failure keeps the old map.
    const store::Handle block = store::allocateBlock(kept.size() * kMeterEntryBytes);
    if (block == store::kNoHandle) return MapEditResult::OutOfMemory;
    if (meterMap.block != store::kNoHandle) store::releaseBlock(meterMap.block);
    meterMap.block = block;
    // Kept measures rise strictly within 16 bits from 1, so there are at most 65535 and the count
    // fits.
    meterMap.count = static_cast<std::uint16_t>(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) writeEntry(i, kept[i]);
    // Start ticks and lengths stored in the image are not used; they are derived again here.
    recomputeMeterMap(0);
    invalidateMarkerDisplays();
    return MapEditResult::Done;
}

std::string meterListLine(const MeterEntry& entry) {
    char line[32];
    std::snprintf(line, sizeof line, "%5u %2u/%-2u ", unsigned{entry.measure},
                  unsigned{entry.numerator},
                  1u << std::min<unsigned>(entry.denominatorExponent, 5));
    return line;
}

bool lockMeterMap() {
    // The default map gets a real block first, so that there is something to lock. False means
    // there was no memory for it or the lock failed.
    return ensureBlock() && store::lockBlock(meterMap.block) != nullptr;
}

void unlockMeterMap() {
    if (meterMap.block != store::kNoHandle) store::unlockBlock(meterMap.block);
}

}  // namespace tram::time
