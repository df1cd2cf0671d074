// The error window: one framed box, made once at start-up so that reporting
// never needs memory, in which "ERROR", "INTERNAL ERROR" and "FATAL ERROR"
// messages wait for a key or a mouse button. Before it exists, messages go to
// standard output as plain lines; while the terminal is taken over they are
// kept instead and printed once it has been given back, so none is lost on the
// alternate screen.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "screen/window.h"

namespace tram::app {

inline constexpr int kErrorWindowRows = 7;
inline constexpr int kErrorWindowColumns = 60;
inline constexpr int kErrorWindowRow = 10;

struct KeptMessage {
    std::string title;
    std::string main;
    std::string detail;
};

struct ErrorWindowState {
    screen::Window* window = nullptr;
    std::vector<KeptMessage> kept;     // reported while the terminal was up without the window
    bool (*isTerminalUp)() = nullptr;  // none: the terminal session's own answer
    bool isExitHandlerSet = false;
    void (*onShown)() = nullptr;  // called while a message is on the screen (tests look then)
};

extern ErrorWindowState errorWindow;
void resetErrorWindow();

// Installs the error window's sink, and an exit handler that gives the terminal
// back and then prints what was kept. Call before the terminal session opens.
void startErrorReporting();
// Makes the window (hidden). On failure prints "FATAL ERROR!" and "Out of window
// memory" and ends the program with exit code 1.
void createErrorWindow();
// The message box itself: title, main and detail text, then the wait.
void showErrorMessage(std::string_view title, std::string_view main, std::string_view detail,
                      int beeps);
// Prints the kept messages as plain lines and forgets them.
void printKeptMessages();

}  // namespace tram::app
