// The protocol between the command loop and the four song views, and what the
// views share: which view is active, the first track shown, the view window and
// its header line, and how a view learns the transport state. The command loop
// calls runActiveView again and again; the view handles its own keys and mouse
// actions and returns every other event. Rows and columns are 0-based.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "screen/scroll_bar.h"
#include "screen/window.h"

namespace tram::views {

enum ViewKind : int { kTrackView = 0, kEventView = 1, kMeasureView = 2, kNoteView = 3 };
inline constexpr int kViewKinds = 4;

// The view window: 16 rows by 78 columns at screen row 2, column 1; the header
// line is screen row 1 of the root window (the frame), from screen column 1; the
// vertical scroll bar stands in screen column 79 beside the window's rows.
inline constexpr int kViewRows = 16;
inline constexpr int kViewColumns = 78;
inline constexpr int kViewOriginRow = 2;
inline constexpr int kViewOriginColumn = 1;
inline constexpr int kHeaderRow = 1;
inline constexpr int kHeaderColumn = 1;
inline constexpr int kVerticalBarColumn = kViewOriginColumn + kViewColumns;

// The five operations every view offers.
class View {
  public:
    virtual ~View() = default;
    // Creates the scroll bars, clears the window, writes the header, draws, repaints.
    // False (nothing left behind) when the scroll bars cannot be made.
    virtual bool open() = 0;
    virtual void close() = 0;  // destroys the scroll bars
    // The key loop. Returns a key code the view did not handle, or
    // screen::kMouseEventCode (-1) for a mouse event outside the view's window and
    // bars: screen::lastMouseEvent() gives its kind, and the position the wait
    // stored (mouseRowIn and mouseColumnIn with fresh = 0) is where it happened, for
    // the menu bar, the position window and the status buttons. Quit is always
    // returned.
    virtual int run() = 0;
    virtual void redraw() = 0;   // window contents from the song, no repaint
    virtual void refresh() = 0;  // up to date after a change, and repainted
    // While playing or recording, after Now moved: one pass of keeping Now in
    // sight, then back to the idle work. Views that do not show Now repaint only.
    virtual void follow() = 0;
};

// What the views ask of the rest of the program. A missing hook answers "no" or
// does nothing, so a view works before playback and the command loop exist.
struct ViewHooks {
    bool (*isPlaying)() = nullptr;
    bool (*isRecording)() = nullptr;
    // Moves the View menu's check mark after a successful switch.
    void (*viewSwitched)(int oldView, int newView) = nullptr;
    // Ctrl-W in the song's other screens: the switch-box dialog (the settings own it).
    void (*switchBox)() = nullptr;
};

struct ViewFrameworkState {
    int activeView = kTrackView;  // kViewKinds and beyond: reported and replaced by the Track view
    int topTrack = 0;  // first track on the Track and Measure views' first row, 0..256-rows
    std::array<View*, kViewKinds> views{};  // registered views; none: not in the program yet
    screen::Window* viewWindow = nullptr;
    ViewHooks hooks{};
    bool isSpaceNotPlay = false;  // start-up option B: Space selects and never plays
    // In-place editing, whichever view runs it: a refresh asked for meanwhile
    // (the playback idle work may ask) waits until the editor ends.
    bool isEditBusy = false;
    bool isRefreshPending = false;
    int pendingKey = 0;  // the click, Alt-letter or Quit that ended an editor; 0 none
};

extern ViewFrameworkState viewFramework;
void resetViewFramework();  // destroys nothing: the view window belongs to start-up's stack

void setViewHooks(const ViewHooks& hooks);
// Start-up hands the views option B (Space is not Play) once the options are read.
void setSpaceNotPlay(bool isSpaceNotPlay);
// Views register themselves at start-up (the Track view does so in its reset).
void registerView(int kind, View* view);

// Legend: key, what it does. The views' key tables are arrays of these.
struct KeyAction {
    int key;
    void (*run)();
};
// Runs the table's action for `key`; false when the table has none.
bool runKeyAction(std::span<const KeyAction> table, int key);

// The view window in the "Views windows" colours, no-cursor, not scrolling.
// True, or false when it cannot be made.
bool createViewWindow();
screen::Window* viewWindow();
// Writes a header line (cut to the view's 78 columns) on the frame row above the window.
void writeViewHeader(const char* text);

// Transport state through the hooks.
bool isPlaying();
bool isRecording();
bool isPlayingOrRecording();
// Marks the work changed and redraws the status window's file-name line
// (and, with events true, its event totals too).
void noteWorkChanged(bool events = false);

// Opens the active view at start-up. False when it cannot open.
bool openActiveView();
// Closes the active view, opens `kind`; on failure reopens the previous one,
// then the Track view; if none opens the program ends with "Not enough memory".
// Switching to the active view, or to a view not in the program, does nothing.
// True when `kind` is active afterwards.
bool switchView(int kind);
// One pass of the active view's key loop (an active view outside 0-3 or not in
// the program is reported as "Unknown window" and replaced by the Track view).
int runActiveView();
void refreshActiveView();
void redrawActiveView();
// The active view's follow step (the playback idle work calls it while playing).
void followActiveView();
// After Now moved or a time setting changed: the Track view does not show Now,
// so only the screen is repainted; other views are refreshed.
void nowMovedRefresh();

// The keys common to the Track and Measure views (selection and solo), and what
// the view must redraw after them.
// Done: the key acted and refreshed the view itself (solo).
enum class SelectionKeyResult { NotHandled, RowChanged, AllChanged, Done };
SelectionKeyResult handleSelectionKey(int key);
// Space toggles the selection when option B is on or a Shift key is held.
bool isSpaceSelecting();

// In-place editors. An editor runs between beginFieldEdit and endFieldEdit;
// endFieldEdit gives true when a refresh was asked for meanwhile (the caller
// then refreshes). A view's refresh calls isRefreshDeferred first and returns
// when it answers true.
void beginFieldEdit();
bool endFieldEdit();
bool isRefreshDeferred();
// Whether an editor's ending key stores its value: only Enter does. A click, an
// Alt-letter or Quit is kept in pendingKey for the view's loop to take next.
bool isEditorAccepted(int endingKey);
// The kept key, or 0; taking it clears it.
int takePendingKey();
// The left button's drag adjustment: while it stays down the pointer is held in
// the field's cells and each motion report upward acts as "+", downward as "-".
void adjustWhileHeld(int row, int firstColumn, int lastColumn, void (*edit)(int key));

// The key loop every view runs: its help topic and the event mask pushed, then
// events (a kept editor key first) until one is not handled or Quit comes; with
// endsWhilePlaying, every event while playing or recording goes back too.
// Returns that event.
struct ViewLoop {
    const char* helpTopic;
    bool (*handleKey)(int key);
    bool (*handleMouse)();
    bool endsWhilePlaying = false;
};
int runViewLoop(const ViewLoop& loop);
// The vertical scroll bar on the frame beside the view's rows, stepping by one
// row and by `pageStep`. False when it cannot be made.
bool createViewScrollBar(screen::ScrollBar& bar, int pageStep);
// Whether a key waits, read through the program's key peek, without taking it.
bool isKeyWaiting();
// One tick of waiting, with the idle work every wait of the program does.
void waitOneIdleTick();
// Waits until the mouse button is up (or Quit came).
void waitForButtonRelease(int button);

// What a scroll bar's click stands for, as a key code (0: the thumb was dragged,
// or nothing was hit). Vertical: Alt-Z, Ctrl-Z, PgUp, PgDn, Home, End;
// horizontal: Left, Right, Shift-Tab, Tab, Ctrl-Home, Ctrl-End.
int scrollResultKey(int result, bool isVertical);

}  // namespace tram::views
