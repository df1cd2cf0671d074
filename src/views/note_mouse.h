// The mouse in the Note view: its two scroll bars, and in the note area a left
// press (Ctrl: Hidden Note Parameters; else the note under the pointer is
// carried, or the cursor just goes there) and a right press (while held, the
// pointer outside the area scrolls the view towards it, a column or key a tick).
#pragma once

namespace tram::views {

// True when the view took the mouse event; false for one outside the area and
// the bars (the keyboard strip too), which ends the view's loop.
bool handleNoteMouse();

}  // namespace tram::views
