// The Measure view: one row per track, one cell per measure (a small square
// where the track has an event in that measure, a dot where it has none), the
// From..Thru region lit on the selected and current tracks' rows. The cursor's
// measure is tied to Now; Ins and Del insert and delete the measure at Now in
// the current track. Rows move and select as in the Track view (track_rows).
#pragma once
#include <cstdint>
#include <string>

#include "screen/scroll_bar.h"
#include "store/event_list.h"
#include "views/view_framework.h"

namespace tram::views {

inline constexpr int kMeasureColumns = 50;          // grid cells, one per measure
inline constexpr int kMeasureGridStart = 25;        // window column of the first cell
inline constexpr int kMeasureAnchorColumn = 25;     // where a jump puts the cursor
inline constexpr int kLastLabelColumn = 42;         // measure labels stand in grid columns 0-42
inline constexpr std::uint8_t kEventCell = 254;     // small square
inline constexpr std::uint8_t kEmptyCell = 249;     // centred dot
inline constexpr std::uint32_t kDelQuietTicks = 4;  // about 200 ms without input ends a held Del

inline constexpr const char* kMeasureViewHeader =
    "        TRK  NAME                                                             ";

struct MeasureViewState {
    int measureIndex = 0;  // 0-based measure under the cursor
    int cursorColumn = 0;  // 0-49, always measureIndex - firstMeasure
    int firstMeasure = 0;  // 0-based measure in grid column 0; moves only by scrolling and refresh
    int cursorRow = 0;     // currentTrack - topTrack
    bool isOpen = false;
    bool isDelHeld = false;         // Del is ignored until input has been quiet
    std::uint32_t lastDelTick = 0;  // when the last Del (or a drained key) came
    store::Tick followNow = 0;      // Now at the last draw or follow pass
    screen::ScrollBar vertical{};
    screen::ScrollBar horizontal{};
};

extern MeasureViewState measureView;
void resetMeasureView();  // also registers the view with the framework

View& measureViewOperations();

// 0-based measure index and start tick conversions through the meter map.
int measureIndexOf(store::Tick t);
store::Tick measureStartOf(int index);
// Whether track t has an event from the start of measure `index` up to the next one's.
bool hasEventInMeasure(int track, int index);
// The 78 columns of a track's row: markers, number, name and the grid.
std::string measureRowText(int track);

}  // namespace tram::views
