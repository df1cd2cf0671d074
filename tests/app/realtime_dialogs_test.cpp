// The realtime settings dialogs driven by keys on the headless screen: what each stores,
// the refused SMPTE clock, the auto-shuttle's refusal of a stop time at or before the rewind
// time, and the count-in read from a file out of range.
#include "app/realtime_dialogs.h"

#include <gtest/gtest.h>

#include "app/song_files.h"
#include "app/status_source.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/status_window.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "views/view_framework.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

class RealtimeDialogs : public test::ScreenTest {};

TEST_F(RealtimeDialogs, ClockRefusesSmpteAndKeepsTheSource) {
    platform::scriptKeys("s");
    platform::scriptKey(keys::Return);
    clockCommand();
    EXPECT_TRUE(test::wasReported("Not a valid clock source."));
    // A refusal must leave no trace: neither the stored source nor the song's changed mark may
    // move.
    EXPECT_EQ(store::songSettings.clockSource, 0);
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(RealtimeDialogs, ClockTakesMidi) {
    platform::scriptKeys("m");
    platform::scriptKey(keys::Return);
    clockCommand();
    EXPECT_EQ(store::songSettings.clockSource, 1);
    // The choice has to reach both places: the song settings, which hold it as 1, and the
    // interface's own clock source.
    EXPECT_EQ(mpu::mpuClockSource(), mpu::ClockSource::Midi);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(RealtimeDialogs, MetronomeShowsAnOutOfRangeCountInAsOne) {
    // Return is pressed without any edit, so accepting the dialog is enough to replace the stored
    // 40 with the 1 it shows.
    store::songSettings.countIn = 40;
    platform::scriptKey(keys::Return);
    metronomeCommand();
    EXPECT_EQ(store::songSettings.countIn, 1);
}

TEST_F(RealtimeDialogs, MidiOutTogglesSearchBack) {
    platform::scriptKey(keys::AltP);
    platform::scriptKey(keys::Return);
    midiOutCommand();
    EXPECT_EQ(store::songSettings.searchBack, 1);
    EXPECT_EQ(store::songSettings.sendSongPosition, 1) << "the others as they were";
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(RealtimeDialogs, AutoShuttleRefusesStopAtOrBeforeRewind) {
    // Both flags are set so that the two times are compared. Equal times are the boundary case: a
    // stop at 960 does not come after a rewind to 960.
    store::trackTable.shuttleFlags = store::kShuttleRewind | store::kShuttleStop;
    store::trackTable.shuttleRewindTime = 960;
    store::trackTable.shuttleStopTime = 960;
    platform::scriptKey(keys::Return);  // refused, and the dialog comes back
    platform::scriptKey(keys::Escape);
    autoShuttleCommand();
    EXPECT_TRUE(test::wasReported("The stop time must come after the rewind time."));
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(RealtimeDialogs, AutoShuttleWithRewindPreparesTheStateAtX) {
    store::trackTable.shuttleRewindTime = 480;
    // The stop time is filled in but its flag stays off, so the flags checked below hold the
    // rewind alone.
    store::trackTable.shuttleStopTime = 1920;
    platform::scriptKeys("r");
    platform::scriptKey(keys::Return);
    autoShuttleCommand();
    EXPECT_EQ(store::trackTable.shuttleFlags, store::kShuttleRewind);
    EXPECT_TRUE(midi::playback.prepared.isPrepared);
    // Accepting the dialog already prepares playback at the rewind time, before anything is
    // played.
    EXPECT_EQ(midi::playback.prepared.startTime, 480u);
    EXPECT_TRUE(store::isWorkChanged());
}

// Z:Restart sits on row 8 at column 30: the buttons must leave it visible and clickable.
TEST_F(RealtimeDialogs, AutoShuttleRestartBoxTakesAClick) {
    // Integer division drops the half of 25, so the top is 12 - 7 - 1 = 4 and the left edge 40 -
    // 28 - 1 = 11. The click therefore lands on row 12, column 42.
    constexpr int kTop = 25 / 2 - 14 / 2 - 1;  // a 14-row dialog, centred
    constexpr int kLeft = 80 / 2 - 56 / 2 - 1;
    platform::scriptClick(kTop + 8, kLeft + 31);
    platform::scriptIdle(1);
    platform::scriptKey(keys::Return);
    autoShuttleCommand();
    EXPECT_EQ(store::trackTable.shuttleFlags, store::kShuttleRestart);
}

TEST_F(RealtimeDialogs, AutoShuttleIndicatorShowsOnceAccepted) {
    // The window and its hooks must be in place before the first redraw, which gives the blank
    // cell that the later arrow is compared with.
    ASSERT_EQ(screen::createStatusWindow(), 1);
    installStatusHooks();
    screen::updateStatusAndRedraw(screen::kStatusAll);
    const int row = screen::kStatusRow + 2;
    const int column = screen::kStatusColumn + 58;
    EXPECT_EQ(test::screenCharacter(row, column), ' ');
    platform::scriptKeys("r");
    platform::scriptKey(keys::AltZ);
    platform::scriptKey(keys::Return);
    // The test makes no redraw of its own after this call, so the arrow appears only if the status
    // window is redrawn while the command runs.
    autoShuttleCommand();
    EXPECT_EQ(test::screenCharacter(row, column), 0x1D) << "rewind and restart: the double arrow";
    EXPECT_EQ(test::screenCharacter(row, column + 1), ' ') << "no stop";
}

}  // namespace
}  // namespace tram::app
