/*
 * Lists the song's meter changes and edits them, leaving the screen work and the key loop to the
 * shared list window. Keys the list does not take go to meterKey, which adds or deletes through
 * the meter map and hands the rest to the keys the map windows share. After each key
 * focusSelectedMeter brings the cursor's entry into focus. The entries are not copied here, so the
 * count is read from the map again after an edit.
 */
#include "views/meter_map_window.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/dialog.h"
#include "screen/help_topics.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/refresh_requests.h"
#include "views/list_window.h"
#include "views/position_window.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;
using namespace std::literals;

namespace {

constexpr std::string_view kModule = "meter";
// The choices stand in order of the exponent, so the chosen option's number is the exponent
// itself: A is 1, or 2 to the power 0, and F is 32, or 2 to the power 5. The sv suffix keeps the
// text beyond the first null character.
constexpr std::string_view kDenominatorChoices =
    "Denominator\0A: 1\0B: 2\0C: 4\0D: 8\0E: 16\0F: 32\0"sv;

std::string meterLine(std::size_t index) {
    return time::meterListLine(time::meterEntry(index));
}

void drawMeterRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor) {
    drawItemRows(window, firstRow, rowCount, top, cursor, static_cast<int>(time::meterCount()),
                 meterLine);
}

// What every change of the map is followed by.
void meterMapChanged(ListWindow& w, int cursor) {
    mapListChanged(w, static_cast<int>(time::meterCount()), cursor);
}

void addMeterChange(ListWindow& w) {
    const time::MeterEntry e = time::meterEntry(static_cast<std::size_t>(w.list.cursor));
    unsigned measure = e.measure;
    unsigned numerator = e.numerator;
    unsigned exponent = e.denominatorExponent;
    if (!askMeterChange(measure, numerator, exponent)) return;
    const time::MapEditResult done = time::setMeterAtMeasure(static_cast<std::uint16_t>(measure),
                                                             static_cast<std::uint8_t>(numerator),
                                                             static_cast<std::uint8_t>(exponent));
    if (done == time::MapEditResult::OutOfMemory) reportError("Not enough memory");
    if (done != time::MapEditResult::Done) return;
    // The index is looked up after the edit, because a new entry shifts those behind it and the
    // measure typed need not be the cursor's.
    meterMapChanged(w, static_cast<int>(time::meterIndexAtMeasure(measure)));
}

void deleteMeterChange(ListWindow& w) {
    // One entry has to remain, so the last is refused with a message before the map is asked.
    if (time::meterCount() <= 1) {
        reportError(time::kCannotDelete, time::kLastMeterEntry);
        return;
    }
    if (time::deleteMeterEntry(static_cast<std::size_t>(w.list.cursor)) !=
        time::MapDeleteResult::Deleted)
        return;
    meterMapChanged(w, w.list.cursor);
}

ListKeyOutcome meterKey(ListWindow& w, int key) {
    switch (screen::upperCase(key)) {
        case 'A':
        case keys::Ins:
            addMeterChange(w);
            break;
        case 'D':
        case keys::Del:
            deleteMeterChange(w);
            break;
        default:
            // A key the shared handler does not know gives no outcome, and the window stays open.
            return sharedListKey(w, key, time::meterIndexAtTick).value_or(ListKeyOutcome::Stay);
    }
    return ListKeyOutcome::Stay;
}

void focusSelectedMeter(ListWindow& w) {
    time::focusMeterEntry(static_cast<std::size_t>(w.list.cursor));
    updatePositionWindow();
}

}  // namespace

bool askMeterChange(unsigned& measure, unsigned& numerator, unsigned& exponent) {
    static constexpr screen::DialogItem kItems[] = {
        {2, 2, "At Measure:", screen::kUnsignedItem, 1, 32767},
        {2, 30, "Numerator (BPM):", screen::kUnsignedItem, 1, time::kMaxNumerator},
        {4, 30, kDenominatorChoices, screen::kOptionList},
    };
    static constexpr screen::DialogBox kDialog{"Add meter change", 16, 56, kItems};
    // The dialog works on these copies, so the caller's values are untouched when it is cancelled.
    // Its limit of 32767 for the measure fits the 16 bits.
    std::uint16_t m = static_cast<std::uint16_t>(measure);
    std::uint16_t n = static_cast<std::uint16_t>(numerator);
    std::int16_t e = static_cast<std::int16_t>(exponent);
    if (screen::runDialog(kDialog, {&m, &n, &e}) != screen::kDialogAccepted) return false;
    measure = m;
    numerator = n;
    exponent = static_cast<unsigned>(e);
    return true;
}

void meterMapWindow() {
    std::array<screen::Button, 4> buttons{{
        {"Add", 0, 2, 20, 1},
        {"Delete", 0, 2, 27, 1},
        {"Goto", 0, 5, 20, 1},
        {"Exit", 1, 11, 20, 2},
    }};
    // The window is 43 columns wide and half of that, 21, is taken off the middle of the screen:
    // on 80 columns it starts at column 19.
    const ListWindowLayout layout{"\xb5Meter Map\xc6",
                                  kMeterWindowRows,
                                  kMeterWindowColumns,
                                  0,
                                  screen::screenOutput.columns / 2 - 21,
                                  "Meas. Meter",
                                  3,
                                  2,
                                  14,
                                  14,
                                  screen::kTopicMeterMap,
                                  kModule,
                                  __LINE__,
                                  "Out of window memory"};
    const int cursor = static_cast<int>(time::meterIndexAtTick(time::nowTick()));
    runListWindow(layout, buttons, drawMeterRows, static_cast<int>(time::meterCount()), cursor,
                  meterKey, focusSelectedMeter);
    // Now may have moved with the keys pressed in the list, so the displays are brought up to date
    // once more after it closes.
    updatePositionWindow();
    nowMovedRefresh();
}

}  // namespace tram::views
