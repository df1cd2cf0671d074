#include "screen/events.h"

#include <algorithm>
#include <vector>

#include "platform/input_source.h"
#include "platform/state_reset.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"

namespace tram::screen {

EventState events;

void resetEvents() {
    events = {};
}
TRAM_REGISTER_RESET(100, resetEvents);

namespace {

// The mouse kinds in the order waitEvent tests them, with the test for each.
struct MouseKindTest {
    int kind;
    int (*fires)();
    bool isLevel;  // fires for as long as the state lasts: repeats are paced
};
int leftDown() {
    return mouseButtonDown(0);
}
int leftUp() {
    return mouseButtonDown(0) == 0 ? 1 : 0;
}
int rightDown() {
    return mouseButtonDown(1);
}
constexpr MouseKindTest kMouseKinds[] = {
    {kEventLeftPress, leftDown, true},
    {kEventLeftRelease, leftUp, true},
    {kEventRightPress, rightDown, true},
    {kEventMotion, mouseMoved, false},
};

int peekKey() {
    return events.keyPeek != nullptr ? events.keyPeek() : biosKeyWaiting();
}
int takeKey() {
    return events.keyReader != nullptr ? events.keyReader() : biosReadKey();
}

// A level kind that was returned in this same tick and still holds waits for the
// next tick, so a loop that asks "still down?" runs at the tick rate.
bool isPacedRepeat(int kind) {
    return events.lastLevelKind == kind && events.lastLevelTick == readTicks();
}

// The first mouse kind the mask asks for that fires now; 0 for none. A paced
// repeat counts as not yet, and `isPaced` tells that the next tick may bring it.
int firingMouseKind(bool& isPaced) {
    if (!isMousePresent()) return 0;
    for (const MouseKindTest& t : kMouseKinds) {
        if ((events.mask & t.kind) == 0) continue;
        if (t.isLevel && isPacedRepeat(t.kind)) {
            isPaced = true;
            continue;
        }
        if (t.fires() == 0) continue;
        events.lastLevelKind = t.isLevel ? t.kind : 0;
        events.lastLevelTick = readTicks();
        return t.kind;
    }
    return 0;
}

}  // namespace

void pumpInput() {
    // Reused: every mouse query pumps, and an idle loop should not allocate.
    static std::vector<platform::SourceItem> items;
    items.clear();
    platform::inputSource().collect(items);
    for (const auto& item : items) {
        switch (item.kind) {
            case platform::SourceItem::Kind::Key:
                // A key while a button is held: the release was lost, so it comes first and
                // a hold loop ends before the key is handled (unless the loop takes keys).
                if (mouse.keysWhileHeldDepth == 0) releaseHeldButtons();
                acceptKey(item.key.code, item.key.modifiers);
                break;
            case platform::SourceItem::Kind::Paste:
                releaseHeldButtons();
                acceptPaste(item.text);
                break;
            case platform::SourceItem::Kind::Mouse:
                acceptMouseReport(static_cast<int>(item.mouse.action), item.mouse.button,
                                  item.mouse.row, item.mouse.column, item.mouse.modifiers);
                break;
            case platform::SourceItem::Kind::Quit:
                acceptQuit();
                break;
        }
    }
}

namespace {
// Sleeps until input, a wake-up or what is due next: a paced repeat's tick, or the idle
// hook's next work (never 0, which would only look).
void waitForEvent(bool isPaced) {
    const int tick = platform::millisecondsToNextTick();
    int timeout = events.idleDelay != nullptr ? events.idleDelay() : tick;
    if (timeout == 0) timeout = 1;
    if (isPaced && (timeout < 0 || timeout > tick)) timeout = tick;
    // A held button whose reports stopped is released after a while: wake for it.
    const int stale = millisecondsUntilStaleRelease();
    if (stale >= 0 && (timeout < 0 || timeout > stale)) timeout = stale;
    platform::inputSource().wait(timeout);
    pumpInput();
}
}  // namespace

void waitOneTick() {
    platform::InputSource& source = platform::inputSource();
    source.wait(platform::millisecondsToNextTick());
    pumpInput();
}

bool isQuitRequested() {
    return keyboard.isQuitSeen;
}

int waitEvent() {
    for (;;) {
        if ((events.mask & kEventKey) != 0 && peekKey() != 0) {
            events.lastLevelKind = 0;
            return takeKey();
        }
        // Quit ends every wait, whatever the mask: the loops above pass it up.
        if (isQuitRequested()) return KeyCode::Quit;
        bool isPaced = false;
        const int kind = firingMouseKind(isPaced);
        if (kind != 0) {
            events.lastMouseKind = kind;
            return kMouseEventCode;
        }
        if (events.idle != nullptr) events.idle();
        waitForEvent(isPaced);
    }
}

int pollEvent() {
    if ((events.mask & kEventKey) != 0 && peekKey() != 0) return 1;
    if (isQuitRequested()) return 1;
    if (!isMousePresent()) return 0;
    pumpInput();
    releaseStaleButtons();
    // Without consuming: a press counts while held or unseen, motion while pending.
    const bool left = mouse.isDown[0] || mouse.unseenPresses[0] > 0;
    const bool right = mouse.isDown[1] || mouse.unseenPresses[1] > 0;
    const bool moved = mouse.motionX != 0 || mouse.motionY != 0;
    if ((events.mask & kEventLeftPress) != 0 && left) return 1;
    if ((events.mask & kEventLeftRelease) != 0 && !left) return 1;
    if ((events.mask & kEventRightPress) != 0 && right) return 1;
    if ((events.mask & kEventMotion) != 0 && moved) return 1;
    return 0;
}

int lastMouseEvent() {
    return events.lastMouseKind;
}
void setEventMask(int mask) {
    events.mask = static_cast<std::int16_t>(mask);
}
int eventMask() {
    return events.mask;
}

void pushEventMask() {
    if (events.maskDepth < kMaskStackDepth) events.maskStack[events.maskDepth] = events.mask;
    ++events.maskDepth;
}

void popEventMask() {
    if (events.maskDepth == 0) return;
    --events.maskDepth;
    if (events.maskDepth < kMaskStackDepth) events.mask = events.maskStack[events.maskDepth];
}

void setKeyReader(KeyReaderHook hook) {
    events.keyReader = hook;
}
void setKeyPeek(KeyPeekHook hook) {
    events.keyPeek = hook;
}
void setIdleHook(IdleHook hook) {
    events.idle = hook;
}
void setIdleDelayHook(IdleDelayHook hook) {
    events.idleDelay = hook;
}

std::uint32_t readTicks() {
    return platform::inputSource().ticks();
}

void waitTicks(std::uint32_t n) {
    const std::uint32_t start = readTicks();
    while (readTicks() - start < n) waitOneTick();
}

void waitWholeTicks(std::uint32_t n) {
    platform::InputSource& source = platform::inputSource();
    const std::int64_t until = source.micros() + std::int64_t{n} * platform::kTickMicros;
    for (;;) {
        const std::int64_t left = until - source.micros();
        if (left <= 0 || isQuitRequested()) return;
        source.wait(static_cast<int>((left + 999) / 1000));
        pumpInput();
    }
}

}  // namespace tram::screen
