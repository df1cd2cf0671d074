/*
 * Tests how scripted key reports become key codes and shift states. Reports wait in a queue until
 * readKey takes them, and shiftState then answers for the report read last, so it has to be asked
 * after the read. Some keys never come out themselves: F12 changes the next key and Shift+F12
 * flips scroll lock.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include "platform/headless_input.h"
#include "support/test_state.h"

namespace tram::screen {
namespace {

namespace p = platform;

class KeyboardTest : public test::StateTest {};

TEST_F(KeyboardTest, AltLetterNamesTheKey) {
    struct Case {
        int code;
        int letter;
        int isAlt;
    };
    // Alt-F is 289; 282 is the [ key with Alt, not a letter; 65 is no Alt key.
    const Case cases[] = {{289, 'F', 1}, {272, 'Q', 1}, {281, 'P', 1}, {286, 'A', 1},
                          {294, 'L', 1}, {300, 'Z', 1}, {306, 'M', 1}, {282, '_', 1},
                          {65, 65, 0},   {271, 271, 0}, {307, 307, 0}, {315, 315, 0}};
    // Codes follow the keyboard rows, not the alphabet: 272 to 281 run from Q to P, 286 to 294
    // from A to L, 300 to 306 from Z to M. So 289 is the fourth key from A, which is F. A code
    // outside the Alt range, such as 271 or 307, comes back unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(altLetter(c.code), c.letter) << c.code;
        EXPECT_EQ(isAltLetter(c.code), c.isAlt) << c.code;
    }
}

TEST_F(KeyboardTest, KeysComeInOrder) {
    EXPECT_EQ(keyWaiting(), 0);
    p::scriptKey(KeyCode::F1);
    p::scriptKeys("a");
    p::scriptKey(KeyCode::CtrlA);
    // Asking takes nothing away: F1 is still the first key read.
    EXPECT_EQ(keyWaiting(), 1);
    EXPECT_EQ(readKey(), 315);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), 1);
    EXPECT_EQ(keyWaiting(), 0);
}

TEST_F(KeyboardTest, ReadKeySleepsUntilAKeyComes) {
    p::scriptIdle(3);
    p::scriptKeys("x");
    EXPECT_EQ(readKey(), 'x');
    // Three idle ticks passed, one sleep for each.
    EXPECT_EQ(p::headlessInput.clock, 3u);
}

TEST_F(KeyboardTest, F12IsAOneShotAltPrefix) {
    p::scriptKey(KeyCode::F12);
    p::scriptKeys("f");
    p::scriptKey(KeyCode::F12);
    p::scriptKey(KeyCode::F1);
    p::scriptKeys("f");
    EXPECT_EQ(readKey(), 289);
    // F12 is swallowed and turns F1, 315, into 360.
    EXPECT_EQ(readKey(), 360);
    EXPECT_EQ(readKey(), 'f') << "the prefix lasts for one key";
}

TEST_F(KeyboardTest, ShiftF12TogglesScrollLock) {
    EXPECT_EQ(shiftState() & kShiftScrollLock, 0);
    p::scriptKey(KeyCode::ShiftF12, p::kModShift);
    // This call also takes in the script, so it must come before the shift state is read.
    EXPECT_EQ(keyWaiting(), 0) << "the toggle is not a key";
    EXPECT_NE(shiftState() & kShiftScrollLock, 0);
    p::scriptKey(KeyCode::ShiftF12, p::kModShift);
    EXPECT_EQ(keyWaiting(), 0);
    EXPECT_EQ(shiftState() & kShiftScrollLock, 0);
}

TEST_F(KeyboardTest, ShiftStateIsThatOfTheLastReport) {
    p::scriptKey(' ', p::kModShift);
    EXPECT_EQ(readKey(), ' ');
    EXPECT_EQ(shiftState(), kShiftLeft);
    p::scriptKey(KeyCode::CtrlF1, p::kModCtrl | p::kModShift);
    EXPECT_EQ(readKey(), 350);
    EXPECT_EQ(shiftState(), kShiftLeft | kShiftCtrl);
    p::scriptKeys("a");
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(shiftState(), 0);
    // Alt+click stands for Shift+click.
    initMouse();
    p::scriptMousePress(3, 3, 0, p::kModAlt);
    // No key is waiting to be read here, so the input is taken in by hand to bring the press's
    // modifiers into effect.
    pumpInput();
    EXPECT_EQ(shiftState(), kShiftLeft | kShiftAlt);
}

TEST_F(KeyboardTest, EachQueuedKeyKeepsItsOwnShiftState) {
    // Shift+Ctrl-F1 and a plain key decoded from one read: Shift still counts
    // when the first is read.
    acceptKey(KeyCode::CtrlF1, p::kModCtrl | p::kModShift);
    // Queued before the first read; if the state belonged to the last arrival, Ctrl and Shift
    // would be lost by then.
    acceptKey('a', 0);
    EXPECT_EQ(readKey(), 350);
    EXPECT_EQ(shiftState(), kShiftLeft | kShiftCtrl);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(shiftState(), 0);
}

TEST_F(KeyboardTest, QuitIsReturnedForEver) {
    p::scriptKeys("a");
    p::scriptQuit();
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), KeyCode::Quit);
    // Quit counts as a waiting key, so a loop that asks before it reads also gets to see it.
    EXPECT_EQ(keyWaiting(), 1);
    EXPECT_EQ(readKey(), KeyCode::Quit);
}

}  // namespace
}  // namespace tram::screen
