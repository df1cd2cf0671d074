// The Track view: one row per track with its names and playback settings, a
// cursor over ten setting columns, in-place editors on them, selection and solo
// keys. currentTrack is the track table's; topTrack is the framework's.
// A refresh asked for while an editor runs waits until the editor ends (the
// framework's edit flags).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/scroll_bar.h"
#include "views/view_framework.h"

namespace tram::views {

// Column table: index, heading, window column where the field starts, cells the
// cursor covers. Index 10 (Events) is shown but the cursor never reaches it.
struct TrackColumn {
    std::string_view heading;
    int start = 0;
    int width = 0;
};
inline constexpr int kTrackColumnCount = 11;
inline constexpr int kLastCursorColumn = 9;
inline constexpr std::array<TrackColumn, kTrackColumnCount> kTrackColumns{{
    {"Num", 1, 3},      // 0 track number
    {"Name", 5, 15},    // 1
    {"Name2", 21, 15},  // 2
    {"Stat", 37, 4},    // 3 arch / mute / PLAY
    {"Loop", 42, 4},    // 4
    {"Key+", 47, 4},    // 5
    {"Vel+", 52, 4},    // 6
    {"Offset", 57, 6},  // 7
    {"Pt", 65, 2},      // 8 the heading starts at 64, the digit at 65
    {"Ch", 67, 2},      // 9
    {"Events", 70, 6},  // 10
}};

inline constexpr std::string_view kTrackViewHeader =
    " Num Name            Name2           Stat Loop Key+ Vel+ Offset Pt Ch Events  ";

struct TrackViewState {
    int cursorRow = 0;     // window row of the cursor: currentTrack - topTrack
    int cursorColumn = 0;  // 0-9
    bool isOpen = false;
    screen::ScrollBar bar{};
};

extern TrackViewState trackView;
void resetTrackView();  // also registers the view with the framework

View& trackViewOperations();

// One row's text for track t (0-255), 78 columns, without colours.
std::string trackRowText(int track);
// Column index hit by a window column, or -1 for the Events column and beyond.
int trackColumnAt(int windowColumn);
// Go to track v (0-255) keeping the cursor's screen row where it can.
void goToTrack(int track);
// Edits the cursor's column with a key (Enter, "+", "-", "[", "]").
void editTrackColumn(int key);

}  // namespace tram::views
