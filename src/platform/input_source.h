// Where keys, mouse reports and clock ticks come from: the real terminal or the
// headless script. The screen layer's keyboard, mouse and event services read
// only through the source in force, so every window runs the same code in tests.
// Ticks run at 18.2 per second.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace tram::platform {

using Ticks = std::uint32_t;

// One tick's length (3600 s / 65536 ticks), rounded up to whole microseconds.
inline constexpr std::int64_t kTickMicros = 54932;

// What a source delivers: decoded keys and mouse reports, pasted text and the quit request.
struct SourceItem {
    enum class Kind : std::uint8_t { Key, Mouse, Quit, Paste };
    Kind kind = Kind::Key;
    KeyPress key{};
    MouseReport mouse{};
    std::string text;  // Paste: the printable code page 437 characters of its first line
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Appends what has arrived, without blocking.
    virtual void collect(std::vector<SourceItem>& out) = 0;
    // Sleeps until something may have arrived or timeoutMs has passed (negative:
    // no limit). Wake descriptors are served meanwhile.
    virtual void wait(int timeoutMs) = 0;
    virtual Ticks ticks() = 0;
    // The same clock in microseconds, for waits that must last whole ticks from where they
    // start; a source that counts whole ticks gives kTickMicros for each.
    virtual std::int64_t micros() { return std::int64_t{ticks()} * kTickMicros; }
    // Whether mouse reports can come at all (the Linux console has none).
    virtual bool hasMouse() = 0;
};

// The source in force; the headless script until the program selects the terminal.
InputSource& inputSource();
void setInputSource(InputSource* source);  // null: back to the headless script

// The monotonic clock in ticks of 1/18.2 s, and in microseconds.
Ticks monotonicTicks();
std::int64_t monotonicMicros();
// Milliseconds until the next tick of the monotonic clock, 1-55.
int millisecondsToNextTick();

}  // namespace tram::platform
