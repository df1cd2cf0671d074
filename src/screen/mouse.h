// The mouse over terminal reports, level-triggered as a mouse driver is: the layer
// keeps the buttons and the position from the reports, and the program asks "is
// the left button down?". Positions are in driver pixels, 8 per cell both ways.
// A press is latched until one query of its button has seen it (or half a second
// has passed), so a click whose press and release arrive together is not lost;
// every query first takes in pending input.
#pragma once
#include <array>
#include <cstdint>

namespace tram::screen {

struct Window;

inline constexpr int kMouseButtons = 3;  // left, right, middle
inline constexpr int kPixelsPerCell = 8;
inline constexpr int kLatchTicks = 9;  // an unseen press is forgotten after this
// A held button with no report for this long (5 s) counts as released: terminals drop the
// release when the focus leaves during a drag.
inline constexpr std::uint32_t kHeldWithoutReportTicks = 91;
inline constexpr int kDefaultDoubleClickTicks = 6;

struct MouseLimits {
    int minX = 0;  // pixels, inclusive
    int maxX = 79 * kPixelsPerCell;
    int minY = 0;
    int maxY = 24 * kPixelsPerCell;
};

struct MouseState {
    bool isAllowed = true;   // the option that disables the mouse clears it
    bool isPresent = false;  // initMouse found reports possible
    int buttonCount = 0;
    std::array<bool, kMouseButtons> isDown{};
    std::array<int, kMouseButtons> pressCount{};             // presses since doubleClick cleared
    std::array<int, kMouseButtons> unseenPresses{};          // presses no query has seen yet
    std::array<std::uint32_t, kMouseButtons> unseenSince{};  // tick of the oldest unseen
    int x = 0;                                               // pixels, clamped to the limits
    int y = 0;
    int rawRow = 0;  // cell the terminal last reported, unclamped
    int rawColumn = 0;
    int motionX = 0;  // pixel motion since the last look, from the raw reports
    int motionY = 0;
    int lastMotionX = 0;  // what the last look found
    int lastMotionY = 0;
    int lastX = 0;  // position stored by mouseButtonDown
    int lastY = 0;
    MouseLimits limits{};
    int hideCount = 0;  // the terminal shows its own pointer; only balanced here
    int doubleClickTicks = kDefaultDoubleClickTicks;
    std::uint32_t lastReportTick = 0;  // when the terminal last reported the mouse
    int keysWhileHeldDepth = 0;        // KeysWhileHeld guards alive: a key keeps the buttons
};

extern MouseState mouse;
void resetMouse();

// Finds whether the source can report the mouse (and it is allowed).
void initMouse();
void setMouseAllowed(bool isAllowed);
void setDoubleClickInterval(int ticks);
bool isMousePresent();

void showMouse();
void hideMouse();
// A key came: any button still held counts as released first (its release was lost).
void releaseHeldButtons();
// While one lives, keys are expected with a button held (typed during a drag that
// takes keys), so a key no longer counts as a lost release; the five-second rule still holds.
class KeysWhileHeld {
  public:
    KeysWhileHeld() { ++mouse.keysWhileHeldDepth; }
    ~KeysWhileHeld() { --mouse.keysWhileHeldDepth; }
    KeysWhileHeld(const KeysWhileHeld&) = delete;
    KeysWhileHeld& operator=(const KeysWhileHeld&) = delete;
};
// Releases the buttons held with no report for kHeldWithoutReportTicks.
void releaseStaleButtons();
// How long a wait may sleep before a held button goes stale; -1 when none is held.
int millisecondsUntilStaleRelease();
// 1 when the button (0 left, 1 right, 2 middle) is down or has an unseen press;
// then stores the position as the last mouse position.
int mouseButtonDown(int button);
// The mouse's column (row) inside the window, or -1. fresh = 1 uses the current
// position, 0 the one stored by mouseButtonDown.
int mouseColumnIn(const Window* window, int fresh);
int mouseRowIn(const Window* window, int fresh);
int mouseInWindow(const Window* window, int fresh);
// 1 when a second press of the button follows within the double-click interval.
int doubleClick(int button);
void setMousePosition(const Window* window, int row, int column);
// Bounds are cells relative to the window's origin; no window: the whole screen.
void limitMouse(const Window* window, int firstColumn, int firstRow, int lastColumn, int lastRow);
void limitMouseToWindow(const Window* window);
// 1 when the mouse moved since the last look (and the look clears the motion).
int mouseMoved();
// The motion the last look found, in pixels (negative: up or left). Reported
// rows count even while the pointer is limited to one cell.
int lastMotionX();
int lastMotionY();
void saveMouseState();
void restoreMouseState();

// Called by the input pump for each mouse report.
void acceptMouseReport(int action, int button, int row, int column, std::uint8_t modifiers);

}  // namespace tram::screen
