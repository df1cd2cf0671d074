// The Note view: a piano roll of one track. Keys run down the view (one per row,
// the highest at the top), time across it (a fixed number of ticks per column);
// every Note event is a bar of cells from its start over its duration, with beat,
// measure and tonic octave lines behind and a keyboard strip at the left. The
// cursor cell's column is tied to Now. The view draws into two sub-windows of
// the view window (the strip and the note area), made once at start-up and shown
// only while the view is open.
#pragma once
#include <cstdint>
#include <string>

#include "screen/scroll_bar.h"
#include "screen/window.h"
#include "store/event_list.h"
#include "views/note_layout.h"
#include "views/view_framework.h"

namespace tram::views {

inline constexpr int kTopKey = 127;
inline constexpr int kNoteAreaColumn = kKeyStripColumns;  // view column of the area's first cell
inline constexpr std::uint32_t kMaxNoteDuration = 65535;
// The vertical bar's values are 127 - topPitch: 0..112, so a drag reaches key 0 on the last row.
inline constexpr int kNoteVerticalRange = kTopKey - (kNoteRows - 1);
// The prepared row patterns (a character and an attribute byte per cell) must fit
// a 160-byte screen line, and the area with its border the 80 columns.
static_assert(kNoteAreaColumns * 2 < 160, "the note area is wider than a screen line");
static_assert(kNoteAreaColumns + 1 < 80, "the note area and its border are wider than the screen");
static_assert(kKeyStripColumns + kNoteAreaColumns == kViewColumns);

inline constexpr std::uint8_t kNoteCell = 220;     // lower half block
inline constexpr std::uint8_t kOverlapCell = '.';  // two notes in one cell
inline constexpr std::uint8_t kLeftArrow = 27;
inline constexpr std::uint8_t kRightArrow = 26;
inline constexpr std::uint8_t kOctaveLine = 205;  // double horizontal
inline constexpr std::uint8_t kBeatLine = 179;    // single vertical
inline constexpr std::uint8_t kBeatCross = 216;
inline constexpr std::uint8_t kMeasureLine = 186;  // double vertical
inline constexpr std::uint8_t kMeasureCross = 206;

// What Ins inserts: taken by "*" from a note, or the first insert's defaults.
struct NoteTemplate {
    bool isSet = false;
    std::uint8_t velocity = 64;
    std::uint16_t duration = 119;
    std::uint8_t channel = 1;  // the status nibble: shown as channel 2
};

struct NoteViewState {
    int noteTrack = 0;
    Tick leftTime = 0;  // a multiple of ticksPerColumn
    int topPitch = 72;  // key on row 0; the last row shows topPitch - 15
    Tick ticksPerColumn = 15;
    Tick drawnTimebase = 0;  // the timebase at the last draw; 0 before the first
    int cursorRow = 0;
    int cursorColumn = 0;  // (Now - leftTime) / ticksPerColumn; off the area with Scroll Lock
    NoteTemplate noteTemplate{};
    int hiddenIndex = -1;  // a note being moved: left in its list, not drawn
    bool isOpen = false;
    std::string headerText;  // what the header line shows left of the measure labels
    screen::Window* strip = nullptr;
    screen::Window* area = nullptr;
    screen::ScrollBar vertical{};
    screen::ScrollBar horizontal{};
};

extern NoteViewState noteView;
void resetNoteView();  // also registers the view; the sub-windows go with the windows' reset

View& noteViewOperations();

// Start-up: the strip and the note area as hidden sub-windows of the view window.
bool createNoteViewWindows();

int bottomPitch();
int cursorKey();
NoteScale noteScale();
store::EventList& noteList();
// Index in noteList of the first Note drawn in the cursor's cell, or -1.
int noteUnderCursor();

// note_drawing: the whole area at time t (with follow, leftTime = t on the grid;
// otherwise leftTime stays while t is visible, else t is centred), the cursor,
// the header lines and the scroll bars.
void drawNoteView(Tick t, bool isFollowing);
void drawNoteCursor(bool isOn);
void writeNoteHeader();
void writeMovingHeader(int key, std::uint32_t duration);
void setNoteBars();
// A moved note's bar of highlighted cells from the cursor cell.
void drawMovingBar(std::uint32_t duration);

// After the track's list changed here: outside the undo store, so it is cleared;
// the song end, the work's changed mark, a refresh.
void noteListChanged();
// Every key the view handles; false for the others.
bool handleNoteKey(int key);
// The keys that move the cursor, Now or the keys shown (also while a note is moved).
bool runNoteMoveKey(int key);
// The pointer outside the area while a button is held: one column or key towards it.
void scrollTowardsPointer(int screenRow, int screenColumn);
// Now goes to t and the view is drawn there.
void moveNowAndDraw(Tick t);

}  // namespace tram::views
