// Row movement, the selection keys and the right button's paint-select, for the
// two views that show one row per track (the Track view and the Measure view).
// Both share currentTrack (the track table's) and topTrack (the framework's), so
// the cursor stays on row currentTrack - topTrack of the 16-row view window.
#pragma once
#include "screen/scroll_bar.h"

namespace tram::views {

// What a view hands over: how to draw one track's row (nothing when the track is
// off the window), and where its cursor row and vertical bar are kept.
struct TrackRows {
    void (*drawRow)(int track) = nullptr;
    int* cursorRow = nullptr;  // kept equal to currentTrack - topTrack
    screen::ScrollBar* bar = nullptr;
};

// Puts the cursor on a track with a first track (clamped to 0..256-rows).
void placeTrackRows(const TrackRows& rows, int track, int top);
// Every visible row, the thumb, and a repaint.
void redrawTrackRows(const TrackRows& rows);
// Up, Down, Alt-Z, Ctrl-Z, PgUp, PgDn, Home, End. False for any other key.
bool runTrackRowKey(const TrackRows& rows, int key);
// The selection and solo keys; after those that change every row, refreshAll
// runs. False when the key is not one of them.
bool runTrackSelectionKey(const TrackRows& rows, int key, void (*refreshAll)());
// A right press at a window row: toggles that track, then paints the new state
// over every row the pointer enters while the button is held; a double click
// selects that track alone.
void paintSelectTracks(const TrackRows& rows, int windowRow);
// The vertical bar's thumb was dragged to its value: that track first and current.
void trackRowsThumbDragged(const TrackRows& rows);

}  // namespace tram::views
