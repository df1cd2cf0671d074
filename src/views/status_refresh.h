// The status window's song fields (the tempo with its offset, the meter, the key) follow the
// time data's refresh request: whoever next puts the standing windows on the screen draws
// them first, so they never lag behind Now, a map edit or an offset change.
#pragma once

namespace tram::views {

// Takes the request; when there was one, draws the three fields into the status window
// without a repaint and returns true.
bool drawRequestedStatusFields();
// The same, then the whole screen is redrawn when the fields were drawn.
void showRequestedStatusFields();

}  // namespace tram::views
