// The line editor that every typed field is built on, and the number and time
// fields with their checks. A field is edited in place in a window row; it ends
// on one of its exit keys, a mouse event or an Alt-letter, or Escape (0). Time
// fields reach the song's time format through hooks, since screens know no songs.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "screen/window.h"

namespace tram::screen {

// What the line editor accepts as typed characters.
enum class CharClass : std::uint8_t {
    Printable,  // any character 32-126
    Number,     // digits, "-" and "+"
    Time,       // digits, space, ".", ":" and "|"
};

inline constexpr int kLineWorkArea = 95;                      // the longest text a field edits
inline constexpr std::uint32_t kLargestTypedTick = 0xFFFFFF;  // a time field's upper bound

// Where a field is edited, and how it may be left.
struct FieldSpot {
    Window* window = nullptr;
    int row = 0;
    int column = 0;
    bool noEscape = false;            // Escape beeps instead of leaving
    std::span<const int> exitKeys{};  // keys that end editing (with mouse events and Alt-letters)
};

// The song's time format as time fields see it.
struct TypedTime {
    std::uint32_t measure = 1;
    std::uint32_t beat = 1;
    std::uint32_t tick = 0;
};
struct TimeFieldHooks {
    std::string (*format)(std::uint32_t ticks) = nullptr;  // none: the tick count
    TypedTime (*parse)(std::string_view text) = nullptr;   // missing fields at defaults
    std::uint32_t (*toTicks)(TypedTime time) = nullptr;    // none: the tick field alone
    std::uint32_t (*now)() = nullptr;                      // F5, F9 and F10 put these in
    std::uint32_t (*from)() = nullptr;
    std::uint32_t (*thru)() = nullptr;
};

struct LineEditorState {
    TimeFieldHooks timeHooks{};
};
extern LineEditorState lineEditor;
void resetLineEditor();

// Letters a-z to A-Z; every other key unchanged.
int upperCase(int key);

void setTimeFieldHooks(const TimeFieldHooks& hooks);
std::string formatFieldTime(std::uint32_t ticks);

// The key that ended editing, or 0 for Escape (text unchanged then). The cursor
// position is in and out.
int editLine(const FieldSpot& spot, std::string& text, int minimumLength, int width,
             CharClass charClass, bool replaceFirst, int& cursor);
int editText(const FieldSpot& spot, std::string& text, int minimumLength, int width);
int editTextAt(const FieldSpot& spot, std::string& text, int minimumLength, int width, int& cursor);
int editNumberText(const FieldSpot& spot, std::string& text, int minimumLength, int width);

// The value a typed number stands for: leading and trailing spaces trimmed, a
// sign or digit first and digits after; converted wide, so no text wraps.
// Nothing when it is not a number or lies outside lowest … highest.
std::optional<long long> numberInRange(std::string_view text, long long lowest, long long highest);
int fieldWidthSigned(int lowest, int highest);
int fieldWidthUnsigned(unsigned highest);

int editNumber(const FieldSpot& spot, std::int16_t& value, int lowest, int highest);
int editUnsigned(const FieldSpot& spot, std::uint16_t& value, unsigned lowest, unsigned highest);
int editByte(const FieldSpot& spot, std::uint8_t& value, unsigned lowest, unsigned highest);
int editTime(const FieldSpot& spot, std::uint32_t& ticks);

}  // namespace tram::screen
