// The terminal session: /dev/tty in raw mode, the alternate screen, autowrap off,
// mouse and extended-key reporting, and all of it undone on every way out. Quit
// signals (TERM, HUP, QUIT, and INT when Ctrl-C stays a signal) only set a flag
// that the input turns into a quit; crashes restore the terminal from a string
// built at entry; an outside SIGTSTP suspends and SIGCONT resumes with a repaint.
// States: closed -> open (usable or too small) -> suspended -> open -> closed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/result.h"

namespace tram::platform {

inline constexpr int kMinimumRows = 25;
inline constexpr int kMinimumColumns = 80;

struct SessionOptions {
    bool keepCtrlCSignal = false;  // Ctrl-C interrupts (the program's option C)
    bool wantMouse = true;         // the program's option M clears it
};

// Error codes of openTerminalSession; the detail is the line to show the user.
inline constexpr int kNoTerminal = 1;
inline constexpr int kTerminalTooSmall = 2;
inline constexpr int kTerminalModesFailed = 3;
inline constexpr int kTerminalUnusable = 4;  // a type that cannot place the cursor

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

// Opens /dev/tty and takes it over. On failure nothing is left changed.
Result<Done> openTerminalSession(const SessionOptions& options);
// Gives the terminal back as it was; safe to call when closed and more than once.
// A notice for the user printed afterwards stays on the user's own screen.
void closeTerminalSession();
bool isTerminalSessionOpen();
int terminalFd();  // -1 when closed

// Hands the terminal back for a while (a shell, Ctrl-Z from outside) and takes it
// again; resuming repaints.
void suspendTerminalSession();
void resumeTerminalSession();

// One frame: all bytes in one write (retried across interruptions and partial
// writes). Dropped while the session is closed, suspended or the terminal is too
// small (the repaint after it grows brings the picture back).
void writeFrame(std::string_view bytes);
// Run in the foreground when the terminal lost its picture (resume, a resize
// that makes it large enough again); the screen layer installs its repaint.
void setRepaintHandler(void (*handler)());
// The terminal bell (the program's beep). Counted, so tests can see it.
void ringBell();
int bellCount();

TerminalSize terminalSize();  // the last size seen; 0x0 when closed
bool isTerminalTooSmall();
// A quit signal arrived since the session opened.
bool isQuitRequested();
// How the terminal's keys are read: dialect from TERM, mouse unless the console
// or the options say no.
KeyDialect sessionKeyDialect();
bool sessionHasMouse();

// Served by the input wait: signals noticed, size re-read, notice or repaint.
void serviceSessionSignals();
// The answer to the start-up probe: the kitty keyboard protocol when the terminal
// speaks it, xterm's modifyOtherKeys otherwise.
void enableExtendedKeys(bool isKitty);

// On the Linux console the kernel tells the held modifiers (kMod* bits) and the
// Scroll Lock light; elsewhere nothing.
struct ConsoleKeyboard {
    std::uint8_t modifiers = 0;
    bool isScrollLock = false;
};
std::optional<ConsoleKeyboard> consoleKeyboard();

// The bytes that set the terminal up on entry and give it back on leaving (pure;
// the crash handler writes the second as it was built at entry).
std::string sessionEntryBytes(bool wantMouse);
std::string sessionLeaveBytes(bool wantMouse);
// The text shown in place of the picture while the terminal is too small.
std::string tooSmallNotice(TerminalSize size);

}  // namespace tram::platform
