/*
 * Takes the program's error reports and gets them to the user whatever state the screen is in.
 * startErrorReporting installs the three sinks; ordinary and internal errors go through
 * keepOrPrint, which shows them in the window, keeps them for later while the terminal session is
 * open without a window, or prints them at once. A fatal error is shown if it can be, kept as
 * well, and ends the program. The kept list is shared by the sinks and the exit handler, which
 * closes the terminal session before printing it.
 */
#include "app/error_window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/error_report.h"
#include "platform/exit_handlers.h"
#include "platform/state_reset.h"
#include "platform/term_session.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"

namespace tram::app {

ErrorWindowState errorWindow;

void resetErrorWindow() {
    // Destroyed while the pointer is still known, since the next line clears it.
    if (errorWindow.window) screen::destroyWindow(errorWindow.window);
    errorWindow = {};
}
// Before the windows reset (100), which gives every window's block back.
TRAM_REGISTER_RESET(90, resetErrorWindow);

namespace {

constexpr std::string_view kPressToContinue = "< Press a key or mouse button to continue >";
constexpr int kInnerWidth = kErrorWindowColumns - 2;
constexpr int kFatalBeeps = 3;

bool isTerminalUp() {
    // A function set in errorWindow replaces the real test of the terminal session.
    return errorWindow.isTerminalUp ? errorWindow.isTerminalUp()
                                    : platform::isTerminalSessionOpen();
}

void printPlain(std::string_view title, std::string_view main, std::string_view detail) {
    // The texts are views that need not end in a zero byte, so each is printed with its length.
    std::printf("%.*s\n%.*s\n%.*s\n", static_cast<int>(title.size()), title.data(),
                static_cast<int>(main.size()), main.data(), static_cast<int>(detail.size()),
                detail.data());
    std::fflush(stdout);
}

// Long texts (Linux paths) are cut to the inner width rather than left out.
void writeCentred(screen::Window* w, int row, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(kInnerWidth)) text = text.substr(0, kInnerWidth);
    // Half the text goes left of the middle: the 43-character prompt starts 21 columns before it.
    // An odd length leaves the extra character on the right.
    const int column = kErrorWindowColumns / 2 - static_cast<int>(text.size()) / 2;
    screen::printAt(w, row, column, "%.*s", static_cast<int>(text.size()), text.data());
}

bool anyButtonDown() {
    bool down = false;
    // The call stands before the || so that every button is asked even after one is found down.
    for (int b = 0; b < screen::kMouseButtons; ++b) down = screen::mouseButtonDown(b) || down;
    return down;
}

// The click that caused the error must not dismiss it unseen: first every button
// up, then a new press or a key. Keys come straight from the keyboard, past the
// application's hooks, so no help or screen dump can open a second message.
void waitForAcknowledgement() {
    while (anyButtonDown() && !screen::isQuitRequested()) screen::waitOneTick();
    for (;;) {
        // The mouse first: a press that arrives with keys dismisses without eating one.
        if (anyButtonDown() || screen::isQuitRequested()) return;
        if (screen::keyWaiting()) {
            screen::readKey();
            return;
        }
        screen::waitOneTick();
    }
}

void keepOrPrint(std::string_view title, std::string_view main, std::string_view detail,
                 int beeps) {
    if (errorWindow.window) {
        showErrorMessage(title, main, detail, beeps);
    } else if (isTerminalUp()) {
        // Plain output would spoil the screen while the session is open, so the text waits for
        // printKeptMessages. The beep is the only sign for now, and the beeps argument counts only
        // in the window.
        errorWindow.kept.push_back({std::string(title), std::string(main), std::string(detail)});
        screen::beep();
    } else {
        printPlain(title, main, detail);
        screen::beep();
    }
}

void sinkReport(std::string_view main, std::string_view detail) {
    keepOrPrint("ERROR", main, detail, 1);
}

void sinkInternal(std::string_view text, std::string_view module, int line) {
    char where[96];
    std::snprintf(where, sizeof where, "%.*s:%d", static_cast<int>(module.size()), module.data(),
                  line);
    keepOrPrint("INTERNAL ERROR", text, where, 1);
}

// Ends the program here, so the plain lines go out after the terminal is back.
void sinkFatal(std::string_view main, std::string_view detail) {
    if (errorWindow.window) showErrorMessage("FATAL ERROR", main, detail, kFatalBeeps);
    // Kept even when it was shown, so that it can also be read after the screen is gone.
    // printKeptMessages empties the list, so calling it again after the exit handlers repeats
    // nothing.
    errorWindow.kept.push_back({"FATAL ERROR", std::string(main), std::string(detail)});
    runExitHandlers();
    printKeptMessages();
    std::exit(1);
}

void restoreThenPrint() {
    platform::closeTerminalSession();
    printKeptMessages();
}

}  // namespace

void startErrorReporting() {
    setErrorSink({sinkReport, sinkInternal, sinkFatal});
    // The sinks may be set again, but the flag keeps a second start from registering the handler
    // twice.
    if (!errorWindow.isExitHandlerSet) {
        registerExitHandler(restoreThenPrint);
        errorWindow.isExitHandlerSet = true;
    }
}

void createErrorWindow() {
    if (errorWindow.window) return;
    screen::Window* w =
        screen::createWindow(kErrorWindowRows, kErrorWindowColumns, kErrorWindowRow,
                             screen::screenOutput.columns / 2 - kErrorWindowColumns / 2);
    if (!w) {
        runExitHandlers();
        printKeptMessages();
        std::printf("FATAL ERROR!\nOut of window memory\n");
        std::fflush(stdout);
        std::exit(1);
    }
    const auto colours = screen::roleColours(screen::ColourUse::ErrorMessage);
    screen::setWindowColours(w, colours.normal, colours.background);
    // Created hidden: showErrorMessage drops this flag for as long as a message is up.
    w->flags = static_cast<std::uint8_t>((w->flags & ~screen::kWindowScroll) |
                                         screen::kWindowNoCursor | screen::kWindowHidden);
    screen::clearWindow(w);
    errorWindow.window = w;
}

void showErrorMessage(std::string_view title, std::string_view main, std::string_view detail,
                      int beeps) {
    screen::Window* w = errorWindow.window;
    if (!w) return;
    screen::clearWindow(w);
    // Swapped colours give the title a bar across the whole row, as clearing to the end of the
    // line fills it. The second swap brings the normal colours back for the other rows.
    screen::swapWindowColours(w);
    screen::setCursor(w, 1, 0);
    screen::clearToEndOfLine(w);
    writeCentred(w, 1, title);
    screen::swapWindowColours(w);
    writeCentred(w, 2, main);
    writeCentred(w, 3, detail);
    writeCentred(w, 5, kPressToContinue);
    screen::frameWindow(w, 'd', 0);
    // Made visible only once the text and frame are complete.
    w->flags = static_cast<std::uint8_t>(w->flags & ~screen::kWindowHidden);
    screen::refreshWindow(w);
    for (int i = 0; i < beeps; ++i) screen::beep();
    if (errorWindow.onShown) errorWindow.onShown();
    waitForAcknowledgement();
    screen::clearWindow(w);
    w->flags |= screen::kWindowHidden;
    // Brings back what the box covered, now that it is hidden again.
    screen::redrawScreen();
}

void printKeptMessages() {
    // The list is taken over before printing, so each message comes out once however often this is
    // called. The clear is needed because a moved-from vector is not guaranteed to be empty.
    auto kept = std::move(errorWindow.kept);
    errorWindow.kept.clear();
    for (const auto& m : kept) printPlain(m.title, m.main, m.detail);
}

}  // namespace tram::app
