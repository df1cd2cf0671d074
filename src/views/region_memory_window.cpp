/*
 * Lets the user store, name and recall marker ranges with their track selection in a list window.
 * runListWindow drives it through callbacks: drawRegionRows paints rows, regionKey acts on keys
 * and decides whether the window stays open, and noteSlot records the cursor. shownSlot carries
 * the chosen slot out of those callbacks, so that regionMemoryWindow can save it for the next
 * opening.
 */
#include "views/region_memory_window.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/help_topics.h"
#include "screen/message.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/refresh_requests.h"
#include "time/region_memory.h"
#include "views/list_window.h"
#include "views/position_window.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

constexpr std::string_view kModule = "region";

std::string slotLine(int slot) {
    std::string line = time::regionListLine(slot);
    // Writes the slot's digit into the number column, '7' for slot 7; one character is enough for
    // slots 0 to 9. The size test guards against a line too short to hold it.
    if (line.size() > 1) line[1] = static_cast<char>('0' + slot);
    return line;
}

void drawRegionRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor) {
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        const int slot = top + r;
        // Rows past the last slot are drawn empty, so nothing old is left in them.
        drawListRow(window, r, slot < time::kRegionSlotCount ? slotLine(slot) : "", slot == cursor);
    }
}

// A copy of a slot for comparing before and after. The name is an owning string, so it keeps the
// old text when the slot is overwritten.
struct SlotImage {
    std::string name;
    time::Tick from = 0;
    time::Tick thru = 0;
    std::array<std::uint16_t, 16> selection{};
    bool operator==(const SlotImage&) const = default;
};

SlotImage imageOf(int slot) {
    const time::RegionSlot& s = time::regionMemory.slots[static_cast<std::size_t>(slot)];
    return {std::string(time::regionName(slot)), s.from, s.thru, s.selection};
}

void redrawSlot(ListWindow& w) {
    screen::redrawListCursor(w.list);
}

void memorizeSlot(ListWindow& w) {
    const SlotImage before = imageOf(w.list.cursor);
    time::memorizeRegion(w.list.cursor);
    // Memorizing the same range, selection and name again leaves the work unmarked.
    if (!(imageOf(w.list.cursor) == before)) noteWorkChanged();
    redrawSlot(w);
}

void nameSlot(ListWindow& w) {
    const int slot = w.list.cursor;
    // The edit works on a copy, so a cancelled edit leaves the slot's name alone.
    std::string text(time::regionName(slot));
    const bool isAccepted =
        editCursorItemText(w, kRegionNameColumn, static_cast<int>(time::kRegionNameLength), text);
    const std::string before(time::regionName(slot));
    if (isAccepted) {
        // The slot keeps names trimmed, so only what it holds afterwards tells a change.
        if (!time::setRegionName(slot, text))
            reportError("Not enough memory");
        else if (time::regionName(slot) != before)
            noteWorkChanged();
    }
    // Also needed after a cancel or a failure, because the text was edited in the row itself.
    redrawSlot(w);
}

int shownSlot = 0;  // the slot the list cursor was on when the window closed

ListKeyOutcome recallSlot(int slot) {
    shownSlot = slot;
    time::recallRegion(slot);
    // Recall replaces the track selection, so the count of selected tracks has to be taken again.
    store::countSelected();
    return ListKeyOutcome::Leave;
}

ListKeyOutcome regionKey(ListWindow& w, int key) {
    // A digit recalls its slot at once and closes the window, with no Return needed.
    if (key >= '0' && key <= '9') {
        screen::setListCursor(w.list, key - '0');
        return recallSlot(key - '0');
    }
    switch (screen::upperCase(key)) {
        case 'R':
        case keys::Return:
            return recallSlot(w.list.cursor);
        case 'M':
            memorizeSlot(w);
            break;
        case 'N':
            nameSlot(w);
            break;
        case 'X':
        case keys::Escape:
            return ListKeyOutcome::Leave;
        default:
            break;
    }
    return ListKeyOutcome::Stay;
}

// Records the cursor's slot without recalling it.
void noteSlot(ListWindow& w) {
    shownSlot = w.list.cursor;
}

}  // namespace

void regionMemoryWindow() {
    std::array<screen::Button, 4> buttons{{
        {"Memorize", 0, 14, 2, 1},
        {"Name", 0, 14, 20, 1},
        {"Recall", 0, 14, 40, 1},
        {"Exit", 1, 14, 60, 2},
    }};
    char header[80];
    // The widths put Name at 3 + 1 + 12 + 1 + 12 + 1 = 30, which is kRegionNameColumn, where
    // nameSlot edits.
    std::snprintf(header, sizeof header, "%3s %-12s %-12s %-*s", "Num", "From", "Thru",
                  static_cast<int>(time::kRegionNameLength), "Name");
    const ListWindowLayout layout{"",
                                  kRegionWindowRows,
                                  kRegionWindowColumns,
                                  0,
                                  2,
                                  header,
                                  3,
                                  2,
                                  65,
                                  time::kRegionSlotCount,
                                  screen::kTopicRegionMemory,
                                  kModule,
                                  __LINE__,
                                  "Not enough memory"};
    // Opens on the slot used last time; the callbacks then update shownSlot, and it is saved back
    // below.
    shownSlot = time::regionMemory.lastSlot;
    runListWindow(layout, buttons, drawRegionRows, time::kRegionSlotCount, shownSlot, regionKey,
                  noteSlot);
    time::regionMemory.lastSlot = shownSlot;
    // Done however the window was left, since a recall may have changed From, Thru and the
    // selection shown by the view.
    time::invalidateMarkerDisplays();
    updatePositionWindow(true);
    redrawActiveView();
    refreshActiveView();
}

}  // namespace tram::views
