/*
 * Shows From, Now and Thru with a scroll bar over the song, and turns clicks on them into marker
 * and Now commands. Drawing takes the pending marker changes from the time module and rewrites
 * just those values, while the bar is set from the song end and Now at every draw.
 * positionWindowMouse sends row 0 to valueClick and a left press on row 1 to barClick. The
 * functions that draw or take clicks do nothing until createPositionWindow has stored the window.
 */
#include "views/position_window.h"

#include <string>

#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/keyboard.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/time_format.h"
#include "views/mark_goto_commands.h"
#include "views/status_refresh.h"
#include "views/view_framework.h"

namespace tram::views {

PositionWindowState positionWindow;

void resetPositionWindow() {
    // The window and its bar go with the windows module's own reset.
    positionWindow = {};
}
TRAM_REGISTER_RESET(100, resetPositionWindow);

namespace {

// Legend: window column of the value, label text (\021 a left-pointing
// triangle), label column.
struct PositionField {
    int valueColumn;
    const char* label;
    int labelColumn;
};
// Each label starts right after its 12-column value, 10 + 12 = 22 for From, so the triangle points
// back at the value. An octal escape ends after three digits, so it can't swallow the F.
constexpr PositionField kFromField{kFromValueColumn, "\021From", 22};
constexpr PositionField kNowField{kNowValueColumn, "\021Now", 44};
constexpr PositionField kThruField{kThruValueColumn, "\021Thru", 66};

void drawValue(const PositionField& field, Tick t) {
    // Pads and cuts to exactly 12 characters: a short value wipes out a longer old one, and a long
    // one can't run into the label.
    screen::printAt(positionWindow.window, 0, field.valueColumn, "%-12.12s",
                    time::formatTime(t).c_str());
}

// The range is in ticks, so Now serves directly as the thumb's value and a dropped thumb gives a
// tick.
std::uint32_t barRange() {
    const Tick end = store::songEnd();
    return end == 0 ? 2 : end;
}

void waitForRelease(int button) {
    // A quit request also ends the wait, so a held button can't keep the program here.
    while (screen::mouseButtonDown(button) != 0 && !screen::isQuitRequested())
        screen::waitOneTick();
}

bool isOn(const PositionField& field, int column) {
    // The end is exclusive: From covers columns 10 to 21, and its label at 22 does not count.
    return column >= field.valueColumn && column < field.valueColumn + kPositionValueWidth;
}

// Single and double click actions on the three values.
void valueClick(int column, int button) {
    // The first release has to pass before a second click can be looked for; after a double click
    // the second release is awaited too, so the command starts with the button up.
    waitForRelease(button);
    const bool isDouble = screen::doubleClick(button) != 0;
    if (isDouble) waitForRelease(button);
    if (isOn(kFromField, column)) return isDouble ? fromStartCommand() : fromNowCommand();
    if (isOn(kThruField, column)) return isDouble ? thruEndCommand() : thruNowCommand();
    if (!isOn(kNowField, column)) return;
    // From and Thru were handled above, so they can be set during playback; only moves of Now are
    // refused.
    if (isPlayingOrRecording()) return screen::beep();
    if (isDouble) return gotoTimeCommand();
    // A single left click goes to From, a right click to Thru.
    return button == 0 ? gotoFromCommand() : gotoThruCommand();
}

// The bar's parts move Now: arrows by a beat, the page areas by a measure, the
// ends to the song's ends, the thumb to where it was dropped.
void barClick() {
    const Tick now = time::nowTick();
    switch (screen::scrollBarClick(positionWindow.bar)) {
        case screen::kScrollLineBack:
            return gotoTick(time::previousBeat(now));
        case screen::kScrollLineForward:
            return gotoTick(time::nextBeat(now));
        case screen::kScrollPageBack:
            return previousMeasureCommand();
        case screen::kScrollPageForward:
            return nextMeasureCommand();
        case screen::kScrollAtStart:
            return gotoBeginningCommand();
        case screen::kScrollAtEnd:
            return gotoEndCommand();
        case screen::kScrollDragged:
            return gotoTick(positionWindow.bar.value);
        default:
            return;
    }
}

}  // namespace

bool createPositionWindow() {
    using namespace screen;
    Window* w = createWindow(kPositionRows, kPositionColumns, kPositionRow, kPositionColumn);
    if (w == nullptr) return false;
    const RoleColours colours = roleColours(ColourUse::PositionWindow);
    setWindowColours(w, colours.normal, colours.background);
    w->flags = kWindowNoCursor;
    clearWindow(w);
    if (createScrollBar(w, positionWindow.bar, 1, 0, 1, kPositionColumns - 1, colours.normal,
                        colours.background) == 0) {
        destroyWindow(w);
        return false;
    }
    // Stored only once both window and bar exist, so after a failure the pointer stays null and
    // the other functions return early.
    positionWindow.window = w;
    positionWindow.hasBar = true;
    // Arrow and page clicks become beat and measure moves in barClick, and the next draw sets the
    // value from Now, so these steps don't decide where Now goes.
    positionWindow.bar.lineStep = 1;
    positionWindow.bar.pageStep = 1;
    for (const PositionField* f : {&kFromField, &kNowField, &kThruField})
        printAt(w, 0, f->labelColumn, "%s", f->label);
    drawPositionWindow(true);
    return true;
}

void drawPositionWindow(bool force) {
    if (positionWindow.window == nullptr) return;
    // Has to come before the changes are taken, so that they report all three values as due.
    if (force) time::invalidateMarkerDisplays();
    const time::MarkerDisplayChanges changes = time::takeMarkerDisplayChanges();
    if (changes.from) drawValue(kFromField, time::markers.from);
    if (changes.now) drawValue(kNowField, time::nowTick());
    if (changes.thru) drawValue(kThruField, time::markers.thru);
    // The range goes first, so the thumb is placed against the current song length.
    screen::setScrollRange(positionWindow.bar, barRange());
    screen::setScrollValue(positionWindow.bar, time::nowTick());
}

void updatePositionWindow(bool force) {
    if (positionWindow.window == nullptr) return;
    drawPositionWindow(force);
    if (drawRequestedStatusFields()) {
        // The full redraw includes this window, so it needs no refresh of its own.
        screen::redrawScreen();
        return;
    }
    screen::refreshWindow(positionWindow.window);
}

void drawStandingWindows() {
    drawPositionWindow();
    drawRequestedStatusFields();
}

bool positionWindowMouse() {
    screen::Window* w = positionWindow.window;
    if (w == nullptr || screen::mouseInWindow(w, 0) == 0) return false;
    const int kind = screen::lastMouseEvent();
    // Events other than a right press count as the left button.
    const int button = kind == screen::kEventRightPress ? 1 : 0;
    const int row = screen::mouseRowIn(w, 0);
    const int column = screen::mouseColumnIn(w, 0);
    if (row == 1 && button == 0) {
        if (isPlayingOrRecording()) {
            screen::beep();
            waitForRelease(0);
            return true;
        }
        barClick();
        updatePositionWindow();
        return true;
    }
    if (row == 0) {
        valueClick(column, button);
        return true;
    }
    // A right press on the bar does nothing, but is still used up here.
    waitForRelease(button);
    return true;
}

}  // namespace tram::views
