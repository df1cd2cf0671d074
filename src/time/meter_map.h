// Owns the song's meter map (a sorted list of meter changes, each valid from a
// measure on, in one heap block of 12-byte entries), the timebase, and every
// conversion between ticks and measure:beat:tick. The meter dialogs, the work
// file and the map window change it through the functions below. Times are ticks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/heapmem.h"
#include "time/time_types.h"

namespace tram::time {

inline constexpr std::uint16_t kTimebase = 120;  // ticks per quarter note, fixed by the interface
inline constexpr std::size_t kMeterEntryBytes = 12;  // one entry in the block and in work files
inline constexpr int kMaxNumerator = 99;
inline constexpr int kMaxDenominatorExponent = 5;  // the beat is a 1/32 note

// One meter change. The block and the work file hold this image, little-endian.
struct MeterEntry {
    std::uint32_t startTick = 0;           // derived: where the entry's first measure begins
    std::uint16_t measure = 1;             // first measure (from 1) the entry applies to
    std::uint8_t numerator = 4;            // beats per measure, 1-99
    std::uint8_t denominatorExponent = 2;  // the beat is a 1/2^e note, 0-5
    std::uint16_t ticksPerBeat = 120;      // derived: 4 x timebase / 2^e (480 ... 15)
    std::uint16_t ticksPerMeasure = 480;   // derived: ticksPerBeat x numerator
};
static_assert(sizeof(MeterEntry) == kMeterEntryBytes);

struct MeterMapState {
    // A map without a block is the default map (one 4/4 entry at measure 1); the
    // block is made on the first edit, so the map can never be empty.
    std::uint16_t count = 0;
    store::Handle block = store::kNoHandle;
    // What the metronome was last told, so moving `Now` sends only changes.
    std::uint8_t sentNumerator = 0;  // 0: nothing sent yet
    std::uint16_t sentTicksPerBeat = 0;
};

extern MeterMapState meterMap;
// Gives the block back and leaves the default map (a new song, start-up).
void resetMeterMap();

// What a map edit came to. Refused: a value out of range, nothing changed.
enum class MapEditResult { Done, Refused, OutOfMemory };
// Deleting an entry. LastEntry: the map must keep one entry, nothing changed.
enum class MapDeleteResult { Deleted, LastEntry, NoSuchEntry };

inline constexpr std::string_view kCannotDelete = "Cannot delete.";
inline constexpr std::string_view kLastMeterEntry = "Must have at least one meter entry.";

// The timebase accepts only 120; the work-file reader reads other files' times as 120-tick times.
bool setTimebase(unsigned ticksPerQuarter);

// Lookups.
std::size_t meterCount();
MeterEntry meterEntry(std::size_t index);                // the last entry for an index past the end
std::size_t meterIndexAtTick(Tick t);                    // last entry whose startTick <= t
std::size_t meterIndexAtMeasure(std::uint32_t measure);  // last entry whose measure <= m; 0 below 1
MeterEntry meterAtTick(Tick t);
// The derived fields an entry with this meter has: 4/4 gives 120 and 480.
std::uint16_t ticksPerBeatFor(std::uint8_t denominatorExponent);

// Conversions. mbtToTick lets beats and ticks carry (5:7:000 in 4/4 is 6:3:000),
// reads measure 0 and beat 0 as 1 and saturates at the largest tick.
MbtTime tickToMbt(Tick t);
Tick mbtToTick(MbtTime time);
std::uint32_t measureOfTick(Tick t);

// Navigation: each returns a tick.
Tick startOfMeasure(Tick t);
Tick endOfMeasure(Tick t);     // the last tick of t's measure
Tick nextMeasure(Tick t);      // start of the next measure
Tick previousMeasure(Tick t);  // start of t's measure, or of the one before when t is one
Tick nextBeat(Tick t);
Tick previousBeat(Tick t);

// Editing. Numerators 1-99, exponents 0-5; measures from 1.
// Adds an entry at `measure` (or changes the one starting there) and programs the metronome.
MapEditResult setMeterAtMeasure(std::uint16_t measure, std::uint8_t numerator,
                                std::uint8_t denominatorExponent);
// Changes the entry in force at t; never adds one.
MapEditResult setMeterInForce(Tick t, std::uint8_t numerator, std::uint8_t denominatorExponent,
                              bool send);
// Recomputes the derived fields from entry `from` on (entry 0 is put at measure 1, tick 0).
void recomputeMeterMap(std::size_t from);
MapDeleteResult deleteMeterEntry(std::size_t index);

// Programs the metronome from the meter in force at t; without force only when it changed.
void sendMeterAt(Tick t, bool force);
// What the meter-map window does after every key: Now goes to the selected entry's
// start and the metronome is told its meter, forced.
void focusMeterEntry(std::size_t index);

// The work file's image of the map: count x 12 bytes.
std::vector<std::uint8_t> meterMapImage();
// Installs entries read from a work file (count x 12 bytes) and recomputes the map.
// Untrusted values are mended: entry 0 is kept; later entries whose measure does
// not increase are dropped; a numerator outside 1-99 or an exponent above 5 takes
// the default 4/4. No entries leave the default map. OutOfMemory leaves the map as it was.
MapEditResult loadMeterMap(std::span<const std::uint8_t> image);

// One line of the meter-map list: "%5u %2u/%-2u ".
std::string meterListLine(const MeterEntry& entry);

// Keeps the map's block in place while the interface's delivery thread reads it.
bool lockMeterMap();
void unlockMeterMap();

}  // namespace tram::time
