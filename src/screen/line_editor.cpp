/*
 * Edits text fields in one window row, and builds the number and time fields on the same loop.
 * editLine works on a copy of the caller's text: keys from waitEvent change it through
 * applyEditKey or applyPaste, and the copy goes back when an exit key, an Alt-letter or a mouse
 * event is accepted. editRanged and editTime wrap that loop, turn the text into a value and ask
 * again while it does not fit. A result of 0 means the edit was abandoned and the caller's value
 * stands. Time fields also depend on the hooks held in lineEditor.
 */
#include "screen/line_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/button.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"

namespace tram::screen {

namespace keys = platform::key_codes;

LineEditorState lineEditor;

void resetLineEditor() {
    lineEditor = {};
}
TRAM_REGISTER_RESET(100, resetLineEditor);

namespace {

constexpr int kMaxTimeExitKeys = 16;

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Codes outside 32-126 fail in every class, so function keys and control codes never become text.
// A sign passes anywhere in a number field; numberInRange is what refuses "1-2".
bool isOfClass(int key, CharClass charClass) {
    if (key < 32 || key > 126) return false;
    const bool isDigit = key >= '0' && key <= '9';
    switch (charClass) {
        case CharClass::Number:
            return isDigit || key == '-' || key == '+';
        case CharClass::Time:
            return isDigit || key == ' ' || key == '.' || key == ':' || key == '|';
        default:
            return true;
    }
}

bool isExitKey(const FieldSpot& spot, int key) {
    return std::find(spot.exitKeys.begin(), spot.exitKeys.end(), key) != spot.exitKeys.end();
}

std::string plainTicks(std::uint32_t ticks) {
    return std::to_string(ticks);
}

TypedTime plainParse(std::string_view text) {
    TypedTime t;
    if (auto n = numberInRange(text, 0, 0xFFFFFFFFLL)) t.tick = static_cast<std::uint32_t>(*n);
    return t;
}

void drawField(const FieldSpot& spot, const std::string& work, int width) {
    printAt(spot.window, spot.row, spot.column, "%-*.*s", width, width, work.c_str());
}

// Goes back to the start of a word: in "ab cd" from 5 to 3, and from 3 to 0.
int wordLeft(const std::string& s, int pos) {
    const int len = static_cast<int>(s.size());
    int i = pos;
    // Without this step a cursor on a word's first letter would stay there, since both loops would
    // stop at once.
    if (i > 0 && i < len && isWordCharacter(s[static_cast<std::size_t>(i)])) --i;
    while (i > 0 && (i >= len || !isWordCharacter(s[static_cast<std::size_t>(i)]))) --i;
    while (i > 0 && isWordCharacter(s[static_cast<std::size_t>(i - 1)])) --i;
    return i;
}

// Stops just after the end of a word, not at the start of the next: in "ab cd" from 0 to 2, then
// to 5.
int wordRight(const std::string& s, int pos) {
    const int len = static_cast<int>(s.size());
    int i = pos;
    while (i < len && !isWordCharacter(s[static_cast<std::size_t>(i)])) ++i;
    while (i < len && isWordCharacter(s[static_cast<std::size_t>(i)])) ++i;
    return i;
}

// Ctrl-T: the word that starts at the cursor, and the character after it.
void deleteWord(std::string& s, int pos) {
    const int len = static_cast<int>(s.size());
    if (pos >= len) return;
    int end = pos;
    while (end < len && isWordCharacter(s[static_cast<std::size_t>(end)])) ++end;
    if (end == pos) ++end;
    // With the cursor at 0, "ab cd" becomes "cd". A word that ends the text has no character after
    // it to take.
    if (end < len) ++end;
    s.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(end - pos));
}

// One editing key; false when the key is not one the editor knows (beep).
bool applyEditKey(std::string& work, int& pos, int key, int width, CharClass charClass,
                  bool replaces) {
    // On entry and on return 0 <= pos <= size of work <= width holds, and the indexing below
    // relies on it. pos may equal width, one past the last column.
    const int len = static_cast<int>(work.size());
    switch (key) {
        case keys::CtrlA:
        case keys::CtrlLeft:
            pos = wordLeft(work, pos);
            return true;
        case keys::CtrlF:
        case keys::CtrlRight:
            pos = std::min(wordRight(work, pos), width);
            return true;
        case keys::Backspace:
            if (pos > 0) work.erase(static_cast<std::size_t>(--pos), 1);
            return true;
        case keys::CtrlT:
            deleteWord(work, pos);
            return true;
        case keys::CtrlU:
            work.clear();
            pos = 0;
            return true;
        case keys::Home:
            pos = 0;
            return true;
        case keys::End:
            pos = std::min(len, width);
            return true;
        case keys::Left:
            if (pos > 0) --pos;
            return true;
        case keys::Right:
            if (pos < len && pos < width) ++pos;
            return true;
        case keys::Del:
            if (pos < len) work.erase(static_cast<std::size_t>(pos), 1);
            return true;
        default:
            break;
    }
    if (!isOfClass(key, charClass) || pos >= width) return false;
    const char c = static_cast<char>(key);
    if (replaces) {
        work.assign(1, c);
        pos = 1;
    } else if (len < width) {
        work.insert(static_cast<std::size_t>(pos++), 1, c);
    } else {
        // The field is full and pos is below width, so pos lies inside the text: with width 3, "x"
        // typed at 1 turns "abc" into "axc".
        work[static_cast<std::size_t>(pos++)] = c;
    }
    return true;
}

// A paste types its characters while the field has room (never over what is there); one the
// field does not take ends it with a beep.
void applyPaste(std::string& work, int& pos, int width, CharClass charClass, bool replaces) {
    // Taking the text here, even if none of it fits, keeps the queue of pastes in step with the
    // Paste keys.
    for (const char c : takePastedText()) {
        // A full field still takes the first character when that one replaces the whole text.
        // Running out of room ends the paste without a beep.
        if (!replaces && static_cast<int>(work.size()) >= width) return;
        if (!applyEditKey(work, pos, static_cast<unsigned char>(c), width, charClass, replaces)) {
            beep();
            return;
        }
        replaces = false;
    }
}

int digitsOf(long long n) {
    int d = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++d;
    return d;
}

// The number fields: edit, check the range, report and go again until it fits.
template <typename T>
int editRanged(const FieldSpot& spot, T& value, long long lowest, long long highest, int width,
               int minimumLength, const char* shownFormat, const char* rangeFormat) {
    char range[64];
    std::snprintf(range, sizeof range, rangeFormat, lowest, highest);
    char shown[32];
    std::snprintf(shown, sizeof shown, shownFormat, static_cast<long long>(value));
    std::string text = shown;
    for (;;) {
        const int key = editNumberText(spot, text, minimumLength, width);
        if (key == 0) return 0;
        if (auto n = numberInRange(text, lowest, highest)) {
            // The cast keeps the number intact only if lowest and highest lie within T.
            value = static_cast<T>(*n);
            return key;
        }
        reportError("Invalid number", range);
        printAt(spot.window, spot.row, spot.column, "%*s", width, "");
        refreshWindow(spot.window);
        std::snprintf(shown, sizeof shown, shownFormat, static_cast<long long>(value));
        text = shown;
    }
}

}  // namespace

