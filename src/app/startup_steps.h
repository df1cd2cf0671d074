// The start-up steps that bring up the terminal, the screen, the interface,
// the standing windows and the song, in the order the start-up table lists
// them. Each returns nothing to go on, or the exit code to end with.
#pragma once
#include <optional>

namespace tram::app {

std::optional<int> openTheTerminal();
std::optional<int> loadTheDumpMacros();
std::optional<int> createTheHeap();
std::optional<int> takeTheBreakKeys();
std::optional<int> handOverMouseAllowed();
std::optional<int> initialiseTheScreen();
std::optional<int> registerTheScreenExit();
std::optional<int> hideTheCursor();
std::optional<int> runTheSetup();
std::optional<int> showTheTitle();
std::optional<int> makeTheErrorWindow();
std::optional<int> initialiseTheDriver();
std::optional<int> probeTheInterface();
std::optional<int> installTheDiskErrors();
std::optional<int> selectMusicalTime();
std::optional<int> createTheStandingWindows();
std::optional<int> createTheMenuBar();
std::optional<int> sendTheClockRate();
std::optional<int> createTheTrackTable();
std::optional<int> createTheMaps();
std::optional<int> resetTheEventFilters();
std::optional<int> clearClipboardAndUndo();
std::optional<int> initialiseTheStatusWindow();
std::optional<int> createTheComments();
std::optional<int> clearLibrarianAndRegions();
std::optional<int> drawTheMarkers();
std::optional<int> openTheTrackView();
std::optional<int> loadTheNamedWorkFile();
std::optional<int> runTheCommandLoop();

// The texts of the banner shown when no interface answers, in order.
inline constexpr const char* kNoInterfaceBanner[] = {
    "*******************************\n",
    "*** CANNOT FIND AN MPU-401! ***\n",
    "*******************************\n\n",
    "\nYou may still use Trambelo, but play/record won't work.\n",
    "\nPlease press a key to continue....",
};

// What the program says once the terminal is back.
inline constexpr const char* kClosingNotice = "Trambelo has ended.";

}  // namespace tram::app
