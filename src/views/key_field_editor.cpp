/*
 * Edits one pitch in place, with the first input deciding how: a key press or mouse button leads
 * to the line editor and a parsed name, a played Note to a loop that takes further Notes until an
 * exit key. Both ways work on a copy of the value and report the ending key, with 0 for a
 * cancelled edit. The caller's value changes only when that key is not 0.
 */
#include "views/key_field_editor.h"

#include <algorithm>
#include <optional>
#include <string>

#include "midi/key_capture.h"
#include "mpu/mpu_commands.h"
#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/screen_output.h"
#include "time/pitch_names.h"
#include "views/view_framework.h"

namespace tram::views {

namespace keys = platform::key_codes;

namespace {

constexpr int kWidth = 3;

std::string nameOf(std::int16_t key) {
    return time::pitchName(static_cast<std::uint8_t>(key & 0xFF));
}

void showName(const screen::FieldSpot& spot, const std::string& name) {
    // The format pads and cuts to exactly 3 characters, so a shorter name wipes what a longer one
    // left behind. The cursor then returns to the start of the field.
    screen::printAt(spot.window, spot.row, spot.column, "%-3.3s", name.c_str());
    screen::setCursor(spot.window, spot.row, spot.column);
    screen::refreshWindow(spot.window);
}

bool isExitKey(const screen::FieldSpot& spot, int key) {
    return std::find(spot.exitKeys.begin(), spot.exitKeys.end(), key) != spot.exitKeys.end();
}

enum class First { Typing, Playing, Quit };

// Waits until a key is pressed (left in the queue for the line editor), a mouse
// button goes down, or a Note was played.
First waitForFirst(std::optional<int>& played) {
    for (;;) {
        if (screen::isQuitRequested()) return First::Quit;
        const bool isKey = isKeyWaiting();
        if (isKey || screen::mouseButtonDown(0) != 0) return First::Typing;
        // Tested after the keyboard and mouse, so typing wins when both are waiting. The test is
        // on the optional, not the number, so a played key 0 counts too.
        if ((played = midi::takeCapturedNote())) return First::Playing;
        waitOneIdleTick();
    }
}

// Played keys until an exit key; 0 on Quit.
int followPlayedKeys(const screen::FieldSpot& spot, std::int16_t& value) {
    for (;;) {
        // Taken before the keyboard is looked at, so a Note already captured can still become the
        // value when an exit key is waiting.
        if (const auto played = midi::takeCapturedNote()) {
            value = static_cast<std::int16_t>(*played);
            showName(spot, nameOf(value));
        }
        if (screen::isQuitRequested()) return 0;
        const bool isKey = isKeyWaiting();
        if (!isKey) {
            waitOneIdleTick();
            continue;
        }
        const int key = screen::waitEvent();
        if (key == keys::Quit) return 0;
        if (key > 0 && isExitKey(spot, key)) return key;
    }
}

// The typed name; -1 when it names no pitch (the field then waits again).
int typedKey(const screen::FieldSpot& spot, std::int16_t current, bool allowAnyOctave, int& ended) {
    std::string text = nameOf(current);
    int cursor = 0;
    ended = screen::editLine(spot, text, 0, kWidth, screen::CharClass::Printable, true, cursor);
    // A cancelled edit and a bad name both give -1; the caller tells them apart by ended, which is
    // 0 only for the cancelled one.
    if (ended == 0) return -1;
    const int parsed = time::parsePitch(text, allowAnyOctave);
    if (parsed < 0) screen::beep();
    return parsed;
}

int runField(const screen::FieldSpot& spot, std::int16_t& value, bool allowAnyOctave,
             bool canPlay) {
    for (;;) {
        std::optional<int> played;
        const First first = canPlay ? waitForFirst(played) : First::Typing;
        if (first == First::Quit) return 0;
        if (first == First::Playing) {
            value = static_cast<std::int16_t>(*played);
            showName(spot, nameOf(value));
            return followPlayedKeys(spot, value);
        }
        int ended = 0;
        const int parsed = typedKey(spot, value, allowAnyOctave, ended);
        if (ended == 0) return 0;
        if (parsed >= 0) {
            value = static_cast<std::int16_t>(parsed);
            return ended;
        }
        // Puts the last good name back over the rejected text. The next round waits for a first
        // input again, so a Note may now be played instead.
        showName(spot, nameOf(value));
    }
}

}  // namespace

int editKeyField(const screen::FieldSpot& spot, std::int16_t& key, bool allowAnyOctave) {
    screen::Window* w = spot.window;
    if (w == nullptr) return 0;
    // Without an interface nothing can be played: the field takes typed names only.
    const bool canPlay = mpu::mpuPresent();
    if (canPlay && !midi::startKeyCapture()) {
        reportError("Not enough memory", "");
        return 0;
    }
    const std::uint8_t savedFlags = w->flags;
    w->flags = static_cast<std::uint8_t>(w->flags & ~screen::kWindowNoCursor);
    showName(spot, nameOf(key));
    screen::showCursor();
    // With key 60, playing 64 and then quitting leaves 64 in this copy alone: key stays 60 and the
    // last showName puts its name back in the field.
    std::int16_t value = key;
    const int result = runField(spot, value, allowAnyOctave, canPlay);
    midi::stopKeyCapture();
    screen::hideCursor();
    w->flags = savedFlags;
    if (result != 0) key = value;
    showName(spot, nameOf(key));
    return result;
}

}  // namespace tram::views
