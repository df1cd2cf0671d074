/*
 * Queues mouse reports, keys and idle ticks in the headless input, then asks the mouse services
 * what they saw. Looking at a button or waiting for an event takes in the queued input, so the
 * order of script and calls decides what each look finds. The tests share the global mouse record,
 * and the fixture initialises it before each one. Loops that wait for a release set the event mask
 * first and use the tick count to prove what ended them.
 */
#include "screen/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/window.h"
#include "support/test_state.h"

namespace tram::screen {
namespace {

namespace p = platform;
namespace keys = platform::key_codes;

// A window record is all the mouse services read: its origin and size.
Window windowAt(int originRow, int originColumn, int rows, int columns) {
    Window w;
    w.originRow = static_cast<std::uint8_t>(originRow);
    w.originColumn = static_cast<std::uint8_t>(originColumn);
    w.lastRow = static_cast<std::uint8_t>(rows - 1);
    w.lastColumn = static_cast<std::uint8_t>(columns - 1);
    return w;
}

class MouseTest : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        initMouse();
    }
};

// Both reports arrive before the first look. The press is kept for one look and then cleared, so a
// quick click is neither lost nor counted twice.
TEST_F(MouseTest, PressAndReleaseInOneReadCountOnce) {
    p::scriptClick(3, 7);
    EXPECT_EQ(mouseButtonDown(0), 1);
    EXPECT_EQ(mouseButtonDown(0), 0);
    EXPECT_EQ(mouseButtonDown(1), 0) << "the other button saw nothing";
}

// pumpInput takes the click in without asking about the button, so the press stays pending; one
// tick past kLatchTicks it no longer counts.
TEST_F(MouseTest, UnseenPressIsForgottenAfterHalfASecond) {
    p::scriptClick(3, 7);
    pumpInput();
    p::advanceTicks(kLatchTicks + 1);
    EXPECT_EQ(mouseButtonDown(0), 0);
}

TEST_F(MouseTest, HeldButtonStaysDownUntilReleased) {
    p::scriptMousePress(3, 7, 1);
    EXPECT_EQ(mouseButtonDown(1), 1);
    EXPECT_EQ(mouseButtonDown(1), 1);
    p::scriptMouseRelease(3, 7, 1);
    EXPECT_EQ(mouseButtonDown(1), 0);
}

TEST_F(MouseTest, MotionWithoutButtonIsARelease) {
    p::scriptMousePress(3, 7);
    EXPECT_EQ(mouseButtonDown(0), 1);
    // With no held button recorded, the scripted move arrives as plain motion.
    p::headlessInput.heldButton = -1;  // the release itself never came
    p::scriptMouseMove(4, 7);
    EXPECT_EQ(mouseButtonDown(0), 0);
}

// x is the column and y the row, each times 8, so row 5, column 10 gives 80 and 40. In a window at
// row 2, column 8 that is row 3, column 2. The last argument picks the position: 0 the stored one,
// 1 a fresh one.
TEST_F(MouseTest, PositionsAreCellsTimesEight) {
    const Window w = windowAt(2, 8, 5, 10);
    p::scriptMousePress(5, 10);
    ASSERT_EQ(mouseButtonDown(0), 1);
    EXPECT_EQ(mouse.lastX, 80);
    EXPECT_EQ(mouse.lastY, 40);
    EXPECT_EQ(mouseColumnIn(&w, 0), 2);
    EXPECT_EQ(mouseRowIn(&w, 0), 3);
    EXPECT_EQ(mouseInWindow(&w, 0), 1);
    // The stored position stays while the fresh one moves on.
    p::scriptMouseMove(20, 60);
    EXPECT_EQ(mouseColumnIn(&w, 1), -1);
    EXPECT_EQ(mouseInWindow(&w, 1), 0);
    EXPECT_EQ(mouseColumnIn(&w, 0), 2);
    // Edges: the last column is inside, one beyond is not.
    p::scriptMouseMove(6, 17);
    EXPECT_EQ(mouseColumnIn(&w, 1), 9);
    p::scriptMouseMove(6, 18);
    EXPECT_EQ(mouseColumnIn(&w, 1), -1);
}

