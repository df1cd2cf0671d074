/*
 * Lists the tempo changes and edits them in place. tempoMapWindow gives runListWindow callbacks
 * for drawing, keys and cursor moves; tempoKey picks an edit, and a successful edit goes through
 * tempoMapChanged so that the list takes up the new entry count. Moving the cursor also moves Now
 * to the selected entry through focusSelectedTempo, and changeTempo depends on that. The entries
 * themselves are held by the time module, so they are read again by index whenever they are
 * needed.
 */
#include "views/tempo_map_window.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/dialog.h"
#include "screen/help_topics.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "screen/sound.h"
#include "screen/step_keys.h"
#include "time/markers.h"
#include "time/refresh_requests.h"
#include "time/tempo_map.h"
#include "views/list_window.h"
#include "views/position_window.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

constexpr std::string_view kModule = "tempo";

std::string tempoLine(std::size_t index) {
    return time::tempoListLine(time::tempoEntry(index));
}

// The entry count is read at each draw, so rows follow additions and deletions without a copy kept
// here.
void drawTempoRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor) {
    drawItemRows(window, firstRow, rowCount, top, cursor, static_cast<int>(time::tempoCount()),
                 tempoLine);
}

std::size_t selected(const ListWindow& w) {
    return static_cast<std::size_t>(w.list.cursor);
}

// Called after an edit with the index the cursor should stand on, since adding or filling can
// shift the entries.
void tempoMapChanged(ListWindow& w, int cursor) {
    mapListChanged(w, static_cast<int>(time::tempoCount()), cursor);
}

void addTempoChange(ListWindow& w) {
    static constexpr screen::DialogItem kItems[] = {
        {3, 2, "At Time:", screen::kTimeItem},
        {3, 30, "Tempo:", screen::kUnsignedItem, time::kMinTempo, time::kMaxTypedTempo},
    };
    static constexpr screen::DialogBox kDialog{"Add new change", 10, 46, kItems};
    // The dialog opens with the selected entry's time and tempo, so the user can alter just one of
    // them.
    const time::TempoEntry e = time::tempoEntry(selected(w));
    std::uint32_t at = e.startTick;
    std::uint16_t tempo = e.tempo;
    // The pointers must be in the order of kItems and of matching types: a 32-bit time first, then
    // a 16-bit tempo.
    if (screen::runDialog(kDialog, {&at, &tempo}) != screen::kDialogAccepted) return;
    const time::MapEditResult done = time::insertTempoChange(at, tempo, true);
    if (done == time::MapEditResult::OutOfMemory) reportError("Not enough memory");
    // Results other than Done leave the list as it was; only running out of memory is explained to
    // the user.
    if (done != time::MapEditResult::Done) return;
    // The cursor goes to the entry in force at the typed time, which is where the new change now
    // stands.
    tempoMapChanged(w, static_cast<int>(time::tempoIndexAtTick(at)));
}

void changeTempo(ListWindow& w) {
    // promptNumber takes a signed 16-bit value, so the tempo is converted before it is shown and
    // edited.
    std::int16_t tempo = static_cast<std::int16_t>(time::tempoEntry(selected(w)).tempo);
    if (screen::promptNumber(tempo, "Enter new tempo", time::kMinTempo, time::kMaxTypedTempo) !=
        screen::kDialogAccepted)
        return;
    // Now stands on the selected entry after every key, so this changes that entry.
    if (time::setTempoInForce(time::nowTick(), tempo, true)) tempoMapChanged(w, w.list.cursor);
}

void deleteTempoChange(ListWindow& w) {
    // The map always keeps at least one entry, so that a tempo is in force at every time.
    if (time::tempoCount() <= 1) {
        reportError("Cannot delete.", time::kLastTempoEntry);
        return;
    }
    if (time::deleteTempoEntry(selected(w)) != time::MapDeleteResult::Deleted) return;
    // The index is unchanged, so after a deletion it points at the entry that followed the deleted
    // one.
    tempoMapChanged(w, w.list.cursor);
}

