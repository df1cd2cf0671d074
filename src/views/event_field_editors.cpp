#include "views/event_field_editors.h"

#include <cstdint>
#include <optional>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/step_keys.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "views/event_streams.h"
#include "views/event_view.h"
#include "views/key_field_editor.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

constexpr int kAcceptKeys[] = {keys::Return};
constexpr int kChannelEditColumn = 24;

screen::FieldSpot spotAt(int column) {
    return {viewFramework.viewWindow, eventView.cursorRow, column, false, kAcceptKeys};
}

store::EventList& cursorList() {
    return store::trackTable.tracks[static_cast<std::size_t>(cursorTrack())].events;
}

store::Event* cursorEventForEdit() {
    return const_cast<store::Event*>(cursorEvent());
}

// What every change to an event list made here leads to. The edit happens while
// nothing plays (the view hands every key to the command loop then).
void changed(bool isCountChanged) {
    store::clearUndo();
    time::markers.moved = true;
    store::computeSongEnd();
    noteWorkChanged(isCountChanged);
}

// A field's numbers: the range a typed value must lie in, and the ends that "+" and
// "-", and "[" and "]" with their large step, stop short of passing.
struct Steps {
    int typedLow, typedHigh;
    int stepLow, stepHigh;
    int large;  // 0: "[" and "]" do nothing
    int largeLow, largeHigh;
};

// Legend: typed range, ends of the one-steps, large step and the ends of the large steps.
constexpr Steps kByteSteps = {0, 127, 0, 127, 10, 0, 127};
constexpr Steps kBankSteps = {0, 63, 0, 63, 10, 0, 63};
constexpr Steps kKeySteps = {0, 127, 0, 119, 12, 0, 119};  // typed as a pitch name
constexpr Steps kWheelSteps = {-8191, 8191, -8191, 8191, 100, -8190, 8190};
constexpr Steps kDurationSteps = {0, 65535, 1, 65535, 15, 1, 65534};  // only typing gives 0
constexpr Steps kChannelSteps = {1, 16, 1, 16, 0, 1, 16};

int stepped(const Steps& s, int key, int value) {
    const std::optional<int> delta = screen::stepKeyDelta(key, s.large);
    if (!delta) return value;
    const bool isLarge = *delta > 1 || *delta < -1;
    return screen::stepWithin(value, *delta, isLarge ? s.largeLow : s.stepLow,
                              isLarge ? s.largeHigh : s.stepHigh);
}

// The typed value at the column, or the value unchanged when not accepted.
int typed(const Steps& s, int column, int value, bool isKeyField) {
    if (isKeyField) {
        std::int16_t key = static_cast<std::int16_t>(value);
        // The event view takes plain pitches only.
        return isEditorAccepted(editKeyField(spotAt(column), key, false)) ? key : value;
    }
    if (s.typedHigh <= 32767) {
        std::int16_t v = static_cast<std::int16_t>(value);
        const int ended = screen::editNumber(spotAt(column), v, s.typedLow, s.typedHigh);
        return isEditorAccepted(ended) ? v : value;
    }
    std::uint16_t v = static_cast<std::uint16_t>(value);
    const int ended = screen::editUnsigned(spotAt(column), v, static_cast<unsigned>(s.typedLow),
                                           static_cast<unsigned>(s.typedHigh));
    return isEditorAccepted(ended) ? v : value;
}

// The new value for a field edited with the key.
int editedValue(const Steps& s, int key, int column, int value, bool isKeyField = false) {
    if (key == keys::Return) return typed(s, column, value, isKeyField);
    return stepped(s, key, value);
}

bool editChannel(store::Event& e, int key) {
    if ((e.status & 0xF0) == 0xF0) {
        screen::beep();
        return false;
    }
    const int value = (e.status & 0x0F) + 1;
    const int next = editedValue(kChannelSteps, key, kChannelEditColumn, value);
    if (next == value) return false;
    e.status = (e.status & 0xF0) | static_cast<unsigned>(next - 1);
    return true;
}

std::uint8_t nextKind(std::uint8_t status) {
    if (status >= 0xF0) return 0x90;  // a Note on channel 1
    if (status >= 0xE0) return 0xF0;  // exactly the bank reference playback sends
    return static_cast<std::uint8_t>(status + 0x10);
}

std::uint8_t previousKind(std::uint8_t status) {
    if (status < 0xA0) return 0xF0;
    return static_cast<std::uint8_t>(status - 0x10);
}

bool editKind(store::Event& e, int key) {
    const auto status = static_cast<std::uint8_t>(e.status);
    std::uint8_t next = status;
    if (key == keys::Return || key == '+') next = nextKind(status);
    if (key == '-') next = previousKind(status);
    if (next == status) return false;
    e.status = next;
    return true;
}

