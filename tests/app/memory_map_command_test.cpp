/*
 * Runs the memory map command from its question through the password to the map, with keys and
 * idle periods scripted in advance. What appears on the screen is gone again when the command
 * returns, so an idle hook looks at it during the waits and notes its findings in the shared seen
 * record. Each run ends with a spare "z" in the script: if that is the next key read, the command
 * took exactly its own keys.
 */
#include "app/memory_map_command.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "support/headless_screen.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

// The flags are only ever set during a test, so one sighting in any wait is enough; SetUp clears
// them.
struct Seen {
    bool isMapShown = false;
    bool isPasswordShown = false;  // the typed text stood on the screen
    bool isMaskShown = false;
};
Seen seen;

// Looks at the screen whenever the program waits with nothing to read.
void lookAtScreen() {
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
    if (test::screenRowText(0).rfind("Memory Control Block Map", 0) == 0) seen.isMapShown = true;
    for (int row = 0; row < 25; ++row) {
        if (test::screenRowText(row).find("abc") != std::string::npos) seen.isPasswordShown = true;
        if (test::screenRowText(row).find("Password: ***") != std::string::npos)
            seen.isMaskShown = true;
    }
}

class MemoryMap : public test::ScreenTest {
  protected:
    // The variable is removed before and after each test, as a value from the environment or an
    // earlier test would decide which password counts.
    void SetUp() override {
        ScreenTest::SetUp();
        seen = {};
        screen::setIdleHook(lookAtScreen);
        ::unsetenv(kMemoryMapPasswordVariable);
    }
    void TearDown() override {
        ::unsetenv(kMemoryMapPasswordVariable);
        ScreenTest::TearDown();
    }
    // The next key the script gives, past any idle time still scripted.
    static bool isLeft(int key) { return screen::readKey() == key; }
};

TEST_F(MemoryMap, LinesStartWithTheTitleAndListEveryBlock) {
    const std::vector<std::string> lines = memoryMapLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Memory Control Block Map");
    // The closing prompt is not part of the list.
    EXPECT_NE(lines.back(), "End. Press a key to continue....");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_FALSE(lines[i].empty()) << i;
}

TEST_F(MemoryMap, WithoutTheSettingTheDefaultPasswordOpensTheMap) {
    platform::scriptKeys("Y");
    platform::scriptIdle(30);
    platform::scriptKeys("vuxtap\r");
    // This wait gives the hook its chance to see the map before Escape closes it.
    platform::scriptIdle(30);
    platform::scriptKey(keys::Escape);
    platform::scriptKeys("z");
    memoryMapCommand();
    EXPECT_TRUE(seen.isMapShown);
    EXPECT_TRUE(isLeft('z'));
}

// A configured password replaces the default instead of being accepted beside it.
TEST_F(MemoryMap, OnceTheSettingIsGivenTheDefaultNoLongerServes) {
    ::setenv(kMemoryMapPasswordVariable, "abcdef", 1);
    EXPECT_EQ(configuredMemoryMapPassword(), "abcdef");
    platform::scriptKeys("Y");
    platform::scriptIdle(30);
    platform::scriptKeys("vuxtap\r");
    platform::scriptIdle(30);
    platform::scriptKeys("z");
    memoryMapCommand();
    EXPECT_FALSE(seen.isMapShown);
    EXPECT_TRUE(isLeft('z'));
}

// The pause after three letters lets the hook see three stars. The "x" and the Backspace cancel
// out, so the complete entry still matches.
TEST_F(MemoryMap, TheRightPasswordShowsTheMapInAWindow) {
    ::setenv(kMemoryMapPasswordVariable, "abcdef", 1);
    platform::scriptKeys("Y");
    platform::scriptIdle(30);  // the question's button flashes meanwhile
    platform::scriptKeys("abc");
    platform::scriptIdle(1);
    platform::scriptKeys("x");
    platform::scriptKey(keys::Backspace);
    platform::scriptKeys("def\r");
    platform::scriptIdle(30);
    platform::scriptKey(keys::Escape);
    platform::scriptKeys("z");
    memoryMapCommand();
    EXPECT_TRUE(seen.isMaskShown);
    EXPECT_FALSE(seen.isPasswordShown);
    EXPECT_TRUE(seen.isMapShown);
    EXPECT_TRUE(isLeft('z'));
    EXPECT_NE(test::screenRowText(0).rfind("Memory Control Block Map", 0), 0u);  // gone again
}

// Upper and lower case count as different. One wrong entry ends the command without a second try,
// and "N" ends it before any password is asked for.
TEST_F(MemoryMap, AWrongPasswordOrNoShowsNothing) {
    ::setenv(kMemoryMapPasswordVariable, "abcdef", 1);
    platform::scriptKeys("Y");
    platform::scriptKeys("ABCDEF\r");
    platform::scriptIdle(30);
    platform::scriptKeys("z");
    memoryMapCommand();
    EXPECT_FALSE(seen.isMapShown);
    EXPECT_TRUE(isLeft('z'));

    platform::scriptKeys("N");
    platform::scriptIdle(30);
    platform::scriptKeys("z");
    memoryMapCommand();
    EXPECT_FALSE(seen.isMapShown);
    EXPECT_TRUE(isLeft('z'));
}

}  // namespace
}  // namespace tram::app
