// Owns the song's tempo map (tempo changes, each in force from a tick on, in one
// heap block of 18-byte entries), the conversion between ticks and SMPTE frames,
// the tempo sent to the interface and the three relative-tempo offsets. Tempos
// are quarter notes per minute; frames count at the current rate from smpteOffset.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/heapmem.h"
#include "time/meter_map.h"
#include "time/time_types.h"

namespace tram::time {

inline constexpr std::size_t kTempoEntryBytes = 18;  // one entry in the block and in work files
inline constexpr int kMinTempo = 8;
inline constexpr int kMaxTempo = 250;       // what the map and the interface accept
inline constexpr int kMaxTypedTempo = 240;  // what dialogs and the step keys offer
inline constexpr int kDefaultTempo = 100;

// One tempo change. The block and the work file hold it as 18 bytes, little-endian:
// startTick, startFrame, tempo (16 bits), microsecondsPerTick (IEEE double).
struct TempoEntry {
    std::uint32_t startTick = 0;   // sorted, strictly increasing; entry 0 at tick 0
    std::uint32_t startFrame = 0;  // derived: frame of startTick, entry 0 at smpteOffset
    std::uint16_t tempo = kDefaultTempo;
    double microsecondsPerTick = 5000.0;  // derived: 60,000,000 / (120 x tempo)
};

inline constexpr int kTempoOffsetCount = 3;

struct TempoMapState {
    // A map without a block is the default map (tempo 100 from tick 0); the block
    // is made on the first edit, so the map can never be empty.
    std::uint16_t count = 0;
    store::Handle block = store::kNoHandle;
    int sentTempo = 255;  // last Set Tempo sent; 255 is no entry's tempo, so the first send happens
};
// The tempo offsets (relative tempo in interface units, 64 = x1.00) are the track
// table's tempoOffsets and tempoOffsetIndex: they reset with it for a new song.

extern TempoMapState tempoMap;
// Gives the block back and leaves the default map.
void resetTempoMap();

inline constexpr std::string_view kLastTempoEntry = "Must have at least one tempo entry.";

// Lookups.
std::size_t tempoCount();
TempoEntry tempoEntry(std::size_t index);            // the last entry for an index past the end
std::size_t tempoIndexAtTick(Tick t);                // last entry whose startTick <= t
std::size_t tempoIndexAtFrame(std::uint32_t frame);  // last entry whose startFrame <= frame
int tempoAtTick(Tick t);
double microsecondsPerTickFor(int tempo);

// Conversions at the current frame rate; both saturate instead of wrapping.
std::uint32_t tickToFrames(Tick t);
Tick framesToTick(std::uint32_t frame);

// Editing. Tempos outside 8-250 are refused with nothing changed.
bool setTempoInForce(Tick t, int tempo, bool send);             // changes the entry in force at t
MapEditResult insertTempoChange(Tick t, int tempo, bool send);  // adds an entry at t, or changes it
MapDeleteResult deleteTempoEntry(std::size_t index);
// Recomputes microseconds per tick and start frames from entry `from` on.
void recomputeTempoMap(std::size_t from);
// The map window's + - ] [ keys: false (beep, nothing changed) outside 8-240.
bool stepTempoEntry(std::size_t index, int delta);

// Replaces the changes from `from` to `thru` by a ramp, one entry per tempo step.
// Entries after the first that start within from..thru are removed first.
// Refused when thru < from or a tempo is out of range; OutOfMemory keeps what was inserted.
MapEditResult tempoFill(int startTempo, int endTempo, Tick from, Tick thru);

// Sends the tempo in force at t; without force only when it differs from the last sent.
void sendTempoAt(Tick t, bool force);
// What the tempo-map window does after every key: Now goes to the selected entry's
// start and its tempo is sent, forced.
void focusTempoEntry(std::size_t index);

// Tempo offsets. Selecting one makes it current and sends it as the relative tempo.
void selectTempoOffset(int index);
// Stores the byte and makes that offset current.
void setTempoOffset(int index, std::uint8_t value);
// The work file's four bytes; a current number outside 0-2 keeps the current one.
void setTempoOffsetsFromFile(std::uint8_t current, std::span<const std::uint8_t, 3> offsets);
std::uint8_t currentTempoOffsetValue();
// "%d.%02d": 64 is "1.00", 80 "1.25", 255 "3.98".
std::string relativeTempoText(std::uint8_t value);

// The Settings > Tempo window: a snapshot on entry restores tempo and offsets on Escape.
struct TempoSettingsSnapshot {
    int tempoAtNow = kDefaultTempo;
    std::array<std::uint8_t, kTempoOffsetCount> tempoOffsets{};
    std::uint8_t currentOffset = 1;
};
TempoSettingsSnapshot captureTempoSettings(Tick now);
void restoreTempoSettings(const TempoSettingsSnapshot& snapshot, Tick now);
// Steps the tempo in force at `now` (sending it); false outside 8-240.
bool stepTempoInForce(Tick now, int delta);
// Steps an offset and makes it current; false outside 0-255.
bool stepTempoOffset(int index, int delta);

// The work file's image of the map: count x 18 bytes.
std::vector<std::uint8_t> tempoMapImage();
// Installs entries read from a work file (count x 18 bytes); the derived fields are
// recomputed, never trusted. Entry 0 is kept; later entries whose start tick does not
// increase are dropped; a tempo outside 8-250 takes the default 100. No entries leave
// the default map. OutOfMemory leaves the map as it was.
MapEditResult loadTempoMap(std::span<const std::uint8_t> image);

// One line of the tempo-map list: "%-15s %3d " with the time in the current format.
std::string tempoListLine(const TempoEntry& entry);

bool lockTempoMap();
void unlockTempoMap();

}  // namespace tram::time
