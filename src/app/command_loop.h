// The command loop: hands the keyboard to the active view again and again and
// dispatches what the view returns (menu letters, shortcuts, the memory map,
// mouse events for the menu bar, the position window and the status buttons).
// Also the key reader every wait of the program reads through, which handles
// help (F1) and the screen dump (Shift+Ctrl-F1) on the spot, and the idle work
// done while the program waits. The loop ends when Quit agrees or a quit signal
// arrives; the program then leaves through its exit handlers.
#pragma once
#include <cstdint>
#include <string>

namespace tram::app {

struct CommandLoopState {
    int pushedKey = 0;
    bool hasPushedKey = false;
    bool isInKeyAction = false;  // help or the screen dump runs: their own keys pass through
    bool isEnding = false;       // Quit agreed or a quit signal arrived
    int exitCode = 0;
    bool isInViewRun = false;   // the active view's key loop is running
    int viewBaseMaskDepth = 0;  // event-mask depth when that loop was entered
    std::string closingNotice;  // said on the way out, after the terminal is back
    // Runs first in every idle moment: the scenario harness takes its screen
    // pictures there. None in the program.
    void (*idleObserver)() = nullptr;
};

extern CommandLoopState commandLoop;
void resetCommandLoop();

// The key reader and peek, the idle hook and the menu help hook, given to the
// screen manager so that every wait of the program reads through them.
void installLoopHooks();
// installLoopHooks, then runs until the program is to end. Returns the exit code.
int runCommandLoop();
// One returned event from the view, dispatched.
void dispatchEvent(int key);
// The key the dispatch takes an event for: Space is Play (F4) unless option B.
int dispatchedKey(int key);
// Quit agreed: the loop ends after the current command with this code.
void endProgram(int exitCode);

// The reader and peek installed in the screen manager.
int commandReadKey();
int commandKeyWaiting();
void pushBackKey(int key);

// What the idle hook does: requested refreshes, and at the views' top-level
// wait only, the auto-save timer.
void commandIdle();
// True while the active view waits for its next key with nothing else open.
bool isAtTopLevelWait();

// The quit signal's way out: playback stopped with every held note released,
// AUTOSAVE.WRK written when the work changed (and said so on the way out).
void leaveOnQuitSignal();

// A line added to what the program says once the terminal is back.
void addClosingNotice(const std::string& line);

}  // namespace tram::app
