#include "views/event_view.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/keyboard.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/pitch_names.h"
#include "time/time_format.h"
#include "views/audition.h"
#include "views/event_field_editors.h"
#include "views/event_streams.h"

namespace tram::views {

namespace keys = platform::key_codes;

EventViewState eventView;

namespace {

constexpr std::string_view kModule = "eventwin";

class EventViewOperations final : public View {
  public:
    bool open() override;
    void close() override;
    int run() override;
    void redraw() override;
    void refresh() override;
    void follow() override;
};

EventViewOperations operations;

screen::Window* window() {
    return viewFramework.viewWindow;
}

// Legend: status high nibble 9-F, the name shown, the cursor fields of that kind.
struct KindRow {
    std::string_view name;
    int fields;
};
constexpr KindRow kKinds[] = {
    {"Note", 7},   {"KeyAft", 6}, {"Contrl", 6}, {"Patch", 5},
    {"ChnAft", 5}, {"Wheel", 5},  {"SysEx", 5},
};
constexpr KindRow kUnknownKind = {"?????", 4};

const KindRow& kindOf(std::uint8_t status) {
    return status < 0x90 ? kUnknownKind : kKinds[(status >> 4) - 9];
}

bool isInRegion(store::Tick t) {
    return t >= time::markers.from && t <= time::markers.thru;
}

// The cells the cursor covers on a field: what that field shows.
int fieldWidth(const store::Event& e, int field) {
    switch (field) {
        case kTimeField:
            return static_cast<int>(time::formatTime(e.time).size());
        case kKindField:
            return static_cast<int>(kindOf(static_cast<std::uint8_t>(e.status)).name.size());
        case kFirstDataField:
            return (e.status & 0xF0) == 0xE0 ? 5 : 3;
        case kDurationField:
            return 5;
        default:
            return 3;
    }
}

void writeRow(int row, const std::string& text, bool isHighlighted, int cursorStart,
              int cursorWidth) {
    screen::Window* w = window();
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::ViewsWindows);
    const std::uint8_t savedForeground = w->foreground;
    const std::uint8_t savedBackground = w->background;
    screen::setWindowColours(w, isHighlighted ? colours.highlighted : colours.normal,
                             colours.background);
    screen::setCursor(w, row, 0);
    screen::writeRaw(w, text);
    if (cursorWidth > 0)
        screen::recolourArea(w, row, cursorStart, row, cursorStart + cursorWidth - 1,
                             colours.background, colours.normal);
    screen::setWindowColours(w, savedForeground, savedBackground);
}

// A row for the walk's event at the cursor (null: the EndAll row).
void drawRowOf(int row, const store::Event* e, int track, bool isCursor) {
    if (e == nullptr) {
        const store::Tick end = store::songEnd();
        const int width = static_cast<int>(time::formatTime(end).size());
        writeRow(row, endAllRowText(), isInRegion(end), kEventFieldColumns[kTimeField],
                 isCursor ? width : 0);
        return;
    }
    if (isCursor)
        eventView.cursorField = std::min(eventView.cursorField,
                                         eventFieldCount(static_cast<std::uint8_t>(e->status)) - 1);
    const int field = eventView.cursorField;
    writeRow(row, eventRowText(*e, track), isInRegion(e->time), kEventFieldColumns[field],
             isCursor ? fieldWidth(*e, field) : 0);
}

void drawWalkRow(int row, bool isCursor) {
    drawRowOf(row, cursorEvent(), cursorTrack(), isCursor);
}

void setThumb() {
    if (eventView.bar.window == nullptr) return;
    screen::setScrollRange(eventView.bar, streamEventTotal());
    screen::setScrollValue(eventView.bar, cursorOrdinal());
}

// Clears the window and draws the rows around the cursor, which stays where it was.
void drawAllRows() {
    screen::Window* w = window();
    if (w == nullptr) return;
    screen::clearWindow(w);
    int above = 0;
    while (above < eventView.cursorRow && stepBack()) ++above;
    eventView.cursorRow = above;
    int forward = 0;
    for (int row = 0; row < kEventRows; ++row) {
        drawWalkRow(row, row == eventView.cursorRow);
        if (row == kEventRows - 1 || !stepForward()) break;
        ++forward;
    }
    for (int i = eventView.cursorRow; i < forward; ++i) stepBack();
}

void buildAt(store::Tick t) {
    buildStreams(t);
    eventView.followNow = t;
}

store::Tick cursorTime() {
    const store::Event* e = cursorEvent();
    return e == nullptr ? store::songEnd() : e->time;
}

void repaint() {
    setThumb();
    screen::redrawScreen();
}

// ---- Movement ------------------------------------------------------------------------------

// One row up or down, the window scrolling at its edges. With movesNow, Now goes to the new
// cursor (the follow step moves the cursor alone).
bool moveRow(bool isDown, bool movesNow) {
    const store::Event* old = cursorEvent();
    const store::Event oldCopy = old != nullptr ? *old : store::Event{};
    const int oldTrack = cursorTrack();
    if (!(isDown ? stepForward() : stepBack())) return false;
    drawRowOf(eventView.cursorRow, old != nullptr ? &oldCopy : nullptr, oldTrack, false);
    const int edge = isDown ? kEventRows - 1 : 0;
    if (eventView.cursorRow == edge)
        screen::scrollWindow(window(), isDown ? 1 : -1);
    else
        eventView.cursorRow += isDown ? 1 : -1;
    drawWalkRow(eventView.cursorRow, true);
    if (movesNow) time::setNow(cursorTime());
    return true;
}

void up() {
    if (moveRow(false, true)) repaint();
}
void down() {
    if (moveRow(true, true)) repaint();
}

// The walk keeps the positions it reached: many events at one tick cannot hold it back.
void page(bool isDown) {
    for (int i = 0; i < kEventPage; ++i)
        if (!(isDown ? stepForward() : stepBack())) break;
    time::setNow(cursorTime());
    drawAllRows();
    repaint();
}

void home() {
    buildAt(0);
    eventView.cursorRow = 0;
    time::setNow(cursorTime());
    operations.refresh();
}

void end() {
    time::setNow(store::computeSongEnd());
    operations.refresh();
}

void moveField(int delta) {
    const store::Event* e = cursorEvent();
    if (e == nullptr) return;
    const int next = eventView.cursorField + delta;
    if (next < 0 || next >= eventFieldCount(static_cast<std::uint8_t>(e->status))) return;
    eventView.cursorField = next;
    drawEventCursorRow();
    screen::refreshWindow(window());
}

// Legend: key, what it does. Every key that moves the cursor.
struct MoveKey {
    int key;
    void (*move)();
};
constexpr MoveKey kMoveKeys[] = {
    {keys::Up, up},
    {keys::Down, down},
    {keys::PgUp, [] { page(false); }},
    {keys::PgDn, [] { page(true); }},
    {keys::Home, home},
    {keys::End, end},
    {keys::Left, [] { moveField(-1); }},
    {keys::Right, [] { moveField(1); }},
};

bool runMoveKey(int key) {
    for (const MoveKey& m : kMoveKeys) {
        if (m.key == key) {
            m.move();
            return true;
        }
    }
    return false;
}

// ---- Mouse ---------------------------------------------------------------------------------

void editCursorFieldWith(int key) {
    runEventFieldEditor(eventView.cursorField, key);
}

void moveToRow(int row) {
    const store::Event* old = cursorEvent();
    const store::Event oldCopy = old != nullptr ? *old : store::Event{};
    const int oldTrack = cursorTrack();
    const int oldRow = eventView.cursorRow;
    while (eventView.cursorRow < row && stepForward()) ++eventView.cursorRow;
    while (eventView.cursorRow > row && stepBack()) --eventView.cursorRow;
    drawRowOf(oldRow, old != nullptr ? &oldCopy : nullptr, oldTrack, false);
}

void leftPress() {
    const int field = eventFieldAt(screen::mouseColumnIn(window(), 0));
    const int row = screen::mouseRowIn(window(), 0);
    if (field < 0 || row < 0) {
        waitForButtonRelease(0);
        return;
    }
    moveToRow(row);
    eventView.cursorField = field;  // clamped as the row is drawn
    drawEventCursorRow();
    time::setNow(cursorTime());
    repaint();
    const int start = kEventFieldColumns[eventView.cursorField];
    const store::Event* e = cursorEvent();
    const int width = e != nullptr ? fieldWidth(*e, eventView.cursorField) : 1;
    adjustWhileHeld(eventView.cursorRow, start, start + width - 1, editCursorFieldWith);
    if (screen::doubleClick(0) != 0) {
        waitForButtonRelease(0);
        editCursorFieldWith(keys::Return);
    }
}

// A thumb drag walks by the difference, keeping the positions it reaches.
void thumbDragged() {
    const std::uint32_t target = eventView.bar.value;
    std::uint32_t at = cursorOrdinal();
    while (at < target && stepForward()) at = cursorOrdinal();
    while (at > target && stepBack()) at = cursorOrdinal();
    time::setNow(cursorTime());
    drawAllRows();
    repaint();
}

// True when the view took the mouse event.
bool handleMouse() {
    const int kind = screen::lastMouseEvent();
    if (kind == screen::kEventLeftPress) {
        const int result = screen::scrollBarClick(eventView.bar);
        if (result == screen::kScrollDragged) {
            thumbDragged();
            return true;
        }
        if (result != screen::kScrollNoHit) {
            runMoveKey(scrollResultKey(result, true));  // Alt-Z and Ctrl-Z do nothing here
            return true;
        }
    }
    if (screen::mouseInWindow(window(), 0) == 0) return false;
    if (kind == screen::kEventLeftPress) leftPress();
    if (kind == screen::kEventRightPress) waitForButtonRelease(1);
    return true;
}

// ---- Keys ----------------------------------------------------------------------------------

bool isEditKey(int key) {
    return key == keys::Return || key == '+' || key == '-' || key == '[' || key == ']';
}

void space() {
    const store::Event* e = cursorEvent();
    if (e == nullptr) {
        screen::beep();
        return;
    }
    const store::Event copy = *e;
    if (auditionEvent(cursorTrack(), copy) == keys::Space) down();
}

// True when the view handled the key.
bool handleKey(int key) {
    if (isEditKey(key)) {
        if (cursorEvent() != nullptr) editCursorFieldWith(key);
        return true;
    }
    switch (key) {
        case keys::Ins:
            insertAtCursor();
            return true;
        case keys::Del:
            deleteAtCursor();
            return true;
        case '.':
            putBackDeleted();
            return true;
        case keys::Space:
            if (!isSpaceSelecting()) return false;
            space();
            return true;
        default:
            return runMoveKey(key);
    }
}

// ---- The six operations --------------------------------------------------------------------

bool EventViewOperations::open() {
    screen::Window* w = window();
    if (w == nullptr) return false;
    if (!createViewScrollBar(eventView.bar, kEventPage)) {
        internalError("Out of window memory", kModule, __LINE__);
        return false;
    }
    eventView.isOpen = true;
    buildAt(time::nowTick());
    drawAllRows();
    writeViewHeader(std::string(kEventViewHeader).c_str());
    repaint();
    return true;
}

void EventViewOperations::close() {
    screen::destroyScrollBar(eventView.bar);
    eventView.isOpen = false;
}

// While playing or recording every event goes to the command loop.
int EventViewOperations::run() {
    return runViewLoop({"EVENT VIEW", handleKey, handleMouse, true});
}

void EventViewOperations::redraw() {
    if (!eventView.isOpen) return;
    buildAt(time::nowTick());
    drawAllRows();
    setThumb();
}

void EventViewOperations::refresh() {
    if (isRefreshDeferred() || !eventView.isOpen) return;
    redraw();
    screen::redrawScreen();
}

// One pass: walk down over what Now has passed (jumping to Now at most once when it is
// far ahead), or rebuild when Now went back. Never loops on the EndAll row.
void EventViewOperations::follow() {
    if (!eventView.isOpen || isRefreshDeferred()) return;
    if ((screen::shiftState() & screen::kShiftScrollLock) != 0) return;
    const store::Tick now = time::nowTick();
    if (now < eventView.followNow) {
        redraw();
        screen::redrawScreen();
        return;
    }
    bool isRepositioned = false;
    for (;;) {
        const store::Event* e = cursorEvent();
        if (e == nullptr || e->time >= now || screen::keyWaiting() != 0) break;
        if (now - e->time > kFollowReach) {
            if (isRepositioned) break;
            isRepositioned = true;
            buildStreams(now);
            eventView.cursorRow = 0;
            drawAllRows();
            continue;
        }
        if (!moveRow(true, false)) break;
    }
    eventView.followNow = now;
    repaint();
}

}  // namespace

