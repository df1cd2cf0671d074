// The one waiting operation of the program: waitEvent returns a key code or -1 for
// a mouse event of a kind the event mask asks for, running the idle hook while
// nothing is there. It sleeps in the input wait (never spins); repeated returns
// for a button that stays held, or stays up, come at most one per tick. Also the
// tick clock and the waits on it.
#pragma once
#include <array>
#include <cstdint>

namespace tram::screen {

// Event kinds and mask bits.
inline constexpr int kEventKey = 0x01;
inline constexpr int kEventLeftPress = 0x02;
inline constexpr int kEventLeftRelease = 0x04;
inline constexpr int kEventRightPress = 0x08;
inline constexpr int kEventMotion = 0x20;

inline constexpr int kMouseEventCode = -1;  // what waitEvent returns for a mouse kind
inline constexpr int kMaskStackDepth = 8;

using KeyReaderHook = int (*)();
using KeyPeekHook = int (*)();
using IdleHook = void (*)();
using IdleDelayHook = int (*)();

struct EventState {
    int mask = kEventKey;
    std::array<int, kMaskStackDepth> maskStack{};
    int maskDepth = 0;                  // pushes, counted beyond the 8 that are saved
    int lastMouseKind = 0;              // 2, 4, 8 or 20h
    KeyReaderHook keyReader = nullptr;  // null: the keyboard's own
    KeyPeekHook keyPeek = nullptr;
    IdleHook idle = nullptr;
    IdleDelayHook idleDelay = nullptr;
    std::uint32_t lastLevelTick = 0;  // when the last held-level mouse kind was returned
    int lastLevelKind = 0;            // 0: the last return was not a repeatable level
};

extern EventState events;
void resetEvents();

int waitEvent();
int pollEvent();
int lastMouseEvent();
void setEventMask(int mask);
int eventMask();
void pushEventMask();
void popEventMask();
void setKeyReader(KeyReaderHook hook);  // null puts the keyboard's own back
void setKeyPeek(KeyPeekHook hook);
void setIdleHook(IdleHook hook);
// How long waitEvent may sleep, in milliseconds, before the idle hook has work again (-1:
// only input or a wake-up brings any). Without it the idle hook runs every tick.
void setIdleDelayHook(IdleDelayHook hook);

// Takes in whatever the input source has (keys to the keyboard queue, mouse
// reports to the mouse state) without waiting.
void pumpInput();
// Sleeps in the input wait for at most one tick (less when a tick is nearer),
// then takes in what came.
void waitOneTick();
// A quit signal arrived (the keyboard then returns the Quit code for ever).
bool isQuitRequested();

// 18.2 per second, from the monotonic clock (or the headless script's clock).
std::uint32_t readTicks();
// Returns once the tick count has moved on by n; sleeps in the input wait,
// taking input in as it comes. n = 0 returns at once.
void waitTicks(std::uint32_t n);
// Returns once n whole ticks of time have passed since the call, however near the next change
// of the count was; sleeps in the input wait, taking input in. A quit signal ends it early.
void waitWholeTicks(std::uint32_t n);

}  // namespace tram::screen
