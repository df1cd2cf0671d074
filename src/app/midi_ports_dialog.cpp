/*
 * Shows the MIDI outputs and inputs in one list and connects the row under the cursor. The command
 * fills the shared row list before it opens the window; the drawer and the key handler then work
 * from that list by index. After each attempt to connect, the list is read again and the window is
 * told the new row count. The rows are dropped when the window closes.
 */
#include "app/midi_ports_dialog.h"

#include <array>
#include <string>
#include <vector>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/midi_system.h"
#include "platform/state_reset.h"
#include "screen/line_editor.h"
#include "screen/message.h"
#include "screen/sound.h"
#include "views/list_window.h"

namespace tram::app {

namespace keys = platform::key_codes;

namespace {

constexpr int kRows = 18;
constexpr int kColumns = 76;
constexpr int kListRows = 10;
constexpr int kListWidth = 70;
constexpr std::size_t kLabelWidth = 62;  // behind the mark and the direction

constexpr std::string_view kNothing = "   Nothing to connect to.";

struct PortRow {
    platform::PortDirection direction;
    platform::MidiChoice choice;
};

// What the window shows while it is open; the drawer and the key handler have no other way.
struct MidiPortsDialogState {
    std::vector<PortRow> rows;
};
MidiPortsDialogState dialog;

void resetMidiPortsDialog() {
    dialog = {};
}
TRAM_REGISTER_RESET(200, resetMidiPortsDialog);

// Rebuilds the list from nothing, all outputs before all inputs, so a row index is good only until
// the next call.
void listPorts() {
    dialog.rows.clear();
    for (auto direction : {platform::PortDirection::Out, platform::PortDirection::In})
        for (auto& choice : platform::midiChoices(direction))
            dialog.rows.push_back({direction, std::move(choice)});
}

// The mark takes 3 columns and the direction 5, so with a label cut to 62 the row is at most 70
// wide, which is kListWidth. Changing one of these widths means changing the others.
std::string rowText(const PortRow& row) {
    std::string label = row.choice.label.substr(0, kLabelWidth);
    return std::string(row.choice.isConnected ? " * " : "   ") +
           (row.direction == platform::PortDirection::Out ? "Out  " : "In   ") + label;
}

void drawPortRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor) {
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        // The row on screen is counted from the first visible entry: with top 3, screen row 2
        // shows entry 5. Rows past the end are drawn blank, so no old text stays after the list
        // gets shorter.
        const auto index = static_cast<std::size_t>(top + r);
        if (index < dialog.rows.size())
            views::drawListRow(window, r, rowText(dialog.rows[index]), top + r == cursor);
        else
            views::drawListRow(window, r, dialog.rows.empty() && r == 0 ? kNothing : "", false);
    }
}

void connectRow(views::ListWindow& w) {
    const auto index = static_cast<std::size_t>(w.list.cursor);
    // Reached with an empty list, where there is no row to connect. A negative cursor would become
    // a huge index and end here as well.
    if (index >= dialog.rows.size()) {
        screen::beep();
        return;
    }
    // A copy, because listPorts below clears the vector that holds the row.
    const PortRow row = dialog.rows[index];
    auto chosen = platform::chooseMidiPort(row.direction, row.choice.spec);
    // This code means the choice could not be kept for the next start, so it gets its own message
    // instead of the one for a failed connection.
    if (!chosen && chosen.error().code == platform::kChoiceNotKept)
        reportError("Cannot keep the MIDI port for the next start", chosen.error().detail);
    else if (!chosen)
        reportError("Cannot connect the MIDI port", chosen.error().detail);
    // Listed again after a failure too, so the marks show what is connected now. The cursor
    // position is handed back with the new count, which may differ from the old one.
    listPorts();
    views::resetList(w, static_cast<int>(dialog.rows.size()), w.list.cursor);
}

views::ListKeyOutcome portKey(views::ListWindow& w, int key) {
    // Letters work in either case. Connecting keeps the window open, so an output and an input can
    // be chosen in one visit; unknown keys do nothing.
    switch (screen::upperCase(key)) {
        case 'C':
        case keys::Return:
            connectRow(w);
            break;
        case 'X':
        case keys::Escape:
            return views::ListKeyOutcome::Leave;
        default:
            break;
    }
    return views::ListKeyOutcome::Stay;
}

}  // namespace

void midiPortsCommand() {
    // Must come before runListWindow, which is given the number of rows when it opens.
    listPorts();
    std::array<screen::Button, 2> buttons{{
        {"Connect", 0, kRows - 4, 20, 1},
        {"Exit", 1, kRows - 4, 48, 2},
    }};
    const std::string header =
        "MIDI Out: " + platform::midiBackendName(platform::PortDirection::Out) +
        "    MIDI In: " + platform::midiBackendName(platform::PortDirection::In);
    const views::ListWindowLayout layout{"\xb5MIDI Ports\xc6",
                                         kRows,
                                         kColumns,
                                         2,
                                         2,
                                         header,
                                         3,
                                         2,
                                         kListWidth,
                                         kListRows,
                                         "SETTINGS MIDI PORTS",
                                         "midiports",
                                         __LINE__,
                                         "Not enough memory"};
    views::runListWindow(layout, buttons, drawPortRows, static_cast<int>(dialog.rows.size()), 0,
                         portKey, nullptr);
    dialog = {};
}

}  // namespace tram::app
