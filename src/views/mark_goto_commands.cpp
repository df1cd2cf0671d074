/*
 * Runs the menu commands that place From, Thru and Now, in two steps: the position is first
 * changed in tram::time, then a refresh redraws the displays from what is stored there. With the
 * steps swapped, the old place would be shown. The prompting commands go through promptForTime and
 * change nothing when it is not accepted. A moved marker uses the same nowMovedRefresh as a moved
 * Now.
 */
#include "views/mark_goto_commands.h"

#include <string_view>

#include "platform/error_report.h"
#include "screen/dialog.h"
#include "screen/message.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "views/position_window.h"
#include "views/view_framework.h"

namespace tram::views {

namespace {

// A time prompt filled with `initial`; the typed time on acceptance.
bool promptForTime(Tick& t, std::string_view label) {
    // The prompt edits this copy, so one that is not accepted leaves the caller's t as it was.
    std::uint32_t value = t;
    if (screen::promptTime(value, label) != screen::kDialogAccepted) return false;
    t = value;
    return true;
}

void setFromAndShow(Tick t) {
    time::setFrom(t);
    markersMovedRefresh();
}

void setThruAndShow(Tick t) {
    time::setThru(t);
    markersMovedRefresh();
}

}  // namespace

void markersMovedRefresh() {
    nowMovedRefresh();
}

void gotoTick(Tick t) {
    time::setNow(t);
    nowMovedRefresh();
}

void fromValueCommand() {
    Tick t = time::markers.from;
    if (promptForTime(t, "Enter value for From marker:")) setFromAndShow(t);
}

void thruValueCommand() {
    Tick t = time::markers.thru;
    if (promptForTime(t, "Enter value for Thru marker:")) setThruAndShow(t);
}

void fromNowCommand() {
    setFromAndShow(time::nowTick());
}

void thruNowCommand() {
    setThruAndShow(time::nowTick());
}

void fromStartCommand() {
    setFromAndShow(0);
}

void thruEndCommand() {
    // The time module finds the end itself, so there is no tick to hand to setThruAndShow and the
    // refresh is called directly.
    time::setThruToEnd();
    markersMovedRefresh();
}

void gotoTimeCommand() {
    Tick t = time::nowTick();
    if (promptForTime(t, "Goto time:")) gotoTick(t);
}

void gotoFromCommand() {
    gotoTick(time::markers.from);
}

void gotoThruCommand() {
    gotoTick(time::markers.thru);
}

void gotoBeginningCommand() {
    gotoTick(0);
}

void gotoEndCommand() {
    time::gotoEnd();
    nowMovedRefresh();
}

void previousMeasureCommand() {
    time::gotoPreviousMeasure();
    nowMovedRefresh();
}

void nextMeasureCommand() {
    time::gotoNextMeasure();
    nowMovedRefresh();
}

}  // namespace tram::views
