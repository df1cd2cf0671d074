/*
 * Shows the banks in a list window and carries out commands on the selected one.
 * sysexLibrarianWindow hands runListWindow three callbacks: drawBankRows paints the rows,
 * librarianKey runs the commands and noteBank remembers the cursor. The bank data lives in sysx;
 * commands that alter it call noteWorkChanged and then redraw either the cursor row or the whole
 * list.
 */
#include "views/sysex_librarian_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "mpu/mpu_commands.h"
#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/help_topics.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "screen/sound.h"
#include "sysx/sysex_receive.h"
#include "sysx/sysex_send.h"
#include "sysx/sysx_banks.h"
#include "views/dump_request_dialog.h"
#include "views/list_window.h"
#include "views/sysex_edit.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;

// Kept apart from the window so that the list can reopen on the bank last selected.
LibrarianWindowState librarianWindow;

void resetLibrarianWindow() {
    librarianWindow = {};
}
TRAM_REGISTER_RESET(100, resetLibrarianWindow);

namespace {

constexpr std::string_view kModule = "sysx";
constexpr int kNameWidth = static_cast<int>(sysx::kBankNameWidth);

// The length alone decides: a bank with a name but no bytes still counts as empty.
bool isEmpty(int bank) {
    return sysx::sysexBanks.banks[static_cast<std::size_t>(bank)].length == 0;
}

std::string bankLine(int bank) {
    const std::string_view name = sysx::bankName(bank);
    // An unnamed bank shows a full row of dashes. That is for display only; nameBank starts from
    // the real, empty name.
    const std::string shown =
        name.empty() ? std::string(sysx::kBankNameWidth, '-') : std::string(name);
    char line[80];
    // The number, colon and spaces take five characters, which is why kLibrarianNameColumn is 5.
    // Changing this prefix moves the name away from its edit field.
    std::snprintf(
        line, sizeof line, " %2d: %-*.*s %5u %-4s", bank, kNameWidth, kNameWidth, shown.c_str(),
        static_cast<unsigned>(sysx::sysexBanks.banks[static_cast<std::size_t>(bank)].length),
        sysx::isAuto(bank) ? "YES" : "no");
    return line;
}

void drawBankRows(screen::Window* window, int firstRow, int rowCount, int top, int cursor) {
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        const int bank = top + r;
        // Rows past the last bank are drawn blank: with 64 banks and 60 at the top, row 3 shows
        // bank 63 and row 4 is empty.
        drawListRow(window, r, bank < sysx::kBankCount ? bankLine(bank) : "", bank == cursor);
    }
}

void nameBank(ListWindow& w) {
    const int bank = w.list.cursor;
    std::string text(sysx::bankName(bank));
    if (editCursorItemText(w, kLibrarianNameColumn, kNameWidth, text)) {
        // Trims spaces at both ends: for "  Lead  " the first letter is at 2 and the last at 5, so
        // 5 + 1 - 2 = 4 characters are kept. A name of spaces alone becomes empty and clears the
        // name.
        const std::size_t first = text.find_first_not_of(' ');
        text = first == std::string::npos
                   ? std::string()
                   : text.substr(first, text.find_last_not_of(' ') + 1 - first);
        const std::string before(sysx::bankName(bank));
        // An unchanged name does not mark the work as changed.
        if (text != before) {
            if (sysx::setBankName(bank, text))
                noteWorkChanged();
            else
                reportError("Not enough memory");
        }
    }
    // Redrawn even when the edit was not accepted, so that the edit field gives way to the normal
    // row.
    screen::redrawListCursor(w.list);
}

void eraseBank(int bank) {
    if (screen::askYesNo("Erase this slot?", 0) != 1) return;
    sysx::clearBank(bank);
    noteWorkChanged();
}

void sendBank(int bank) {
    // An empty bank has nothing to send, so it gets a beep instead.
    if (isEmpty(bank)) {
        screen::beep();
        return;
    }
    sysx::sendSlot(bank);
}

// A command that may have changed any row: the list is drawn again.
void redrawBanks(ListWindow& w) {
    // The cursor is passed back in, so the selection stays on the same bank.
    resetList(w, sysx::kBankCount, w.list.cursor);
}