// TIME: the event moves inside its own list and the cursor goes with it. The move is
// made here, so the copy is never stored back (false).
bool editTime(const store::Event& e, int key) {
    const store::Tick value = e.time;
    store::Tick next = value;
    if (key == keys::Return) {
        std::uint32_t t = value;
        const screen::FieldSpot spot = spotAt(kEventFieldColumns[kTimeField]);
        if (!isEditorAccepted(screen::editTime(spot, t))) return false;
        next = t;
    }
    if (key == '+') next = value + 1;
    if (key == '-' && value > 0) next = value - 1;
    if (key == '[') next = time::previousBeat(value);
    if (key == ']') next = time::nextBeat(value);
    if (next > store::kMaxEventTime) {
        screen::beep();
        return false;
    }
    if (next == value) return false;
    const std::uint32_t index = store::moveEventTime(cursorList(), cursorPosition(), next);
    placeCursorAt(eventStreams.current, index);
    changed(false);
    time::setNow(next);
    return false;
}

bool editFirstData(store::Event& e, int key) {
    const int kind = e.status >> 4;
    const int column = kEventFieldColumns[kFirstDataField];
    if (kind == 0xE) {
        const int value = e.data2 * 128 + e.data1 - 8192;
        const int next = editedValue(kWheelSteps, key, column, value);
        if (next == value) return false;
        const int stored = next + 8192;
        e.data1 = static_cast<std::uint8_t>(stored & 0x7F);
        e.data2 = static_cast<std::uint8_t>(stored >> 7);
    } else {
        const bool isKey = kind == 0x9 || kind == 0xA;
        const Steps& s = isKey ? kKeySteps : kind == 0xF ? kBankSteps : kByteSteps;
        const int next = editedValue(s, key, column, e.data1, isKey);
        if (next == e.data1) return false;
        e.data1 = static_cast<std::uint8_t>(next);
    }
    return true;
}

bool editSecondData(store::Event& e, int key) {
    const int next = editedValue(kByteSteps, key, kEventFieldColumns[kSecondDataField], e.data2);
    if (next == e.data2) return false;
    e.data2 = static_cast<std::uint8_t>(next);
    return true;
}

bool editDuration(store::Event& e, int key) {
    const int next =
        editedValue(kDurationSteps, key, kEventFieldColumns[kDurationField], e.duration);
    if (next == e.duration) return false;
    e.duration = static_cast<std::uint16_t>(next);
    return true;
}

bool runEditor(int field, int key, store::Event& e) {
    switch (field) {
        case kChannelField:
            return editChannel(e, key);
        case kTimeField:
            return editTime(e, key);
        case kKindField:
            return editKind(e, key);
        case kFirstDataField:
            return editFirstData(e, key);
        case kSecondDataField:
            return editSecondData(e, key);
        case kDurationField:
            return editDuration(e, key);
        default:
            return false;  // the track number is not edited here
    }
}

// The editors work on a copy: a typed editor or its error box may allocate, and the
// list's block may move meanwhile. A changed copy goes back where the cursor is.
void editCursorEvent(int field, int key) {
    const store::Event* e = cursorEvent();
    if (e == nullptr) return;
    store::Event copy = *e;
    if (!runEditor(field, key, copy)) return;
    *cursorEventForEdit() = copy;
    changed(false);
}

// Inserts at the index and puts the cursor on the new event.
void insertEvent(std::uint32_t index, const store::Event& event) {
    if (!store::insertEvent(cursorList(), index, event)) {
        reportError("Not enough memory", "Cannot insert a new event");
        return;
    }
    if (index < cursorPosition()) setCursorPosition(index);
    changed(true);
    redrawEventsKeepingPositions();
}

bool isNowAnEventTime() {
    if (time::nowTick() <= store::kMaxEventTime) return true;
    screen::beep();
    return false;
}

}  // namespace

void runEventFieldEditor(int field, int key) {
    screen::Window* w = viewFramework.viewWindow;
    if (w == nullptr || cursorEvent() == nullptr) return;
    beginFieldEdit();
    screen::swapWindowColours(w);
    editCursorEvent(field, key);
    const bool isRefreshDue = endFieldEdit();
    screen::swapWindowColours(w);
    redrawEventsKeepingPositions();
    if (isRefreshDue) refreshActiveView();
}

void insertAtCursor() {
    // A copy: the list's block may move as it grows.
    if (const store::Event* e = cursorEvent())
        return insertEvent(cursorPosition(), store::Event{*e});
    if (!isNowAnEventTime()) return;
    const store::Tick now = time::nowTick();
    const std::uint16_t beat = time::meterAtTick(now).ticksPerBeat;
    const store::Event note{now, 0x90, 60, 64, static_cast<std::uint16_t>(beat - 1)};
    // Behind everything at Now: the end of the track whenever Now is past its last event.
    insertEvent(store::findAfterEqual(cursorList(), now), note);
}

void deleteAtCursor() {
    const store::Event* e = cursorEvent();
    if (e == nullptr) return;
    eventView.deletedEvent = *e;
    eventView.hasDeletedEvent = true;
    store::deleteEvent(cursorList(), cursorPosition());
    changed(true);
    redrawEventsKeepingPositions();
}

void putBackDeleted() {
    if (!eventView.hasDeletedEvent) {
        screen::beep();
        return;
    }
    if (!isNowAnEventTime()) return;
    store::Event copy = eventView.deletedEvent;
    copy.time = time::nowTick();
    insertEvent(store::findFirstAtOrAfter(cursorList(), copy.time), copy);
}

}  // namespace tram::views