int upperCase(int key) {
    return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}

void setTimeFieldHooks(const TimeFieldHooks& hooks) {
    lineEditor.timeHooks = hooks;
}

std::string formatFieldTime(std::uint32_t ticks) {
    return lineEditor.timeHooks.format ? lineEditor.timeHooks.format(ticks) : plainTicks(ticks);
}

int editLine(const FieldSpot& spot, std::string& text, int minimumLength, int width,
             CharClass charClass, bool replaceFirst, int& cursor) {
    Window* w = spot.window;
    width = std::clamp(width, 1, kLineWorkArea);
    const std::uint8_t savedFlags = w->flags;
    // The cursor must show during editing even in a window that normally has none; the saved flags
    // go back on every way out.
    w->flags = static_cast<std::uint8_t>(w->flags & ~kWindowNoCursor);
    // At most the work area, and never more than the field shows.
    std::string work = text.substr(0, static_cast<std::size_t>(width));
    int pos = std::clamp(cursor, 0, std::min(static_cast<int>(work.size()), width));
    // The field and its cursor in one frame: shown first, the cursor would flash elsewhere.
    beginFrame();
    drawField(spot, work, width);
    setCursor(w, spot.row, spot.column + pos);
    showCursor();
    refreshWindow(w);
    endFrame();
    bool isFirst = true;
    int result = 0;
    // Counts this field as waiting until the function returns, so biosKeyWaiting leaves queued
    // pastes for the loop below.
    const TextFieldInput takesPastes;
    for (;;) {
        const int key = waitEvent();
        // Quit leaves even when noEscape is set. The keyboard goes on returning it, so a loop that
        // refused it would never end.
        if (key == keys::Quit) break;
        // Exit keys are tested before Escape and the editing keys, so a caller that lists Home as
        // an exit key takes away its editing meaning.
        if (key == -1 || isAltLetter(key) || isExitKey(spot, key)) {
            if (static_cast<int>(work.size()) < minimumLength) {
                beep();
                if (key == -1) waitForMouseRelease();
                continue;
            }
            text = work;
            result = key;
            break;
        }
        if (key == keys::Escape) {
            if (!spot.noEscape) break;
            beep();
            continue;
        }
        if (key == keys::Paste)
            applyPaste(work, pos, width, charClass, isFirst && replaceFirst);
        else if (!applyEditKey(work, pos, key, width, charClass, isFirst && replaceFirst))
            beep();
        // After any key that gets here, even a refused one, typing no longer replaces the old
        // text. A refused exit or Escape skips this line and leaves the replacement pending.
        isFirst = false;
        drawField(spot, work, width);
        setCursor(w, spot.row, spot.column + pos);
        refreshWindow(w);
    }
    if (result != 0) cursor = pos;
    hideCursor();
    w->flags = savedFlags;
    return result;
}

