// The Event view: the events of every selected track and the current track,
// merged in time order, one per row, with a cursor over their fields and an
// EndAll row after the last. The cursor's event is tied to Now: moving the
// cursor moves Now, and every rebuild puts the cursor on the first event at or
// after Now. The cursor row and field and the last deleted event are kept from
// one opening to the next.
#pragma once
#include <cstdint>

#include "screen/scroll_bar.h"
#include "store/event_list.h"
#include "views/event_rows.h"
#include "views/view_framework.h"

namespace tram::views {

inline constexpr int kEventRows = kViewRows;
inline constexpr int kEventPage = 15;             // PgUp, PgDn and the scroll bar's page
inline constexpr store::Tick kFollowReach = 480;  // ticks behind Now the follow step still walks

struct EventViewState {
    int cursorRow = 0;    // window row of the cursor, 0-15
    int cursorField = 0;  // an EventField, clamped to the cursor event's fields when drawn
    store::Event deletedEvent{};
    bool hasDeletedEvent = false;  // full once an event was deleted; never emptied after
    bool isOpen = false;
    store::Tick followNow = 0;  // Now at the last build or follow pass
    screen::ScrollBar bar{};
};

extern EventViewState eventView;
void resetEventView();  // also registers the view with the framework

View& eventViewOperations();

// For the field editors: redraw the cursor row; after a change to the cursor
// track's list (insert, delete, a moved event), choose the cursor afresh, keep
// the scroll bar's range and thumb, redraw and repaint.
void drawEventCursorRow();
void redrawEventsKeepingPositions();

}  // namespace tram::views
