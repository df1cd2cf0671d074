// termcheck: shows at once whether a terminal works for the program. It takes the
// terminal over exactly as the program does and draws the three frame styles, all
// 256 code page 437 characters in a 16 x 16 grid and the 16 x 8 colour grid, then
// echoes every decoded key code and mouse event. Escape twice leaves; so does a
// quit signal, through the same exit path.
#include <cstdio>
#include <string>

#include "platform/exit_handlers.h"
#include "platform/input_source.h"
#include "platform/state_reset.h"
#include "platform/term_input.h"
#include "platform/term_session.h"
#include "screen/keyboard.h"
#include "screen/screen_output.h"
#include "screen/window.h"

namespace {

using namespace tram;
using screen::KeyCode;
using screen::Window;

constexpr int kGridRow = 2;  // header of the code page grid
constexpr int kGridColumn = 2;
constexpr int kBoxRow = 2;        // the three frame boxes
constexpr int kColourRow = 7;     // header of the colour grid
constexpr int kRightColumn = 40;  // left edge of the right half
constexpr int kEchoRow = 18;
constexpr int kEchoRows = 5;

constexpr char kHex[] = "0123456789ABCDEF";

void drawCodePage(Window* root) {
    screen::printAt(root, kGridRow, kGridColumn, "   0 1 2 3 4 5 6 7 8 9 A B C D E F");
    for (int high = 0; high < 16; ++high) {
        screen::printAt(root, kGridRow + 1 + high, kGridColumn, "%c_ ", kHex[high]);
        for (int low = 0; low < 16; ++low) {
            // Raw: control codes are characters here, not actions.
            screen::putRawChar(root, static_cast<std::uint8_t>(high * 16 + low));
            screen::putRawChar(root, ' ');
        }
    }
}

void drawFrames(Window* root) {
    struct Box {
        char style;
        std::uint8_t horizontal;
        const char* label;
    };
    const Box boxes[] = {{'s', 0, "single"}, {'d', 0, "double"}, {'*', '=', "custom"}};
    int left = kRightColumn;
    for (const Box& b : boxes) {
        screen::drawFrame(root, kBoxRow, kBoxRow + 3, left, left + 11, b.style, b.horizontal);
        screen::printAt(root, kBoxRow + 1, left + 2, "%s", b.label);
        left += 13;
    }
}

void drawColours(Window* root) {
    screen::printAt(root, kColourRow, kRightColumn, "fg   0 1 2 3 4 5 6 7 8 9 A B C D E F");
    for (int background = 0; background < 8; ++background) {
        screen::printAt(root, kColourRow + 1 + background, kRightColumn, "bg %d ", background);
        for (int foreground = 0; foreground < 16; ++foreground) {
            screen::setWindowColours(root, foreground, background);
            screen::putRawChar(root, ' ');
            screen::putRawChar(root, static_cast<std::uint8_t>(kHex[foreground]));
        }
        screen::setWindowColours(root, 7, 0);
    }
}

// A readable name for a key code, next to the number.
std::string keyName(int code) {
    char text[32];
    auto named = [&](const char* prefix, int first) {
        std::snprintf(text, sizeof text, "%sF%d", prefix, code - first + 1);
        return std::string(text);
    };
    if (code >= KeyCode::F1 && code <= KeyCode::F10) return named("", KeyCode::F1);
    if (code >= KeyCode::ShiftF1 && code <= KeyCode::ShiftF10)
        return named("Shift-", KeyCode::ShiftF1);
    if (code >= KeyCode::CtrlF1 && code <= KeyCode::CtrlF10) return named("Ctrl-", KeyCode::CtrlF1);
    if (code >= KeyCode::AltF1 && code <= KeyCode::AltF10) return named("Alt-", KeyCode::AltF1);
    if (screen::isAltLetter(code) && screen::altLetter(code) != '_')
        return std::string("Alt-") + static_cast<char>(screen::altLetter(code));
    if (code >= KeyCode::Alt1 && code <= KeyCode::Alt0)
        return std::string("Alt-") +
               static_cast<char>(code == KeyCode::Alt0 ? '0' : '1' + code - KeyCode::Alt1);
    struct Name {
        int code;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {KeyCode::Backspace, "Backspace"},
        {KeyCode::Tab, "Tab"},
        {KeyCode::Return, "Return"},
        {KeyCode::CtrlReturn, "Ctrl-Return"},
        {KeyCode::Escape, "Escape"},
        {KeyCode::Space, "Space"},
        {KeyCode::ShiftTab, "Shift-Tab"},
        {KeyCode::Home, "Home"},
        {KeyCode::End, "End"},
        {KeyCode::Up, "Up"},
        {KeyCode::Down, "Down"},
        {KeyCode::Left, "Left"},
        {KeyCode::Right, "Right"},
        {KeyCode::PgUp, "PgUp"},
        {KeyCode::PgDn, "PgDn"},
        {KeyCode::Ins, "Ins"},
        {KeyCode::Del, "Del"},
        {KeyCode::CtrlLeft, "Ctrl-Left"},
        {KeyCode::CtrlRight, "Ctrl-Right"},
        {KeyCode::CtrlHome, "Ctrl-Home"},
        {KeyCode::CtrlEnd, "Ctrl-End"},
        {KeyCode::CtrlPgUp, "Ctrl-PgUp"},
        {KeyCode::CtrlPgDn, "Ctrl-PgDn"},
        {KeyCode::F11, "F11"},
    };
    for (const Name& n : kNames)
        if (n.code == code) return n.name;
    if (code >= 1 && code <= 26) return std::string("Ctrl-") + static_cast<char>('A' + code - 1);
    if (code > 32 && code < 256) return std::string(1, static_cast<char>(code));
    return "";
}

Window* makeEcho() {
    Window* echo = screen::createWindow(kEchoRows, 38, kEchoRow, kRightColumn);
    if (echo == nullptr) return nullptr;
    screen::setWindowColours(echo, 15, 1);
    screen::clearWindow(echo);
    return echo;
}

void echoLine(Window* echo, const std::string& line) {
    screen::writeText(echo, "\n");
    screen::writeRaw(echo, line.substr(0, 37));
    screen::refreshWindow(echo);
}

std::string cellText(const char* what, int row, int column) {
    char text[64];
    std::snprintf(text, sizeof text, "%s at row %d, column %d", what, row, column);
    return text;
}

// A press: what it was (a double click counts), at the cell it was made on; the
// echo waits for the release so a held button is one event.
void echoPress(Window* root, Window* echo, int button) {
    const int row = screen::mouseRowIn(root, 0);
    const int column = screen::mouseColumnIn(root, 0);
    const char* name = "right press";
    if (button == 0) name = screen::doubleClick(0) != 0 ? "left double click" : "left click";
    while (screen::mouseButtonDown(button) != 0) screen::waitOneTick();
    echoLine(echo, cellText(name, row, column));
}

void showPointer(Window* root) {
    screen::printAt(
        root, 23, kRightColumn, "%-38s",
        cellText("pointer", screen::mouseRowIn(root, 1), screen::mouseColumnIn(root, 1)).c_str());
    screen::redrawScreen();  // the root lies under the echo window
}

void echoKey(Window* echo, int code) {
    char text[64];
    std::snprintf(text, sizeof text, "key %d %s (shift %02X)", code, keyName(code).c_str(),
                  static_cast<unsigned>(screen::shiftState()));
    echoLine(echo, text);
}

// The terminal lost its picture (a resume, a resize back to a usable size): the
// screen layer paints it again, and the count shows that it happened.
Window* repaintedRoot = nullptr;
int repaints = 0;
void onRepaint() {
    screen::repaintScreen();
    ++repaints;
    screen::printAt(repaintedRoot, 23, 2, "repaints: %d", repaints);
    screen::redrawScreen();
}

void run(Window* root, Window* echo) {
    screen::setEventMask(screen::kEventKey | screen::kEventLeftPress | screen::kEventRightPress |
                         screen::kEventMotion);
    bool wasEscape = false;
    for (;;) {
        const int code = screen::waitEvent();
        if (code == KeyCode::Quit) return;
        if (code == screen::kMouseEventCode) {
            const int kind = screen::lastMouseEvent();
            if (kind == screen::kEventMotion)
                showPointer(root);
            else
                echoPress(root, echo, kind == screen::kEventLeftPress ? 0 : 1);
            continue;
        }
        echoKey(echo, code);
        if (code == KeyCode::Escape && wasEscape) return;
        wasEscape = code == KeyCode::Escape;
    }
}

void drawAll(Window* root) {
    screen::frameWindow(root, 'd', 0);
    screen::printAt(root, 0, 3, " termcheck: what this terminal shows and sends ");
    drawCodePage(root);
    drawFrames(root);
    drawColours(root);
    screen::printAt(root, kEchoRow - 1, kRightColumn, "Keys and mouse (Escape twice leaves):");
}

}  // namespace

int main() {
    tram::resetAllState();  // start-up values everywhere, the window heap included
    const auto opened = platform::openTerminalSession({});
    if (!opened) {
        std::fprintf(stderr, "termcheck: %s\n", opened.error().detail.c_str());
        return 1;
    }
    platform::setInputSource(&platform::terminalInputSource());
    Window* root = screen::initScreen();
    Window* echo = root != nullptr ? makeEcho() : nullptr;
    if (echo == nullptr) {
        platform::closeTerminalSession();
        std::fprintf(stderr, "termcheck: Not enough memory\n");
        return 1;
    }
    repaintedRoot = root;
    platform::setRepaintHandler(onRepaint);
    screen::hideCursor();
    drawAll(root);
    screen::redrawScreen();
    run(root, echo);
    screen::normalCursor();
    screen::leaveScreen();
    tram::runExitHandlers();
    return 0;
}
