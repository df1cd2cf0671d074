// The 256 tracks (0-255 inside, 1-256 on screen) and the table-wide values that
// reset with them. Only the event lists and the names live in the heap. Views
// read; track commands, editing, recording, undo and the work-file reader change
// tracks through these functions or the fields directly. Times are ticks.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "store/event_list.h"
#include "store/heapmem.h"

namespace tram::store {

inline constexpr int kTrackCount = 256;

// Track flag bits.
inline constexpr std::uint8_t kTrackSelected = 0x01;
inline constexpr std::uint8_t kTrackMuted = 0x02;  // not active: shown "mute", else "PLAY"
inline constexpr std::uint8_t kTrackLoop = 0x04;
inline constexpr std::uint8_t kTrackReserved = 0x08;  // copied by Clone, never read
inline constexpr std::uint8_t kTrackArchived = 0x10;  // shown "arch"; not played

// Auto-shuttle flag bits.
inline constexpr std::uint8_t kShuttleRewind = 0x02;
inline constexpr std::uint8_t kShuttleStop = 0x04;
inline constexpr std::uint8_t kShuttleRestart = 0x08;

struct Track {
    EventList events{};
    std::int16_t offset = 0;  // ticks added to every event time at playback, -32767..32767
    Handle name = kNoHandle;  // zero-terminated text in the heap; kNoHandle when none
    Handle name2 = kNoHandle;
    std::int8_t channel = -1;  // forced channel 0-15 (shown 1-16); -1 keeps each event's own
    std::int8_t keyPlus = 0;   // semitones added to notes at playback
    std::int8_t velPlus = 0;   // added to note velocities at playback
    std::uint8_t port = 0;     // 0-based output port, shown 1-based
    std::uint8_t flags = kTrackMuted;  // a fresh track stays silent until used
};

inline bool isSelected(const Track& track) {
    return (track.flags & kTrackSelected) != 0;
}
inline bool isMuted(const Track& track) {
    return (track.flags & kTrackMuted) != 0;
}
inline bool isLooped(const Track& track) {
    return (track.flags & kTrackLoop) != 0;
}
inline bool isArchived(const Track& track) {
    return (track.flags & kTrackArchived) != 0;
}

struct TrackTableState {
    std::array<Track, kTrackCount> tracks{};
    std::int16_t soloTrack = -1;        // -1: no track soloed
    Tick now = 0;                       // the song position; set through the markers module
    Tick songEnd = 0;                   // time of the latest event over all tracks
    std::uint8_t tempoOffsetIndex = 1;  // which of tempoOffsets is in use, 0-2
    std::array<std::uint8_t, 3> tempoOffsets{32, 64, 128};
    Tick shuttleRewindTime = 0;            // X
    Tick shuttleStopTime = kMaxEventTime;  // Y
    std::uint16_t selectedCount = 0;       // tracks with kTrackSelected
    std::uint8_t shuttleFlags = 0;         // kShuttle* bits
};
extern TrackTableState trackTable;  // the one instance, in track_table.cpp

// Every track fresh, without releasing anything, and the table-wide state reset (start-up).
void resetTrackTable();
// clearTrack for every track, then the table-wide state reset (New, before a load).
void clearTrackTable();
// Releases names and events; the track becomes fresh.
void clearTrack(int track);

// The track the views' cursor is on, 0-255; survives clearTrackTable.
int currentTrack();
void setCurrentTrack(int track);  // clamped to 0-255

// A name slot holds kNoHandle or a zero-terminated copy. Empty text stores none.
// The new copy is made before the old one goes; false (slot unchanged) when
// there is no memory for it. text may point into the heap.
bool setName(Handle& slot, std::string_view text);
std::string_view nameText(Handle slot);  // valid until the next allocation
bool setTrackName(int track, std::string_view text);
bool setTrackName2(int track, std::string_view text);

int countSelected();  // recounts into selectedCount and gives it
void setSelected(int track, bool on);
void toggleSelected(int track);
void selectAll();
void selectNone();
void invertSelection();

// The one track a one-track command acts on, or -1: currentTrack when nothing is
// selected or only the current track is.
int commandTrack();
// Recomputes and gives songEnd.
Tick computeSongEnd();
Tick songEnd();

// listRange on a track's events; hasEvents false for t1 > t2 or a bad track number.
EventRange trackRange(int track, Tick t1, Tick t2);

}  // namespace tram::store
