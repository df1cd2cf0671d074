// What the MIDI engine and the librarian's sender need from the screen, which they do not
// know: the message line, the beep, a look at the keyboard and the timer waits. The
// application installs them at start-up; until then (and in tests that install none) they
// do nothing, no key is ever waiting and waits return at once. They are plain function
// pointers and include nothing, so they sit below every module that calls them.
#pragma once
#include <cstdint>
#include <string_view>

namespace tram::platform {

// Parts of the status window the engine asks to have redrawn.
inline constexpr int kStatusTransportPart = 0x01;
inline constexpr int kStatusTempoMeterPart = 0x02;

struct ForegroundHooks {
    void (*showMessage)(std::string_view text) = nullptr;  // a leading '\a' makes it blink
    void (*clearMessage)() = nullptr;
    void (*beep)() = nullptr;
    int (*takeKey)() = nullptr;  // the key waiting (consumed), or 0 when none
    void (*waitTimerTicks)(std::uint32_t ticks) = nullptr;  // about 55 ms each
    // Whole ticks from the call, where waitTimerTicks ends at the n-th change of the count.
    void (*waitWholeTimerTicks)(std::uint32_t ticks) = nullptr;
    void (*waitBriefly)() = nullptr;  // at most one timer tick, waking for input or the MPU
    void (*refreshStatus)(int parts) = nullptr;  // kStatus*Part bits
    // After a take: 1 keep it, 0 throw it away, -1 no answer yet (asked again).
    int (*askKeepTake)() = nullptr;
};

void setForegroundHooks(const ForegroundHooks& hooks);
const ForegroundHooks& foregroundHooks();

// Each does nothing while its hook is missing.
void showMessage(std::string_view text);
void clearMessage();
void beep();
int takeKey();
void waitTimerTicks(std::uint32_t ticks);
void waitWholeTimerTicks(std::uint32_t ticks);
void waitBriefly();
void refreshStatus(int parts);
// 1 (keep) while the hook is missing: a take is never lost for want of a question.
int askKeepTake();

}  // namespace tram::platform