TEST_F(MouseTest, DoubleClickNeedsASecondPressInTime) {
    p::scriptDoubleClick(4, 4);
    ASSERT_EQ(mouseButtonDown(0), 1);
    EXPECT_EQ(doubleClick(0), 1);

    resetMouse();
    initMouse();
    p::headlessInput.script.clear();
    p::scriptClick(4, 4);
    ASSERT_EQ(mouseButtonDown(0), 1);
    // With no second click coming, doubleClick waits out the whole interval before it answers 0.
    const auto before = readTicks();
    EXPECT_EQ(doubleClick(0), 0);
    EXPECT_EQ(readTicks() - before, static_cast<std::uint32_t>(kDefaultDoubleClickTicks));

    // Both clicks in one read still make a double click.
    resetMouse();
    initMouse();
    p::scriptClick(4, 4);
    p::scriptClick(4, 4);
    ASSERT_EQ(mouseButtonDown(0), 1);
    EXPECT_EQ(doubleClick(0), 1);
}

TEST_F(MouseTest, SecondPressAfterTheIntervalIsNoDoubleClick) {
    setDoubleClickInterval(2);
    p::scriptClick(4, 4);
    p::scriptIdle(5);
    p::scriptClick(4, 4);
    ASSERT_EQ(mouseButtonDown(0), 1);
    EXPECT_EQ(doubleClick(0), 0);
}

// The limits are given column first and relative to the window, while scripted moves are row first
// on the screen: 3 and 2 become column 10 + 3 = 13 and row 5 + 2 = 7. A null window widens them to
// the whole screen.
TEST_F(MouseTest, LimitsClampThePosition) {
    const Window w = windowAt(5, 10, 10, 20);
    limitMouse(&w, 0, 0, 3, 2);
    p::scriptMouseMove(20, 70);
    pumpInput();
    EXPECT_EQ(mouse.x, 13 * 8);
    EXPECT_EQ(mouse.y, 7 * 8);
    p::scriptMouseMove(0, 0);
    pumpInput();
    EXPECT_EQ(mouse.x, 10 * 8);
    EXPECT_EQ(mouse.y, 5 * 8);
    limitMouseToWindow(nullptr);
    p::scriptMouseMove(24, 79);
    pumpInput();
    EXPECT_EQ(mouse.x, 79 * 8);
    EXPECT_EQ(mouse.y, 24 * 8);
}

// Motion is measured between the unclamped positions: row 4 to 3 gives -8, and 3 to 5 gives 16.
// Measured from the clamped row 4, the second would be 8.
TEST_F(MouseTest, VerticalDragWhileLimitedToOneCellStillMoves) {
    const Window w = windowAt(3, 3, 10, 10);
    p::scriptMousePress(4, 4);
    ASSERT_EQ(mouseButtonDown(0), 1);
    mouseMoved();  // the press itself moved the pointer there
    limitMouse(&w, 1, 1, 1, 1);
    EXPECT_EQ(mouseMoved(), 0);
    p::scriptMouseMove(3, 4);
    EXPECT_EQ(mouseMoved(), 1);
    EXPECT_EQ(lastMotionY(), -8) << "upward";
    EXPECT_EQ(mouseRowIn(&w, 1), 1) << "the pointer itself stays in the cell";
    p::scriptMouseMove(5, 4);
    EXPECT_EQ(mouseMoved(), 1);
    EXPECT_EQ(lastMotionY(), 16) << "downward";
    EXPECT_EQ(mouseMoved(), 0) << "a look clears the motion";
}

// A drag loop of the thumb kind: it waits for motion or the release while the
// button is down, and ends when the release arrives.
TEST_F(MouseTest, LoopWhileButtonDownEndsAtTheRelease) {
    p::scriptMousePress(5, 5);
    p::scriptIdle(1);
    p::scriptMouseMove(5, 6);
    p::scriptIdle(1);
    p::scriptMouseMove(5, 7);
    p::scriptIdle(1);
    p::scriptMouseRelease(5, 7);
    // The release comes after three idle ticks; these fifty would carry the clock past 10 if the
    // loop missed it.
    p::scriptIdle(50);
    setEventMask(kEventLeftRelease | kEventMotion);
    const Window w = windowAt(0, 0, 25, 80);
    std::vector<int> columns;
    ASSERT_EQ(mouseButtonDown(0), 1);
    mouseMoved();  // the press's own move is not a drag step
    while (mouseButtonDown(0) != 0) {
        columns.push_back(mouseColumnIn(&w, 1));
        waitEvent();
    }
    EXPECT_EQ(columns, (std::vector<int>{5, 6, 7}));
    EXPECT_LT(readTicks(), 10u) << "the loop ended at the release, not at the script's end";
}

