// The Track menu's commands and the solo keys. Every command except Clone and
// Sort acts on the target tracks: each selected track and always the current
// one. Each marks the work changed, updates the status window and refreshes the
// active view. Owns the solo's saved mutes and the last Clone and Sort choices.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/result.h"

namespace tram::views {

// Sort keys and orders, in the Sort dialog's order.
enum SortKey : int {
    kSortByName = 0,
    kSortByName2 = 1,
    kSortByEvents = 2,
    kSortByPort = 3,
    kSortByChannel = 4,
    kSortBySelection = 5,
};
enum SortOrder : int { kSortAscending = 0, kSortDescending = 1 };

struct TrackCommandsState {
    std::array<std::uint16_t, 16>
        savedMutes{};                   // word i bit k: track 16*i + k was muted at solo start
    std::int16_t cloneDestination = 1;  // last destination typed, 1-256
    std::int16_t sortKey = kSortByName;
    std::int16_t sortOrder = kSortAscending;
};

extern TrackCommandsState trackCommands;
void resetTrackCommands();

// Menu handlers, in the Track menu's order.
void trackNameCommand();               // "New name:"
void trackName2Command();              // "New secondary name:"
void trackActiveCommand();             // inverts muted
void trackArchiveCommand();            // inverts archived
void trackLoopCommand();               // inverts loop
void trackPitchTransposeCommand();     // key offset, -127..127
void trackVelocityTransposeCommand();  // velocity offset, -127..127
void trackPortCommand();               // port 1-16
void trackForceChannelCommand();       // forced channel 0-16, 0 none
void trackCloneCommand();
void trackKillCommand();
void trackWipeCommand();
void trackSortCommand();

// The keys "/" and "*" of the Track and Measure views.
void soloTrack(int track);
void endSolo();

// The work behind the commands, without prompts or messages.
// Every target track (the selected ones and the current one), in track order.
std::vector<int> targetTracks();
// Copies source to destination: the names and the events are copied before anything
// of the destination changes, so on any failure it is as before. Error codes below.
inline constexpr int kCloneEmptySource = 1;
inline constexpr int kCloneBusyDestination = 2;
inline constexpr int kCloneNoMemory = 3;
Result<Done> cloneTrack(int source, int destination);
// Selection sort of the 256 whole records by key and order: tracks with equal keys
// keep their order only as far as the exchanges allow, and a sorted table stays as it is.
void sortTracks(int key, int order);
// The undo store keeps entries per track number, so reordering or clearing tracks
// drops them.
void clearUndoForTrackChange();

}  // namespace tram::views
