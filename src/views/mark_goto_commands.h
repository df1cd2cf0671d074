// The Mark and Goto menus' commands: set the From and Thru markers and move Now.
// Each moves its position through the markers module, then brings the position
// window and the views up to date (nowMovedRefresh for Now).
#pragma once

#include "store/event_list.h"

namespace tram::views {

using store::Tick;

// Mark menu.
void fromValueCommand();  // Alt-F9: "Enter value for From marker:"
void thruValueCommand();  // Alt-F10: "Enter value for Thru marker:"
void fromNowCommand();    // F9
void thruNowCommand();    // F10
void fromStartCommand();  // Ctrl-F9
void thruEndCommand();    // Ctrl-F10: the song end, recomputed

// Goto menu.
void gotoTimeCommand();         // F5: "Goto time:"
void gotoFromCommand();         // F7
void gotoThruCommand();         // F8
void gotoBeginningCommand();    // Ctrl-Home
void gotoEndCommand();          // Ctrl-End: the song end, recomputed
void previousMeasureCommand();  // Ctrl-PgUp
void nextMeasureCommand();      // Ctrl-PgDn

// Now := t, then the displays: what every Goto above ends with.
void gotoTick(Tick t);
// After a marker moved: the position window and the views.
void markersMovedRefresh();

}  // namespace tram::views
