// The REGION MEMORY WINDOW (Mark > Region memory): ten slots that remember a
// From/Thru range and the track selection under a name. Memorize and Name mark
// the work changed when a slot really changed; Recall sets the markers and the
// selection and closes the window.
#pragma once

namespace tram::views {

inline constexpr int kRegionWindowRows = 18;
inline constexpr int kRegionWindowColumns = 70;
inline constexpr int kRegionNameColumn = 30;  // in a list row, after the two times

void regionMemoryWindow();

}  // namespace tram::views
