/*
 * Keeps one shared mouse state that the program polls. acceptMouseReport writes buttons, position
 * and motion into it, and the queries take in pending input before they read it, except when the
 * caller asks for the stored position. mouseButtonDown uses up one unseen press per call and
 * stores the position that later calls with fresh = 0 read. initMouse must find a mouse first:
 * until then reports only pass on their modifiers and the queries answer "nothing".
 */
#include "screen/mouse.h"

#include <algorithm>
#include <optional>

#include "platform/input_source.h"
#include "platform/key_decoder.h"
#include "platform/screen_cell.h"
#include "platform/state_reset.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/window.h"

namespace tram::screen {

MouseState mouse;

namespace {
// What saveMouseState kept for restoreMouseState (around a shell).
std::optional<MouseState> savedMouse;

// The limits are inclusive and name the first pixel of the last cell, so 80 columns give a maxX of
// 79 * 8 = 632.
constexpr MouseLimits kWholeScreen{0, (platform::kScreenColumns - 1) * kPixelsPerCell, 0,
                                   (platform::kScreenRows - 1) * kPixelsPerCell};

// Guards the per-button arrays: reports may carry a negative button, which stands for no button at
// all.
bool isValidButton(int button) {
    return button >= 0 && button < kMouseButtons;
}

void clampPosition() {
    mouse.x = std::clamp(mouse.x, mouse.limits.minX, mouse.limits.maxX);
    mouse.y = std::clamp(mouse.y, mouse.limits.minY, mouse.limits.maxY);
}

// Unseen presses older than the latch time no longer count as held.
void expireLatches() {
    const std::uint32_t now = readTicks();
    for (int b = 0; b < kMouseButtons; ++b) {
        // The count goes as a whole, because unseenSince knows only the oldest press. With a latch
        // of 9 ticks a press still counts at age 9 and is dropped at age 10.
        if (mouse.unseenPresses[b] > 0 && now - mouse.unseenSince[b] > kLatchTicks)
            mouse.unseenPresses[b] = 0;
    }
}

// `last` is an index inside the window, so both ends belong to it. With origin 10 and last 19,
// pixel 120 is cell 15 and gives 5, while pixel 240 is cell 30 and gives -1.
int cellIn(int pixels, int origin, int last) {
    const int cell = pixels / kPixelsPerCell;
    if (cell < origin || cell > origin + last) return -1;
    return cell - origin;
}

}  // namespace

void resetMouse() {
    mouse = {};
    savedMouse.reset();
}
TRAM_REGISTER_RESET(100, resetMouse);

void initMouse() {
    mouse.isPresent = mouse.isAllowed && platform::inputSource().hasMouse();
    mouse.buttonCount = mouse.isPresent ? 2 : 0;
    mouse.limits = kWholeScreen;
}

// Switching off works at once. Switching on only records the permission: isPresent returns with
// the next initMouse.
void setMouseAllowed(bool isAllowed) {
    mouse.isAllowed = isAllowed;
    if (!isAllowed) mouse.isPresent = false;
}

void setDoubleClickInterval(int ticks) {
    // doubleClick casts this to an unsigned tick count, where a negative value would become a huge
    // wait.
    mouse.doubleClickTicks = std::max(ticks, 0);
}
bool isMousePresent() {
    return mouse.isPresent;
}

void showMouse() {
    ++mouse.hideCount;
}
void hideMouse() {
    --mouse.hideCount;
}

void releaseHeldButtons() {
    mouse.isDown.fill(false);
}

void releaseStaleButtons() {
    if (readTicks() - mouse.lastReportTick > kHeldWithoutReportTicks) releaseHeldButtons();
}

int millisecondsUntilStaleRelease() {
    if (std::find(mouse.isDown.begin(), mouse.isDown.end(), true) == mouse.isDown.end()) return -1;
    const std::uint32_t quiet = readTicks() - mouse.lastReportTick;
    // releaseStaleButtons acts only when more than 91 ticks have passed, so a fresh report leaves
    // 92 ticks to wait, not 91.
    const std::uint32_t left =
        quiet > kHeldWithoutReportTicks ? 0 : kHeldWithoutReportTicks + 1 - quiet;
    // One tick is 10000/182, about 55 ms: 92 ticks give 5054 + 1 = 5055 ms. The extra one makes up
    // for the division rounding down and keeps the result above zero when the button is already
    // stale.
    return static_cast<int>(left * 10'000 / 182) + 1;
}

void acceptMouseReport(int action, int button, int row, int column, std::uint8_t modifiers) {
    // Many terminals keep Shift+click for their own selection: Alt+click stands for it.
    if ((modifiers & platform::kModAlt) != 0) modifiers |= platform::kModShift;
    // Comes before the presence check, so the modifiers are followed even while the mouse is
    // switched off.
    noteModifiers(modifiers);
    if (!mouse.isPresent) return;
    mouse.lastReportTick = readTicks();
    // Motion is measured against the previous raw cell, so this must run before rawRow and
    // rawColumn are replaced. Going from column 10 to 12 adds 16 pixels, even where the limits
    // hold x still.
    mouse.motionX += (column - mouse.rawColumn) * kPixelsPerCell;
    mouse.motionY += (row - mouse.rawRow) * kPixelsPerCell;
    mouse.rawRow = row;
    mouse.rawColumn = column;
    mouse.x = column * kPixelsPerCell;
    mouse.y = row * kPixelsPerCell;
    clampPosition();
    const auto kind = static_cast<platform::MouseAction>(action);
    if (kind == platform::MouseAction::Press && isValidButton(button)) {
        mouse.isDown[button] = true;
        ++mouse.pressCount[button];
        // Only the first unseen press sets the time; later ones must not make the oldest look
        // younger.
        if (mouse.unseenPresses[button]++ == 0) mouse.unseenSince[button] = readTicks();
        return;
    }
    const bool isRelease = kind == platform::MouseAction::Release;
    // A motion with no button held says every button is up: the release may have
    // happened outside the window or been lost.
    if (isRelease && isValidButton(button)) {
        // unseenPresses is left alone, so a press and release taken in together still give one
        // positive answer in mouseButtonDown.
        mouse.isDown[button] = false;
    } else if (button < 0) {
        mouse.isDown.fill(false);
    }
}

// Each unseen press answers one call: after two quick clicks, already released, three calls give
// 1, 1, 0. Input is pumped before the latches expire, so the decision rests on the newest reports.
int mouseButtonDown(int button) {
    if (!mouse.isPresent || !isValidButton(button)) return 0;
    pumpInput();
    expireLatches();
    releaseStaleButtons();
    bool isDown = mouse.isDown[button];
    if (mouse.unseenPresses[button] > 0) {
        isDown = true;
        // The next waiting press starts a new latch time, since the old one belonged to the press
        // just used up.
        if (--mouse.unseenPresses[button] > 0) mouse.unseenSince[button] = readTicks();
    }
    if (!isDown) return 0;
    mouse.lastX = mouse.x;
    mouse.lastY = mouse.y;
    return 1;
}

int mouseColumnIn(const Window* window, int fresh) {
    if (!mouse.isPresent || window == nullptr) return -1;
    if (fresh != 0) pumpInput();
    const int x = fresh != 0 ? mouse.x : mouse.lastX;
    return cellIn(x, window->originColumn, window->lastColumn);
}

int mouseRowIn(const Window* window, int fresh) {
    if (!mouse.isPresent || window == nullptr) return -1;
    if (fresh != 0) pumpInput();
    const int y = fresh != 0 ? mouse.y : mouse.lastY;
    return cellIn(y, window->originRow, window->lastRow);
}

int mouseInWindow(const Window* window, int fresh) {
    return (mouseColumnIn(window, fresh) >= 0 && mouseRowIn(window, fresh) >= 0) ? 1 : 0;
}

// Meant to follow a mouseButtonDown that has used up the first press. If press, release and press
// arrived together, one press is still unseen, pressCount starts at 1 and the answer is 1. The
// second press stays unseen, so the next mouseButtonDown can still report it.
int doubleClick(int button) {
    if (!mouse.isPresent || !isValidButton(button)) return 0;
    pumpInput();
    // Presses that came with the first one but no query has seen yet are the
    // second click already: they are not cleared.
    mouse.pressCount[button] = mouse.unseenPresses[button];
    waitTicks(static_cast<std::uint32_t>(mouse.doubleClickTicks));
    pumpInput();
    return mouse.pressCount[button] > 0 ? 1 : 0;
}

// Moves only the program's idea of the position. The raw cell stays, so this is not counted as
// motion, and the next report overrides it.
void setMousePosition(const Window* window, int row, int column) {
    if (!mouse.isPresent) return;
    const int originRow = window != nullptr ? window->originRow : 0;
    const int originColumn = window != nullptr ? window->originColumn : 0;
    mouse.x = (column + originColumn) * kPixelsPerCell;
    mouse.y = (row + originRow) * kPixelsPerCell;
    clampPosition();
}

void limitMouse(const Window* window, int firstColumn, int firstRow, int lastColumn, int lastRow) {
    if (!mouse.isPresent) return;
    const int originRow = window != nullptr ? window->originRow : 0;
    const int originColumn = window != nullptr ? window->originColumn : 0;
    // The corners may come in either order. With a window origin of 5, columns 10 and 2 become the
    // pixel limits 56 to 120.
    auto ordered = [](int a, int b) { return std::pair{std::min(a, b), std::max(a, b)}; };
    const auto [minColumn, maxColumn] = ordered(firstColumn, lastColumn);
    const auto [minRow, maxRow] = ordered(firstRow, lastRow);
    mouse.limits = {(minColumn + originColumn) * kPixelsPerCell,
                    (maxColumn + originColumn) * kPixelsPerCell,
                    (minRow + originRow) * kPixelsPerCell, (maxRow + originRow) * kPixelsPerCell};
    clampPosition();
}

void limitMouseToWindow(const Window* window) {
    if (window == nullptr) {
        limitMouse(nullptr, 0, 0, platform::kScreenColumns - 1, platform::kScreenRows - 1);
        return;
    }
    limitMouse(window, 0, 0, window->lastColumn, window->lastRow);
}

// Motion is a sum, so moving right and back again between two looks gives 0.
int mouseMoved() {
    if (!mouse.isPresent) return 0;
    pumpInput();
    mouse.lastMotionX = mouse.motionX;
    mouse.lastMotionY = mouse.motionY;
    mouse.motionX = 0;
    mouse.motionY = 0;
    return (mouse.lastMotionX != 0 || mouse.lastMotionY != 0) ? 1 : 0;
}

int lastMotionX() {
    return mouse.lastMotionX;
}
int lastMotionY() {
    return mouse.lastMotionY;
}

void saveMouseState() {
    if (!mouse.isPresent) return;
    savedMouse = mouse;
}

// One save serves one restore; a second call finds nothing and changes nothing.
void restoreMouseState() {
    if (!savedMouse) return;
    // Position, limits and settings come back; the buttons are as they are now.
    MouseState restored = *savedMouse;
    restored.isDown = mouse.isDown;
    restored.pressCount = {};
    restored.unseenPresses = {};
    mouse = restored;
    savedMouse.reset();
}

}  // namespace tram::screen
