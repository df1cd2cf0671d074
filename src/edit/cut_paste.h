// Cut, Copy and Paste between the tracks and the clipboard (edit/clipboard):
// the data operations without screens. The commands in app/ ask for the
// values, check From and Thru, prepare undo and report. Times are ticks.
#pragma once
#include <cstdint>

#include "edit/event_filter.h"
#include "store/event_list.h"
#include "store/undo.h"

namespace tram::edit {

struct TakeOptions {
    store::Tick from = 0;
    store::Tick thru = 0;
    bool isSharp = false;                 // notes ending after thru are cut short in the clipboard
    bool isHoleDeleted = false;           // Cut: later events move back by thru - from
    const EventFilter* filter = nullptr;  // null: every event of the range
};

struct TakeResult {
    bool isOutOfMemory = false;      // a clipboard entry could not be made; later tracks untouched
    bool haveTracksChanged = false;  // events were taken out or a hole closed
};

// Both clear the whole clipboard first, then take the range from each track of
// `tracks` in track order into its clipboard entry, times made relative to
// from. Cut removes the taken events from the track in place (keeping the
// order of the rest) and, with the hole deleted, closes the hole, noting each
// such track in the undo store's cut record. A track whose entry cannot be
// allocated is left untouched with an empty entry, and the pass stops there.
TakeResult cutEvents(const store::TrackSet& tracks, const TakeOptions& options);
TakeResult copyEvents(const store::TrackSet& tracks, const TakeOptions& options);

enum class HoleKind : std::int16_t { SelectedTracks = 0, AllTracks = 1, None = 2 };

struct PasteOptions {
    store::Tick start = 0;
    std::uint32_t repetitions = 1;
    HoleKind hole = HoleKind::SelectedTracks;
    bool isAlignedOnMeasures = false;
    int oneTrack = -1;  // Paste to One track: every entry goes here; -1 entry i to track i
    store::TrackSet holeTracks{};  // the tracks SelectedTracks shifts
};

// What a paste needs, worked out before anything changes (64-bit sums).
struct PastePlan {
    std::uint64_t pastedEvents = 0;  // repetitions x the clipboard's events
    // Events of room the paste needs: the pasted events, and no less than the
    // largest target's final list, which its merge builds beside the old one.
    std::uint64_t roomNeeded = 0;
    store::Tick length = 0;        // one repetition's length, aligned when asked
    store::TrackSet targets{};     // tracks that receive events
    store::TrackSet shifted{};     // tracks the hole moves
    bool isTooManyEvents = false;  // a target would pass 65,535 events
    bool isPastLastTime = false;   // a shifted or pasted time would pass 0xFFFFFF
};
PastePlan planPaste(const PasteOptions& options);

enum class PasteOutcome { Done, MergeFailed };
// Opens the hole, then merges each entry in track order, all its repetitions
// at once, pasted events first among equal times (a later repetition before an
// earlier one). A plan with either limit flag set must not be pasted.
PasteOutcome pasteEvents(const PasteOptions& options, const PastePlan& plan);

}  // namespace tram::edit
