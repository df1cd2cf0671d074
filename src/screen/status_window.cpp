/*
 * Fills a three-row window with the song's state and runs the play, record and rewind actions.
 * updateStatus takes one set of values from the hook and hands it to the drawer of each requested
 * field; the drawers write window cells, which reach the terminal when the window is refreshed or
 * the screen redrawn. statusButton turns a key or a click into a letter, and runAction calls the
 * matching hook. Window, buttons and hooks live in statusWindow, and createStatusWindow has to
 * succeed before createStatusButtons.
 */
#include "screen/status_window.h"

#include <cstdio>

#include "platform/error_report.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/mouse.h"
#include "screen/sound.h"

namespace tram::screen {

StatusWindowState statusWindow;

// The buttons go before the window they were created in. Clearing the state also drops the
// installed hooks, so they must be set again afterwards.
void resetStatusWindow() {
    destroyButtons(statusWindow.buttons);
    if (statusWindow.window) destroyWindow(statusWindow.window);
    statusWindow = {};
}
TRAM_REGISTER_RESET(95, resetStatusWindow);

namespace {

constexpr char kArrow = '\x10';  // ► between each label and its value
constexpr std::uint32_t kHeapReserve = 4096;
constexpr std::uint8_t kBlink = 0x80;

StatusValues currentValues() {
    return statusWindow.hooks.values ? statusWindow.hooks.values() : StatusValues{};
}

void drawTempo(Window* w, const StatusValues& v) {
    printAt(w, 0, 1, "Tempo%c%03u x%s", kArrow, v.tempo, v.tempoOffset.c_str());
}

void drawMeter(Window* w, const StatusValues& v) {
    char meter[16];
    // The mask keeps the shift between 0 and 7: numerator 6 with exponent 3 shows 6/8. Padding to
    // six cells wipes the rest of a longer meter.
    std::snprintf(meter, sizeof meter, "%d/%d", v.meterNumerator,
                  1 << (v.meterDenominatorExponent & 7));
    printAt(w, 1, 1, "Meter%c%-6s", kArrow, meter);
}

void drawKey(Window* w, const StatusValues& v) {
    printAt(w, 2, 3, "Key%c%2.2s", kArrow, v.keyName.c_str());
}

void drawTransport(Window* w, const StatusValues& v) {
    const RoleColours c = roleColours(ColourUse::StatusWindow);
    setWindowColours(w, c.normal | kBlink, c.background);
    printAt(w, 2, 46, "%c", v.isPlaying ? 'P' : v.isRecording ? 'R' : ' ');
    // The colours belong to the window, so the normal ones must return before another field is
    // drawn.
    setWindowColours(w, c.normal, c.background);
}

void drawFileName(Window* w, const StatusValues& v) {
    const std::string name = v.fileName.empty() ? "<NoName>" : statusFileName(v.fileName);
    printAt(w, 2, 48, "%c%-8.8s", v.isWorkChanged ? '*' : ' ', name.c_str());
}

void drawAutoShuttle(Window* w, const StatusValues& v) {
    // The arrow tells rewind and restart, the bar the stop.
    const bool rewinds = v.autoShuttle & kShuttleRewind;
    const bool restarts = v.autoShuttle & kShuttleRestart;
    // Both flags together give the double arrow, restart alone the right arrow and rewind alone
    // the left one.
    const char first = rewinds && restarts ? '\x1d' : restarts ? '\x1a' : rewinds ? '\x1b' : ' ';
    printAt(w, 2, 58, "%c%c", first, (v.autoShuttle & kShuttleStop) ? '|' : ' ');
}

void drawPunch(Window* w, const StatusValues& v) {
    printAt(w, 2, 61, "%s", v.isPunchIn ? "\x19\x18" : "  ");
}

// Counted in 32 bits: a big song may need six digits.
void drawTotals(Window* w, const StatusValues& v) {
    // The test keeps the unsigned subtraction from wrapping when less than the reserve is left. An
    // event counts as 8 bytes: 12288 free bytes give (12288 - 4096) / 8 = 1024.
    const std::uint32_t freeEvents =
        v.freeHeapBytes > kHeapReserve ? (v.freeHeapBytes - kHeapReserve) / 8 : 0;
    printAt(w, 0, 66, " Main%c%5u", kArrow, v.mainEvents);
    printAt(w, 1, 66, "Scrap%c%5u", kArrow, v.scrapEvents);
    printAt(w, 2, 66, " Free%c%5u", kArrow, freeEvents);
}

// Which bit draws which field.
struct FieldDrawer {
    int bit;
    void (*draw)(Window*, const StatusValues&);
};
constexpr FieldDrawer kFields[] = {
    {kStatusTempo, drawTempo},       {kStatusMeter, drawMeter},
    {kStatusKey, drawKey},           {kStatusTransport, drawTransport},
    {kStatusFileName, drawFileName}, {kStatusAutoShuttle, drawAutoShuttle},
    {kStatusPunch, drawPunch},       {kStatusTotals, drawTotals},
};

int upper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

bool isInterfacePresent() {
    return statusWindow.hooks.isInterfacePresent && statusWindow.hooks.isInterfacePresent();
}

// Runs the action a letter stands for; false when the letter is none of them.
bool runAction(int letter) {
    // A refused action beeps and still returns true, because the letter was recognised. Play and
    // record need the interface and must not be running already; rewind needs just its hook.
    const StatusHooks& h = statusWindow.hooks;
    const StatusValues v = currentValues();
    switch (letter) {
        case 'P':
            if (!isInterfacePresent() || v.isPlaying || !h.play)
                beep();
            else
                h.play();
            return true;
        case 'R':
            if (!isInterfacePresent() || v.isRecording || !h.record)
                beep();
            else
                h.record();
            return true;
        case 'W':
            if (h.rewind)
                h.rewind();
            else
                beep();
            return true;
        default:
            return false;
    }
}

}  // namespace

void setStatusHooks(const StatusHooks& hooks) {
    statusWindow.hooks = hooks;
}

int createStatusWindow() {
    if (statusWindow.window) return 1;
    Window* w = createWindow(kStatusRows, kStatusColumns, kStatusRow, kStatusColumn);
    if (!w) return 0;
    const RoleColours c = roleColours(ColourUse::StatusWindow);
    setWindowColours(w, c.normal, c.background);
    w->flags = static_cast<std::uint8_t>((w->flags & ~kWindowScroll) | kWindowNoCursor);
    // Clearing comes after the colours because the blanks take the window's attribute.
    clearWindow(w);
    statusWindow.window = w;
    return 1;
}

void createStatusButtons() {
    if (!statusWindow.window) fatalError("No status window");
    // Index 2 in Rewind is its w, the letter runAction takes, as R already belongs to Record.
    statusWindow.buttons = {Button{"Play", 0, 0, 17, 1}, Button{"Record", 0, 0, 25, 1},
                            Button{"Rewind", 2, 0, 35, 1}};
    const RoleColours c = roleColours(ColourUse::StatusWindow);
    if (!createButtons(statusWindow.window, statusWindow.buttons, c.highlighted, c.normal))
        fatalError("Out of window memory");
}

void updateStatus(int fields) {
    Window* w = statusWindow.window;
    if (!w) return;
    const StatusValues v = currentValues();
    for (const auto& f : kFields)
        if (fields & f.bit) f.draw(w, v);
}

void updateStatusAndRedraw(int fields) {
    updateStatus(fields);
    redrawScreen();
}

int statusButton(int key) {
    const bool byMouse = key == -1;
    if (byMouse) {
        key = trackButtons(statusWindow.buttons);
        if (key == 0) return 0;
    } else if (upper(key) == 'P' || upper(key) == 'R' || upper(key) == 'W') {
        // The flash comes before the action and also when the action ends in a beep.
        flashButton(key, statusWindow.buttons);
    }
    if (!runAction(upper(key))) return 0;
    // A double click must not start the action twice.
    if (byMouse) doubleClick(0);
    return 1;
}

// The last dot ends the name unless it is the first character: /songs/My.Song.mid gives My.Song,
// and .profile stays whole. The limit of 8 counts bytes.
std::string statusFileName(const std::string& path) {
    std::string name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.size() > 8) name.resize(8);
    return name;
}

}  // namespace tram::screen
