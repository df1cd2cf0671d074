/*
 * Keeps the state the song views share and passes control between them. The command loop calls
 * runActiveView; the view's run enters runViewLoop, which feeds events to the view's handlers
 * until one is refused or Quit comes, and returns that event. switchView closes one view before
 * opening another because they share one window. Editors are bracketed by beginFieldEdit and
 * endFieldEdit, which hold back refreshes, and the key that ended an editor may be kept in
 * pendingKey for the loop to take next.
 */
#include "views/view_framework.h"

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/status_window.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "views/position_window.h"
#include "views/track_commands.h"

#include <utility>

namespace tram::views {

namespace keys = platform::key_codes;

ViewFrameworkState viewFramework;

void resetViewFramework() {
    // The registered views stay: they are the program's, not the state's.
    const auto views = viewFramework.views;
    // Hooks, the Space option and the window pointer are cleared as well, so they have to be set
    // again after a reset.
    viewFramework = {};
    viewFramework.views = views;
}
TRAM_REGISTER_RESET(100, resetViewFramework);

namespace {

// "Unknown window" names the command loop: that is where a user meets it.
constexpr std::string_view kLoopModule = "cmd_loop";

// The range test must come first, as it guards the array index; activeView may hold a number
// outside 0 to 3.
bool isKnownView(int kind) {
    return kind >= 0 && kind < kViewKinds && viewFramework.views[kind] != nullptr;
}

View* activeView() {
    return isKnownView(viewFramework.activeView) ? viewFramework.views[viewFramework.activeView]
                                                 : nullptr;
}

void announceSwitch(int oldView, int newView) {
    if (oldView != newView && viewFramework.hooks.viewSwitched != nullptr)
        viewFramework.hooks.viewSwitched(oldView, newView);
}

// The last way out of a failed switch: the Track view, or the end of the program.
void fallBackToTrackView(int oldView) {
    // activeView changes only once open has succeeded, so a failed attempt leaves the old number
    // in place.
    if (isKnownView(kTrackView) && viewFramework.views[kTrackView]->open()) {
        viewFramework.activeView = kTrackView;
        announceSwitch(oldView, kTrackView);
        return;
    }
    // Control must not come back from here: runActiveView uses the Track view's pointer right
    // after this function without testing it.
    fatalError("Not enough memory");
}

}  // namespace

void setViewHooks(const ViewHooks& hooks) {
    viewFramework.hooks = hooks;
}

void setSpaceNotPlay(bool isSpaceNotPlay) {
    viewFramework.isSpaceNotPlay = isSpaceNotPlay;
}

// The first entry for a key wins. True means that an entry was found, even if its action had
// nothing to do.
bool runKeyAction(std::span<const KeyAction> table, int key) {
    for (const KeyAction& action : table) {
        if (action.key == key) {
            action.run();
            return true;
        }
    }
    return false;
}

void registerView(int kind, View* view) {
    if (kind >= 0 && kind < kViewKinds) viewFramework.views[kind] = view;
}

bool createViewWindow() {
    using namespace screen;
    Window* w = createWindow(kViewRows, kViewColumns, kViewOriginRow, kViewOriginColumn);
    if (w == nullptr) return false;
    const RoleColours colours = roleColours(ColourUse::ViewsWindows);
    setWindowColours(w, colours.normal, colours.background);
    w->flags = kWindowNoCursor;
    clearWindow(w);
    viewFramework.viewWindow = w;
    return true;
}

screen::Window* viewWindow() {
    return viewFramework.viewWindow;
}

void writeViewHeader(const char* text) {
    screen::Window* frame = screen::windows.root;
    if (frame == nullptr) return;
    // The text is padded as well as cut to 78 columns, so a short header wipes out a longer one
    // left by another view.
    screen::printAt(frame, kHeaderRow, kHeaderColumn, "%-78.78s", text);
}

bool isPlaying() {
    return viewFramework.hooks.isPlaying != nullptr && viewFramework.hooks.isPlaying();
}
bool isRecording() {
    return viewFramework.hooks.isRecording != nullptr && viewFramework.hooks.isRecording();
}
bool isPlayingOrRecording() {
    return isPlaying() || isRecording();
}

void noteWorkChanged(bool events) {
    store::markWorkChanged();
    screen::updateStatusAndRedraw(screen::kStatusFileName | (events ? screen::kStatusTotals : 0));
}

bool openActiveView() {
    View* view = activeView();
    return view != nullptr && view->open();
}

bool switchView(int kind) {
    const int old = viewFramework.activeView;
    // Asking for the active view succeeds without closing or reopening it.
    if (kind == old) return true;
    // Tested before anything is closed, so a refused switch leaves the current view open.
    if (!isKnownView(kind)) return false;
    if (View* current = activeView()) current->close();
    if (viewFramework.views[kind]->open()) {
        viewFramework.activeView = kind;
        announceSwitch(old, kind);
        return true;
    }
    // activeView still holds the old number here, so reopening that view needs no announcement. If
    // Note fails to open from Measure and Measure fails too, the Track view opens and the hook
    // gets 2 and 0; the result is false either way.
    if (isKnownView(old) && viewFramework.views[old]->open()) return false;
    fallBackToTrackView(old);
    return false;
}

int runActiveView() {
    View* view = activeView();
    if (view == nullptr) {
        internalError("Unknown window", kLoopModule, __LINE__);
        // An unknown number is passed on as it is: with activeView 7, the hook is told of a switch
        // from 7 to 0.
        const int old = viewFramework.activeView;
        fallBackToTrackView(old);
        view = viewFramework.views[kTrackView];
    }
    return view->run();
}

void refreshActiveView() {
    if (View* view = activeView()) view->refresh();
}

void redrawActiveView() {
    if (View* view = activeView()) view->redraw();
}

void followActiveView() {
    if (View* view = activeView()) view->follow();
}

void beginFieldEdit() {
    // This is a flag, not a count, so edits cannot nest: an inner endFieldEdit would end the outer
    // edit too.
    viewFramework.isEditBusy = true;
}

bool endFieldEdit() {
    viewFramework.isEditBusy = false;
    // Reading also clears the request, so several refreshes asked for during one edit lead to a
    // single one.
    return std::exchange(viewFramework.isRefreshPending, false);
}

bool isRefreshDeferred() {
    if (!viewFramework.isEditBusy) return false;
    viewFramework.isRefreshPending = true;
    return true;
}

bool isEditorAccepted(int endingKey) {
    // Only Enter stores the value. A click, an Alt-letter or Quit drops the value but still acts
    // afterwards through pendingKey; other ending keys are used up here.
    if (endingKey == keys::Return) return true;
    if (endingKey == screen::kMouseEventCode || screen::isAltLetter(endingKey) != 0 ||
        endingKey == keys::Quit)
        viewFramework.pendingKey = endingKey;
    return false;
}

int takePendingKey() {
    return std::exchange(viewFramework.pendingKey, 0);
}

void adjustWhileHeld(int row, int firstColumn, int lastColumn, void (*edit)(int key)) {
    using namespace screen;
    limitMouse(viewFramework.viewWindow, firstColumn, row, lastColumn, row);
    mouseMoved();  // motion before the press does not count
    while (mouseButtonDown(0) != 0) {
        if (mouseMoved() != 0) {
            // Only the direction counts: a motion of -3 calls edit('+') once, not three times. A
            // purely sideways motion calls nothing.
            const int dy = lastMotionY();
            if (dy < 0) edit('+');
            if (dy > 0) edit('-');
        }
        // Quit ends the drag even with the button still down, and control still reaches the call
        // below that lifts the pointer limit.
        if (isQuitRequested()) break;
        waitOneTick();
    }
    limitMouseToWindow(nullptr);
}

int runViewLoop(const ViewLoop& loop) {
    screen::ScopedHelpTopic topic(loop.helpTopic);
    screen::pushEventMask();
    screen::setEventMask(screen::kEventKey | screen::kEventLeftPress | screen::kEventRightPress);
    int key = 0;
    for (;;) {
        // An event that ended an in-place editor is taken as if it came now.
        key = takePendingKey();
        if (key == 0) key = screen::waitEvent();
        // Quit is tested before the handlers, so no view can swallow it. With endsWhilePlaying,
        // the event goes back to the caller without being handled.
        if (key == keys::Quit || (loop.endsWhilePlaying && isPlayingOrRecording())) break;
        const bool isHandled =
            key == screen::kMouseEventCode ? loop.handleMouse() : loop.handleKey(key);
        if (!isHandled) break;
    }
    // Both breaks lead here, which keeps the mask stack balanced; a return from inside the loop
    // would skip it. The help topic is released by its own destructor.
    screen::popEventMask();
    return key;
}

bool createViewScrollBar(screen::ScrollBar& bar, int pageStep) {
    screen::Window* frame = screen::windows.root;
    // Emptied first, so that a missing frame leaves no old window pointer in the bar.
    bar = {};
    if (frame == nullptr ||
        screen::createScrollBar(frame, bar, kViewOriginRow, kVerticalBarColumn,
                                kViewOriginRow + kViewRows - 1, kVerticalBarColumn, 7, 0) == 0)
        return false;
    bar.lineStep = 1;
    bar.pageStep = static_cast<std::int16_t>(pageStep);
    return true;
}

bool isKeyWaiting() {
    if (screen::events.keyPeek != nullptr) return screen::events.keyPeek() != 0;
    return screen::keyWaiting() != 0;
}

void waitOneIdleTick() {
    if (screen::events.idle != nullptr) screen::events.idle();
    screen::waitOneTick();
}

void waitForButtonRelease(int button) {
    while (screen::mouseButtonDown(button) != 0 && !screen::isQuitRequested())
        screen::waitOneTick();
}

void nowMovedRefresh() {
    updatePositionWindow();
    // Testing for no active view here is also what lets the last line use activeView() without a
    // check.
    if (viewFramework.activeView == kTrackView || activeView() == nullptr) {
        screen::redrawScreen();
        return;
    }
    activeView()->refresh();
}

bool isSpaceSelecting() {
    return viewFramework.isSpaceNotPlay ||
           (screen::shiftState() & (screen::kShiftLeft | screen::kShiftRight)) != 0;
}

SelectionKeyResult handleSelectionKey(int key) {
    using enum SelectionKeyResult;
    const int current = store::currentTrack();
    switch (key) {
        case keys::CtrlA:
            store::selectAll();
            return AllChanged;
        case keys::CtrlN:
        case '.':
            store::selectNone();
            return AllChanged;
        case keys::CtrlT:
            store::invertSelection();
            return AllChanged;
        case ',':
            store::toggleSelected(current);
            return RowChanged;
        case keys::Space:
            // Refusing Space lets it travel on to the view's other keys and, if unused there, out
            // of the loop to the command loop.
            if (!isSpaceSelecting()) return NotHandled;
            store::toggleSelected(current);
            return RowChanged;
        case '/':
            // Solo changes more than the selection and refreshes the view itself, so Done tells
            // the caller to redraw nothing.
            soloTrack(current);
            return Done;
        case '*':
            endSolo();
            return Done;
        default:
            return NotHandled;
    }
}

int scrollResultKey(int result, bool isVertical) {
    // Legend: the key each scroll-bar result stands for, by result 1-6.
    constexpr int kVertical[] = {keys::AltZ, keys::CtrlZ, keys::PgUp,
                                 keys::PgDn, keys::Home,  keys::End};
    constexpr int kHorizontal[] = {keys::Left, keys::Right,    keys::ShiftTab,
                                   keys::Tab,  keys::CtrlHome, keys::CtrlEnd};
    // Results count from 1 and the tables from 0: a vertical result of 3 reads index 2 and gives
    // PgUp. Anything outside 1 to 6 gives 0, which callers take as no key.
    if (result < 1 || result > 6) return 0;
    return isVertical ? kVertical[result - 1] : kHorizontal[result - 1];
}

}  // namespace tram::views
