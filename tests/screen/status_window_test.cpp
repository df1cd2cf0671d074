/*
 * Checks what the status window writes on screen and how its buttons answer keys and clicks. The
 * tests set fields in the shared shownValues, the window fetches them through a hook, and at()
 * redraws and reads the cells back. Set-up resets the shared values and the play counter first,
 * since both outlive a test.
 */
#include "screen/status_window.h"

#include <gtest/gtest.h>

#include "kit_fixture.h"

namespace tram::screen {
namespace {

namespace keys = platform::key_codes;

StatusValues shownValues;
StatusValues readShownValues() {
    return shownValues;
}
int plays = 0;
// Marks the transport as playing besides counting, so a second press of Play finds it running.
void countPlay() {
    ++plays;
    shownValues.isPlaying = true;
}
bool present() {
    return true;
}

class Status : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        shownValues = {};
        plays = 0;
        ASSERT_EQ(createStatusWindow(), 1);
        createStatusButtons();
        setStatusHooks({readShownValues});
    }
    // Window-relative text of the status window's row (screen row 19 + row, column 1 + column).
    std::string at(int row, int column, int length) {
        // Redrawing here lets a test change shownValues and read the effect at once. at(2, 48, 9)
        // reads nine cells of screen row 21 from column 49.
        updateStatusAndRedraw(kStatusAll);
        return test::screenRowText(19 + row).substr(1 + column, length);
    }
};

TEST_F(Status, NeverSavedSongShowsNoName) {
    EXPECT_EQ(at(2, 48, 9), " <NoName>");
    shownValues.isWorkChanged = true;
    EXPECT_EQ(at(2, 48, 9), "*<NoName>");
}

TEST_F(Status, FileNameKeepsItsCaseAndEightCells) {
    shownValues.fileName = "/home/me/songs/LongNameSong.wrk";
    EXPECT_EQ(at(2, 48, 9), " LongName");
}

TEST_F(Status, MeterTempoAndKey) {
    shownValues.meterNumerator = 3;
    // The denominator is a power of two: exponent 3 gives 8, hence 3/8.
    shownValues.meterDenominatorExponent = 3;
    shownValues.tempo = 96;
    shownValues.tempoOffset = "1.00";
    shownValues.keyName = "Eb3";
    // The literals are split because a hex escape swallows the hex digits that follow it.
    EXPECT_EQ(at(1, 1, 12),
              "Meter\x10"
              "3/8   ");
    EXPECT_EQ(at(0, 1, 15),
              "Tempo\x10"
              "096 x1.00");
    EXPECT_EQ(at(2, 3, 6),
              "Key\x10"
              "Eb");
}

TEST_F(Status, FreeCountsEventsAboveTheReserveInThirtyTwoBits) {
    shownValues.freeHeapBytes = 4000;
    shownValues.mainEvents = 123456;
    EXPECT_EQ(at(2, 66, 11), " Free\x10    0");
    EXPECT_EQ(at(0, 66, 12),
              " Main\x10"
              "123456");
    // Past the reserve of 4096 bytes, 560000 bytes at 8 per event make 70000, more than 16 bits
    // hold.
    shownValues.freeHeapBytes = 4096 + 8 * 70000;
    EXPECT_EQ(at(2, 66, 11),
              " Free\x10"
              "70000");
}

TEST_F(Status, MarksForTransportShuttleAndPunch) {
    shownValues.isRecording = true;
    shownValues.autoShuttle = kShuttleRewind | kShuttleRestart;
    shownValues.isPunchIn = true;
    EXPECT_EQ(at(2, 46, 1), "R");
    EXPECT_EQ(test::screenAttribute(21, 47) & 0x80, 0x80);  // blinking
    EXPECT_EQ(at(2, 58, 2), "\x1d ");
    shownValues.autoShuttle = kShuttleRestart | kShuttleStop;
    EXPECT_EQ(at(2, 58, 2), "\x1a|");
    shownValues.autoShuttle = kShuttleRewind;
    EXPECT_EQ(at(2, 58, 2), "\x1b ");
    EXPECT_EQ(at(2, 61, 2), "\x19\x18");
}

TEST_F(Status, PlayStartsOnceAndWithoutInterfaceBeeps) {
    EXPECT_EQ(statusButton('p'), 1);  // no interface: a beep, but the key is taken
    EXPECT_EQ(plays, 0);
    setStatusHooks({readShownValues, present, countPlay});
    EXPECT_EQ(statusButton('p'), 1);
    EXPECT_EQ(statusButton('P'), 1);  // playing already: beeps
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(statusButton('x'), 0);
}

TEST_F(Status, ClickOnPlayRunsIt) {
    setStatusHooks({readShownValues, present, countPlay});
    // Play at window (0, 17): caption row 20, columns 1 + 19 …
    platform::scriptClick(20, 1 + 19);
    // A click arrives as -1, and statusButton(-1) then tests its position: 1 on Play, 0 at (5, 5).
    ASSERT_EQ(waitEvent(), -1);
    EXPECT_EQ(statusButton(-1), 1);
    EXPECT_EQ(plays, 1);
    platform::scriptClick(5, 5);
    ASSERT_EQ(waitEvent(), -1);
    EXPECT_EQ(statusButton(-1), 0);
}

}  // namespace
}  // namespace tram::screen