void resetEventView() {
    // The bar's windows go with the windows module's own reset.
    eventView = {};
    registerView(kEventView, &operations);
}
TRAM_REGISTER_RESET(100, resetEventView);

View& eventViewOperations() {
    return operations;
}

std::string_view eventKindName(std::uint8_t status) {
    return kindOf(status).name;
}

int eventFieldCount(std::uint8_t status) {
    return kindOf(status).fields;
}

std::string eventRowText(const store::Event& e, int track) {
    std::string row(kViewColumns, ' ');
    auto put = [&row](int column, const std::string& text) {
        row.replace(static_cast<std::size_t>(column), text.size(), text);
    };
    char text[16];
    const auto status = static_cast<std::uint8_t>(e.status);
    const int kind = status >> 4;
    std::snprintf(text, sizeof text, "%3d", track + 1);
    put(kEventFieldColumns[kTrackField], text);
    if (kind == 0xF)
        std::snprintf(text, sizeof text, "---");
    else
        std::snprintf(text, sizeof text, "%3d", (status & 0x0F) + 1);
    put(kEventFieldColumns[kChannelField], text);
    put(kEventFieldColumns[kTimeField], time::formatTime(e.time));
    put(kEventFieldColumns[kKindField], std::string(kindOf(status).name));
    if (kind < 9) return row;
    if (kind == 0x9 || kind == 0xA)
        std::snprintf(text, sizeof text, "%s", time::pitchName(e.data1).c_str());
    else if (kind == 0xE)
        std::snprintf(text, sizeof text, "%5d", e.data2 * 128 + e.data1 - 8192);
    else
        std::snprintf(text, sizeof text, "%3d", e.data1);
    put(kEventFieldColumns[kFirstDataField], text);
    if (kind <= 0xB) {
        std::snprintf(text, sizeof text, "%3d", e.data2);
        put(kEventFieldColumns[kSecondDataField], text);
    }
    if (kind == 0x9) {
        std::snprintf(text, sizeof text, "%5u", static_cast<unsigned>(e.duration));
        put(kEventFieldColumns[kDurationField], text);
    }
    return row;
}

std::string endAllRowText() {
    std::string row(kViewColumns, ' ');
    const std::string end = time::formatTime(store::songEnd());
    row.replace(static_cast<std::size_t>(kEventFieldColumns[kTimeField]), end.size(), end);
    row.replace(static_cast<std::size_t>(kEventFieldColumns[kKindField]), 6, "EndAll");
    return row;
}

int eventFieldAt(int windowColumn) {
    // Legend: the first column past each field, fields 0-6.
    constexpr int kFieldEnds[] = {23, 28, 42, 50, 54, 58, 63};
    if (windowColumn < kEventFieldColumns[kTrackField]) return -1;
    for (int f = 0; f < 7; ++f)
        if (windowColumn < kFieldEnds[f]) return f;
    return -1;
}

void drawEventCursorRow() {
    if (window() != nullptr) drawWalkRow(eventView.cursorRow, true);
}

void redrawEventsKeepingPositions() {
    chooseCurrentStream();
    drawAllRows();
    repaint();
}

}  // namespace tram::views