void fillTempo(ListWindow& w) {
    const std::uint16_t tempo = time::tempoEntry(selected(w)).tempo;
    // Starts as a flat fill between the From and Thru markers: a selected tempo of 120 is offered
    // as 120 to 120.
    TempoFillValues v{tempo, tempo, time::markers.from, time::markers.thru};
    if (!askTempoFill(v)) return;
    const time::MapEditResult done = time::tempoFill(v.startTempo, v.endTempo, v.from, v.thru);
    // A refused fill returns without touching the list. Running out of memory is reported but
    // still goes on to refresh it, unlike in addTempoChange.
    if (done == time::MapEditResult::Refused) {
        screen::beep();
        return;
    }
    if (done == time::MapEditResult::OutOfMemory) reportError("Not enough memory");
    tempoMapChanged(w, static_cast<int>(time::tempoIndexAtTick(v.from)));
}

void stepTempo(ListWindow& w, int delta) {
    // A step that cannot be made gives a beep, and the list is not redrawn.
    if (!time::stepTempoEntry(selected(w), delta)) {
        screen::beep();
        return;
    }
    tempoMapChanged(w, w.list.cursor);
}

ListKeyOutcome tempoKey(ListWindow& w, int key) {
    // Step keys are tried before the letters, so a key that stepKeyDelta knows never reaches the
    // switch.
    if (const std::optional<int> delta = screen::stepKeyDelta(key)) {
        stepTempo(w, *delta);
        return ListKeyOutcome::Stay;
    }
    switch (screen::upperCase(key)) {
        case 'A':
        case keys::Ins:
            addTempoChange(w);
            break;
        case 'C':
            changeTempo(w);
            break;
        case 'D':
        case keys::Del:
            deleteTempoChange(w);
            break;
        case 'F':
            fillTempo(w);
            break;
        default:
            // Keys with no meaning here go to the handling shared by the list windows, which is
            // given tempoIndexAtTick to turn a time into a row. A key unknown there too leaves the
            // window open.
            return sharedListKey(w, key, time::tempoIndexAtTick).value_or(ListKeyOutcome::Stay);
    }
    return ListKeyOutcome::Stay;
}

// Keeps Now on the selected entry and shows it in the position window. Without this, changeTempo
// would change the tempo in force at some other time.
void focusSelectedTempo(ListWindow& w) {
    time::focusTempoEntry(selected(w));
    updatePositionWindow();
}

}  // namespace

bool askTempoFill(TempoFillValues& values) {
    static constexpr screen::DialogItem kItems[] = {
        {3, 3, "Starting tempo:", screen::kUnsignedItem, time::kMinTempo, time::kMaxTypedTempo},
        {6, 5, "Ending tempo:", screen::kUnsignedItem, time::kMinTempo, time::kMaxTypedTempo},
        {9, 5, "From time:", screen::kTimeItem},
        {12, 5, "Thru time:", screen::kTimeItem},
    };
    static constexpr screen::DialogBox kDialog{"Tempo fill", 19, 40, kItems};
    // The dialog works on a copy, so the caller's values stay as they were unless it is accepted.
    TempoFillValues copy = values;
    if (screen::runDialog(kDialog, {&copy.startTempo, &copy.endTempo, &copy.from, &copy.thru}) !=
        screen::kDialogAccepted)
        return false;
    values = copy;
    return true;
}

void tempoMapWindow() {
    std::array<screen::Button, 6> buttons{{
        {"Add", 0, 2, 29, 1},
        {"Delete", 0, 2, 38, 1},
        {"Change", 0, 5, 29, 1},
        {"Fill", 0, 8, 29, 1},
        {"Goto", 0, 8, 38, 1},
        {"Exit", 1, 11, 29, 2},
    }};
    char header[32];
    // The first heading is padded to 15 characters, so "Tempo" starts after 16.
    std::snprintf(header, sizeof header, "%-15s Tempo", "Time");
    const ListWindowLayout layout{"\xb5Tempo Map\xc6",
                                  kTempoWindowRows,
                                  kTempoWindowColumns,
                                  0,
                                  screen::screenOutput.columns / 2 - 26,
                                  header,
                                  3,
                                  2,
                                  23,
                                  14,
                                  screen::kTopicTempoMap,
                                  kModule,
                                  __LINE__,
                                  "Out of window memory"};
    // Opens on the entry in force at Now, not on the first one.
    const int cursor = static_cast<int>(time::tempoIndexAtTick(time::nowTick()));
    runListWindow(layout, buttons, drawTempoRows, static_cast<int>(time::tempoCount()), cursor,
                  tempoKey, focusSelectedTempo);
    // Now may have moved while the user went through the list, so the position and whatever
    // depends on Now are refreshed after the window closes.
    updatePositionWindow();
    nowMovedRefresh();
}

}  // namespace tram::views
