#include "app/auto_save.h"

#include <gtest/gtest.h>

#include "app/song_files.h"
#include "store/song_settings.h"
#include "store/work_changed.h"
#include "support/test_state.h"

namespace tram::app {
namespace {

using AutoSaveDelay = test::StateTest;

// How long the idle wait may sleep for the timer's sake, worked out by hand from a
// two-minute interval whose time was taken at second 1000.
TEST_F(AutoSaveDelay, SleepsUntilTheTimerHasWork) {
    struct Case {
        const char* label;
        unsigned minutes;
        bool isChanged;
        bool hasTime;
        std::uint64_t now;
        int delay;
    };
    const Case cases[] = {
        {"off", 0, true, true, 1000, -1},
        {"nothing changed", 2, false, true, 1000, -1},
        {"the first time still to take", 2, true, false, 1000, 1000},
        {"at most a minute at a time", 2, true, true, 1000, 60000},
        {"the rest of the interval", 2, true, true, 1100, 20000},
        {"due and waiting", 2, true, true, 1120, 1000},
        {"long overdue", 2, true, true, 5000, 1000},
    };
    for (const Case& c : cases) {
        store::songSettings.autoSaveMinutes = static_cast<std::uint8_t>(c.minutes);
        store::workChanged.isWorkChanged = c.isChanged;
        songFiles.hasAutoSaveTime = c.hasTime;
        songFiles.autoSaveTakenSeconds = 1000;
        EXPECT_EQ(autoSaveDelayMs(c.now), c.delay) << c.label;
    }
}

}  // namespace
}  // namespace tram::app
