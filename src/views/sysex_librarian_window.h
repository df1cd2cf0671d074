// The SYSTEM EXCLUSIVE LIBRARIAN window (View > System Exclusive): the 64 banks with their
// names, lengths and Auto flags, and the commands on the selected bank: send it or all,
// receive a dump into it, edit its bytes as hex, name it, toggle Auto, erase it.
#pragma once

namespace tram::views {

inline constexpr int kLibrarianRows = 20;
inline constexpr int kLibrarianColumns = 72;
inline constexpr int kLibrarianNameColumn = 5;  // in a list row, after " nn: "

struct LibrarianWindowState {
    int lastBank = 0;  // where the list starts the next time
};
extern LibrarianWindowState librarianWindow;
void resetLibrarianWindow();

void sysexLibrarianWindow();

// The bank commands on their own (the window calls them on its selected bank).
void receiveIntoBank(int bank);
void editBank(int bank);

}  // namespace tram::views
