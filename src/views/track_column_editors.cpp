/*
 * Applies one key to one setting of the current track. runColumnEditor picks an editor by column;
 * the editor works out a candidate value from typed text or a step, and the numeric ones leave
 * early when it equals the stored value. Input is finished before the interrupt mask is taken, so
 * the mask covers just the store itself, and then the work is marked changed. The number column
 * differs: it moves to another track and stores nothing. Names go through the store's own
 * functions because their text lives behind handles.
 */
#include "views/track_column_editors.h"

#include <cstdint>
#include <optional>
#include <string>

#include "mpu/mpu_mask.h"
#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/step_keys.h"
#include "store/track_table.h"
#include "views/track_view.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;
using store::Track;
using store::trackTable;

namespace {

// These indexes are both the case labels in runColumnEditor and subscripts of kTrackColumns, so
// their order must match that table.
constexpr int kNumColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kName2Column = 2;
constexpr int kStatColumn = 3;
constexpr int kLoopColumn = 4;
constexpr int kKeyColumn = 5;
constexpr int kVelColumn = 6;
constexpr int kOffsetColumn = 7;
constexpr int kPortColumn = 8;
constexpr int kChannelColumn = 9;
constexpr int kNameWidth = 15;
// Ports 9-16 come from the Port command or a file; their two digits start one
// column left of the one-digit field.
constexpr int kWidePortColumn = 64;

constexpr int kAcceptKeys[] = {keys::Return};

// The row comes from the view's cursor row while the values come from current(), so both must
// stand for the same track when an editor runs.
screen::FieldSpot spotAt(int column) {
    return {viewFramework.viewWindow, trackView.cursorRow, column, false, kAcceptKeys};
}

bool accepted(int key) {
    return isEditorAccepted(key);
}

// Looks the track up anew on each call and does not check the index.
Track& current() {
    return trackTable.tracks[static_cast<std::size_t>(store::currentTrack())];
}

// The interrupt service reads these settings while playing.
template <typename F>
void underMask(F&& change) {
    // The guard lasts until the function returns, so the whole change runs under the mask; callers
    // pass in nothing but the store, never a prompt.
    mpu::MpuMaskGuard guard;
    change(current());
}

void changed() {
    noteWorkChanged();
}

// Serves both the key and the velocity column: the member pointer selects the field, and large is
// the step of the bracket keys. The typed field's place is taken from trackView.cursorColumn, so
// that must be the column being edited.
void editNumberColumn(int key, std::int8_t Track::*field, int large) {
    const int value = current().*field;
    int next = value;
    if (key == keys::Return) {
        std::int16_t typed = static_cast<std::int16_t>(value);
        const TrackColumn& c = kTrackColumns[static_cast<std::size_t>(trackView.cursorColumn)];
        if (!accepted(screen::editNumber(spotAt(c.start), typed, -127, 127))) return;
        next = typed;
    } else if (const std::optional<int> delta = screen::stepKeyDelta(key, large)) {
        // A large step stops one short of either end; a single step reaches it.
        const int limit = (*delta == 1 || *delta == -1) ? 127 : 126;
        // With large 12, "]" is held to -126..126 while "+" may go on to 127. Both ranges fit the
        // int8_t field.
        next = screen::stepWithin(value, *delta, -limit, limit);
    } else {
        return;
    }
    // An unchanged value leaves without taking the mask or marking the work changed.
    if (next == value) return;
    underMask([&](Track& t) { t.*field = static_cast<std::int8_t>(next); });
    changed();
}

// Shows the track number counted from 1 and goes to the index one lower: typing 256 moves to index
// 255.
void editNumberTrack(int key) {
    if (key != keys::Return) return;
    std::int16_t typed = static_cast<std::int16_t>(store::currentTrack() + 1);
    if (!accepted(screen::editNumber(spotAt(kTrackColumns[kNumColumn].start), typed, 1, 256)))
        return;
    goToTrack(typed - 1);
}

// "  Bass " gives first 2 and last 5, hence 4 characters. Text of blanks alone must leave early,
// since substr throws when its start is npos.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void editName(int key, bool isSecond) {
    if (key != keys::Return) return;
    const store::Handle& slot = isSecond ? current().name2 : current().name;
    // Names from files may be longer than the field: one accepted unchanged
    // keeps its whole text.
    const std::string shown(store::nameText(slot).substr(0, kNameWidth));
    std::string text = shown;
    const TrackColumn& c = kTrackColumns[isSecond ? kName2Column : kNameColumn];
    if (!accepted(screen::editText(spotAt(c.start), text, 0, kNameWidth))) return;
    text = trimmed(text);
    // Both sides are trimmed, so adding blanks is no change. A 20-character name shown as 15 and
    // accepted as it stands also leaves here, before the store call would cut it to 15.
    if (text == trimmed(shown)) return;
    const int track = store::currentTrack();
    const bool ok = isSecond ? store::setTrackName2(track, text) : store::setTrackName(track, text);
    if (!ok) {
        reportError("Not enough memory");
        return;
    }
    changed();
}