ListKeyOutcome librarianKey(ListWindow& w, int key) {
    const int bank = w.list.cursor;
    // Letters work in either case because the key is raised to upper case first.
    switch (screen::upperCase(key)) {
        case keys::Return:
        case keys::Escape:
        case 'X':
            return ListKeyOutcome::Leave;
        case 'S':
            sendBank(bank);
            break;
        case 'L':
            sysx::sendAll();
            break;
        case 'R':
            receiveIntoBank(bank);
            redrawBanks(w);
            break;
        case 'E':
            editBank(bank);
            redrawBanks(w);
            break;
        case 'N':
            nameBank(w);
            break;
        case 'A':
            sysx::setAuto(bank, !sysx::isAuto(bank));
            noteWorkChanged();
            // Auto changes one row only, so redrawing the cursor row is enough.
            screen::redrawListCursor(w.list);
            break;
        case keys::Del:
            eraseBank(bank);
            redrawBanks(w);
            break;
        case keys::CtrlW:
            // The hook may be unset, in which case the key does nothing.
            if (viewFramework.hooks.switchBox != nullptr) viewFramework.hooks.switchBox();
            break;
        default:
            break;
    }
    return ListKeyOutcome::Stay;
}

void noteBank(ListWindow& w) {
    librarianWindow.lastBank = w.list.cursor;
}

void reportDiscarded(sysx::ReceiveOutcome outcome) {
    // Other outcomes pass without a message, Kept among them.
    if (outcome == sysx::ReceiveOutcome::Overflowed)
        reportError("Discarding received data", "Buffer overflowed");
    else if (outcome == sysx::ReceiveOutcome::Incomplete)
        reportError("Discarding received data", "A complete SYSX message was not received");
}

}  // namespace

void receiveIntoBank(int bank) {
    if (!isEmpty(bank)) {
        if (screen::askYesNo("Discard slot's current contents?", 0) != 1) return;
        // The slot is emptied as soon as the user agrees, before anything arrives. It stays empty
        // if the request is then cancelled or no complete message comes in.
        sysx::setBankData(bank, {});
        noteWorkChanged();
    }
    // The receiver has to be ready before exclusive data is let through to the host below.
    if (!sysx::startSysexReceive()) {
        reportError("Not enough memory");
        return;
    }
    mpu::mpuExclusiveToHost(true);
    const bool isWanted = runDumpRequest();
    // Switched off on both paths, before the received data is either dropped or stored.
    mpu::mpuExclusiveToHost(false);
    if (!isWanted) {
        sysx::resetSysexReceive();
        return;
    }
    const sysx::ReceiveOutcome outcome = sysx::endSysexReceive(bank);
    if (outcome == sysx::ReceiveOutcome::Kept) noteWorkChanged();
    reportDiscarded(outcome);
}

void editBank(int bank) {
    if (editBankAsText(bank)) noteWorkChanged();
}

void sysexLibrarianWindow() {
    // The number after each label is the position of its key letter, matching the cases in
    // librarianKey: 6 in "Send All" is the 'l' and 1 in "Exit" is the 'x'.
    std::array<screen::Button, 7> buttons{{
        {"Send", 0, 2, 49, 1},
        {"Send All", 6, 5, 49, 1},
        {"Receive", 0, 8, 49, 1},
        {"Edit", 0, 11, 49, 1},
        {"Name", 0, 11, 58, 1},
        {"Auto", 0, 14, 49, 1},
        {"Exit", 1, 14, 58, 2},
    }};
    char header[80];
    // The widths repeat those in bankLine, so the headings stand over their columns; change the
    // two together.
    std::snprintf(header, sizeof header, " %3s %-*s %5s %-4s", "Num", kNameWidth, "Name", "Bytes",
                  "Auto");
    const ListWindowLayout layout{"",
                                  kLibrarianRows,
                                  kLibrarianColumns,
                                  0,
                                  (screen::screenOutput.columns - kLibrarianColumns) / 2,
                                  header,
                                  3,
                                  2,
                                  43,
                                  14,
                                  screen::kTopicLibrarian,
                                  kModule,
                                  __LINE__,
                                  "Out of window memory"};
    // Keeps the start inside the list whatever value was remembered.
    const int start = std::clamp(librarianWindow.lastBank, 0, sysx::kBankCount - 1);
    runListWindow(layout, buttons, drawBankRows, sysx::kBankCount, start, librarianKey, noteBank);
    redrawActiveView();
    refreshActiveView();
}

}  // namespace tram::views
