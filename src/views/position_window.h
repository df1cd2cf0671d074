// The position window under the status window: the From, Now and Thru values in
// the current time format, and a scroll bar over the song whose thumb is at Now.
// Clicks on a value set or go to markers; clicks on the bar move Now by beats,
// measures or to its ends. Window-relative rows and columns.
#pragma once
#include <cstdint>

#include "screen/scroll_bar.h"
#include "screen/window.h"

namespace tram::views {

inline constexpr int kPositionRows = 2;
inline constexpr int kPositionColumns = 80;
inline constexpr int kPositionRow = 22;
inline constexpr int kPositionColumn = 0;
inline constexpr int kFromValueColumn = 10;
inline constexpr int kNowValueColumn = 32;
inline constexpr int kThruValueColumn = 54;
inline constexpr int kPositionValueWidth = 12;

struct PositionWindowState {
    screen::Window* window = nullptr;
    screen::ScrollBar bar{};  // row 1, the whole width
    bool hasBar = false;
};

extern PositionWindowState positionWindow;
void resetPositionWindow();

// 2 x 80 at screen row 22, column 0, in the "Position window" colours, with its
// labels and scroll bar. True, or false (nothing left behind) when it cannot be made.
bool createPositionWindow();
// Redraws the values that changed since they were last drawn (all when forced),
// the bar's range (the song end, 2 when it is 0) and thumb (Now); no repaint.
void drawPositionWindow(bool force = false);
// drawPositionWindow, then the window is put on the screen; when the status window's tempo,
// meter or key is due too (a new Now may bring others), both go out in one frame.
void updatePositionWindow(bool force = false);
// drawPositionWindow and the status fields that are due, without a repaint: what every full
// redraw runs first, so no frame shows a new Now beside the old tempo or meter.
void drawStandingWindows();
// A mouse event (the command loop's -1) offered to the window: true when the
// pointer was on it (the click was acted on, or refused with a beep).
bool positionWindowMouse();

}  // namespace tram::views