// An archived track refuses the key with a beep. The flag means muted, so "+" clears it and "-"
// sets it.
void editStat(int key) {
    if (store::isArchived(current())) {
        screen::beep();
        return;
    }
    underMask([&](Track& t) {
        if (key == keys::Return) t.flags ^= store::kTrackMuted;
        if (key == '+') t.flags &= static_cast<std::uint8_t>(~store::kTrackMuted);
        if (key == '-') t.flags |= store::kTrackMuted;
    });
    changed();
}

// Here the flag means on, so "+" sets it, the opposite of editStat.
void editLoop(int key) {
    underMask([&](Track& t) {
        if (key == keys::Return) t.flags ^= store::kTrackLoop;
        if (key == '+') t.flags |= store::kTrackLoop;
        if (key == '-') t.flags &= static_cast<std::uint8_t>(~store::kTrackLoop);
    });
    changed();
}

// During playing or recording, Enter, "-" and "[" are refused, while "+" and "]" still work. The
// limits are symmetric, which leaves -32768 out.
void editOffset(int key) {
    const bool isRefusedWhilePlaying = key == keys::Return || key == '-' || key == '[';
    if (isRefusedWhilePlaying && isPlayingOrRecording()) {
        screen::beep();
        return;
    }
    const int value = current().offset;
    int next = value;
    if (key == keys::Return) {
        std::int16_t typed = current().offset;
        if (!accepted(screen::editNumber(spotAt(kTrackColumns[kOffsetColumn].start), typed, -32767,
                                         32767)))
            return;
        next = typed;
    }
    if (const std::optional<int> delta = screen::stepKeyDelta(key))
        next = screen::stepWithin(value, *delta, -32767, 32767);
    if (next == value) return;
    underMask([&](Track& t) { t.offset = static_cast<std::int16_t>(next); });
    changed();
}

// The field offers ports 1-8; a port 9-16 (from the Port command or a file) stays
// as it is unless another value is typed over its two digits.
std::optional<int> typedPort() {
    // Returns the port counted from 0, or nothing when the entry is not accepted. Stored port 11
    // shows "12": accepting that returns 11, typing 5 returns 4, and typing 10 brings the message
    // and a new round starting from "12".
    const int stored = current().port;
    const bool isWide = stored > 7;
    const screen::FieldSpot spot =
        spotAt(isWide ? kWidePortColumn : kTrackColumns[kPortColumn].start);
    const std::string shown = std::to_string(stored + 1);
    std::string text = shown;
    for (;;) {
        if (!accepted(screen::editNumberText(spot, text, 1, isWide ? 2 : 1))) return std::nullopt;
        // Must come before the range test, which would reject an unchanged "12".
        if (isWide && text == shown) return stored;
        if (auto n = screen::numberInRange(text, 1, 8)) return static_cast<int>(*n) - 1;
        reportError("Invalid number", "Acceptable range is 1 thru 8");
        text = shown;
    }
}

// Unlike the offset, the port refuses every key while playing or recording. A wide port accepted
// unchanged comes back equal to value and so is not written.
void editPort(int key) {
    if (isPlayingOrRecording()) {
        screen::beep();
        return;
    }
    const int value = current().port;
    int next = value;
    if (key == keys::Return) {
        const auto typed = typedPort();
        if (!typed) return;
        next = *typed;
    }
    if (const std::optional<int> delta = screen::stepKeyDelta(key, 0))
        next = screen::stepWithin(value, *delta, 0, 7);
    if (next == value) return;
    underMask([&](Track& t) { t.port = static_cast<std::uint8_t>(next); });
    changed();
}

// Stored channels run from -1 to 15 and typed ones from 0 to 16: typing 10 stores 9, and typing 0
// stores -1.
void editChannel(int key) {
    const int value = current().channel;
    int next = value;
    if (key == keys::Return) {
        std::int16_t typed = static_cast<std::int16_t>(value + 1);
        if (!accepted(
                screen::editNumber(spotAt(kTrackColumns[kChannelColumn].start), typed, 0, 16)))
            return;
        next = typed - 1;
    }
    if (const std::optional<int> delta = screen::stepKeyDelta(key, 0))
        next = screen::stepWithin(value, *delta, -1, 15);  // -1: the events' own channels
    if (next == value) return;
    underMask([&](Track& t) { t.channel = static_cast<std::int8_t>(next); });
    changed();
}

}  // namespace

// The last argument of the two numeric columns is the bracket step: 12 half-steps, an octave, for
// the key and 10 for velocity. A column outside 0-9 does nothing.
void runColumnEditor(int column, int key) {
    switch (column) {
        case kNumColumn:
            return editNumberTrack(key);
        case kNameColumn:
            return editName(key, false);
        case kName2Column:
            return editName(key, true);
        case kStatColumn:
            return editStat(key);
        case kLoopColumn:
            return editLoop(key);
        case kKeyColumn:
            return editNumberColumn(key, &Track::keyPlus, 12);
        case kVelColumn:
            return editNumberColumn(key, &Track::velPlus, 10);
        case kOffsetColumn:
            return editOffset(key);
        case kPortColumn:
            return editPort(key);
        case kChannelColumn:
            return editChannel(key);
        default:
            return;
    }
}

}  // namespace tram::views