// A terminal that lost the release (focus left during a drag): the hold loop, which takes
// no keys, must not keep the keys waiting.
TEST_F(MouseTest, AKeyWhileAButtonIsHeldIsItsReleaseFirst) {
    // No release is scripted. The key counts as one and stays queued, so the loop ends and readKey
    // still gets it.
    p::scriptMousePress(5, 5);
    p::scriptIdle(2);
    p::scriptKey(keys::Down);
    p::scriptIdle(200);
    setEventMask(kEventLeftRelease | kEventMotion);
    ASSERT_EQ(mouseButtonDown(0), 1);
    while (mouseButtonDown(0) != 0) waitEvent();
    EXPECT_LT(readTicks(), 10u) << "the loop ended at the key";
    ASSERT_EQ(keyWaiting(), 1);
    EXPECT_EQ(readKey(), keys::Down) << "and the key is handled after it";
}

// A drag that takes keys ("]" while a note is carried): the key leaves the button down,
// and the release still ends the loop.
TEST_F(MouseTest, AKeyDuringADragThatTakesKeysKeepsTheButtonDown) {
    p::scriptMousePress(5, 5);
    p::scriptIdle(2);
    p::scriptKey(']');
    p::scriptIdle(2);
    p::scriptMouseRelease(5, 5);
    p::scriptIdle(200);
    setEventMask(kEventLeftRelease | kEventMotion);
    // Nothing reads this object; its presence during the loop lets a key arrive without counting
    // as the release, so it must be constructed first.
    const KeysWhileHeld keysWhileHeld;
    ASSERT_EQ(mouseButtonDown(0), 1);
    int keysSeen = 0;
    while (mouseButtonDown(0) != 0) {
        if (keyWaiting() != 0 && readKey() == ']') ++keysSeen;
        waitOneTick();
    }
    EXPECT_EQ(keysSeen, 1) << "the key came while the button was still down";
    EXPECT_GE(readTicks(), 4u) << "the loop ended at the release, not at the key";
    EXPECT_LT(readTicks(), 10u);
}

// Neither a release nor a key follows the press, so silence alone has to end the loop. The upper
// bound leaves three ticks of slack.
TEST_F(MouseTest, AButtonHeldWithNoReportForFiveSecondsIsReleased) {
    p::scriptMousePress(5, 5);
    p::scriptIdle(300);
    setEventMask(kEventLeftRelease | kEventMotion);
    ASSERT_EQ(mouseButtonDown(0), 1);
    while (mouseButtonDown(0) != 0) waitEvent();
    EXPECT_GE(readTicks(), kHeldWithoutReportTicks);
    EXPECT_LE(readTicks(), kHeldWithoutReportTicks + 3);
}

// Row 2, column 3 becomes y 16 and x 24. Limits and position are both changed after the save, so
// the old values, with maxX at 4 * 8 = 32, must come from the restore.
TEST_F(MouseTest, SaveAndRestoreKeepLimitsAndPosition) {
    const Window w = windowAt(0, 0, 5, 5);
    limitMouse(&w, 0, 0, 4, 4);
    setMousePosition(&w, 2, 3);
    saveMouseState();
    limitMouseToWindow(nullptr);
    setMousePosition(nullptr, 20, 70);
    restoreMouseState();
    EXPECT_EQ(mouse.x, 24);
    EXPECT_EQ(mouse.y, 16);
    EXPECT_EQ(mouse.limits.maxX, 32);
}

TEST_F(MouseTest, WithoutAMouseNothingFires) {
    // initMouse runs again after the mouse is disallowed, because the fixture's own call came
    // before it.
    setMouseAllowed(false);
    initMouse();
    const Window w = windowAt(0, 0, 25, 80);
    p::scriptMousePress(1, 1);
    EXPECT_EQ(mouseButtonDown(0), 0);
    EXPECT_EQ(mouseColumnIn(&w, 1), -1);
    EXPECT_EQ(mouseMoved(), 0);
    EXPECT_EQ(doubleClick(0), 0);
    setEventMask(kEventKey | kEventLeftPress | kEventLeftRelease);
    p::scriptKeys("k");
    EXPECT_EQ(waitEvent(), 'k');
}

}  // namespace
}  // namespace tram::screen