int editText(const FieldSpot& spot, std::string& text, int minimumLength, int width) {
    int cursor = 0;
    return editLine(spot, text, minimumLength, width, CharClass::Printable, false, cursor);
}

int editTextAt(const FieldSpot& spot, std::string& text, int minimumLength, int width,
               int& cursor) {
    return editLine(spot, text, minimumLength, width, CharClass::Printable, false, cursor);
}

int editNumberText(const FieldSpot& spot, std::string& text, int minimumLength, int width) {
    int cursor = 0;
    return editLine(spot, text, minimumLength, width, CharClass::Number, true, cursor);
}

std::optional<long long> numberInRange(std::string_view text, long long lowest, long long highest) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Blank text is no number rather than 0, so editRanged reports an emptied field instead of
    // storing 0.
    if (text.empty()) return std::nullopt;
    const char first = text.front();
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+'))
        return std::nullopt;
    const bool isNegative = first == '-';
    const std::size_t start = (first == '-' || first == '+') ? 1 : 0;
    long long n = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        // Saturate far beyond any 32-bit range, so no text can wrap back into one.
        if (n < 1'000'000'000'000LL) n = n * 10 + (text[i] - '0');
    }
    if (isNegative) n = -n;
    if (n < lowest || n > highest) return std::nullopt;
    return n;
}

// Leaves a column for the minus sign only when lowest is negative: -100 to 50 gives 3 + 1 = 4.
int fieldWidthSigned(int lowest, int highest) {
    const long long biggest = std::max(std::llabs(lowest), std::llabs(highest));
    return digitsOf(biggest) + (lowest < 0 ? 1 : 0);
}

int fieldWidthUnsigned(unsigned highest) {
    return digitsOf(highest);
}

int editNumber(const FieldSpot& spot, std::int16_t& value, int lowest, int highest) {
    return editRanged(spot, value, lowest, highest, fieldWidthSigned(lowest, highest), 0, "%lld",
                      "Acceptable range is %lld thru %lld");
}

// The minimum length of 1 makes an empty field beep inside editLine. editNumber passes 0, so there
// the empty text gets out and is reported as an invalid number.
int editUnsigned(const FieldSpot& spot, std::uint16_t& value, unsigned lowest, unsigned highest) {
    return editRanged(spot, value, lowest, highest, fieldWidthUnsigned(highest), 1, "%lld",
                      "Acceptable range is %lld thru %lld");
}

// Edits a 16-bit copy, so highest must not exceed 255: an accepted 300 would be stored as 44.
int editByte(const FieldSpot& spot, std::uint8_t& value, unsigned lowest, unsigned highest) {
    std::uint16_t copy = value;
    const int key = editUnsigned(spot, copy, lowest, highest);
    if (key != 0) value = static_cast<std::uint8_t>(copy);
    return key;
}

int editTime(const FieldSpot& spot, std::uint32_t& ticks) {
    ScopedHelpTopic topic(kTopicTimeStrings);
    const TimeFieldHooks& hooks = lineEditor.timeHooks;
    std::vector<int> exits(
        spot.exitKeys.begin(),
        spot.exitKeys.begin() +
            std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(spot.exitKeys.size()),
                                     kMaxTimeExitKeys));
    // The three marker keys must be exit keys for editLine to hand them over. The loop below uses
    // them up, so the caller never gets them as a result.
    exits.insert(exits.end(), {keys::F5, keys::F9, keys::F10});
    FieldSpot field = spot;
    // The span only points into exits, so it is taken after the last insert, which may move the
    // elements.
    field.exitKeys = exits;
    std::string text = formatFieldTime(ticks);
    int key = 0;
    for (;;) {
        int cursor = 0;
        key = editLine(field, text, 0, 12, CharClass::Time, true, cursor);
        if (key == 0) break;
        std::uint32_t (*marker)() = key == keys::F5    ? hooks.now
                                    : key == keys::F9  ? hooks.from
                                    : key == keys::F10 ? hooks.thru
                                                       : nullptr;
        // A marker key only fills the text and editing goes on; ticks stays as it was until
        // another key accepts the field.
        if (key == keys::F5 || key == keys::F9 || key == keys::F10) {
            if (marker)
                text = formatFieldTime(marker());
            else
                beep();
            continue;
        }
        TypedTime typed = hooks.parse ? hooks.parse(text) : plainParse(text);
        if (typed.measure == 0) typed.measure = 1;
        const std::uint64_t result = hooks.toTicks ? hooks.toTicks(typed) : typed.tick;
        // 0xFFFFFF itself is still accepted. A larger time goes back to the editor with the typed
        // text kept.
        if (result > kLargestTypedTick) {
            beep();
            continue;
        }
        ticks = static_cast<std::uint32_t>(result);
        break;
    }
    // Runs after an abandoned edit too, where it puts the old time back over what was typed. After
    // an accepted one it shows the stored value: without hooks, "0042" becomes "42".
    printAt(spot.window, spot.row, spot.column, "%-12.12s", formatFieldTime(ticks).c_str());
    refreshWindow(spot.window);
    return key;
}

}  // namespace tram::screen
