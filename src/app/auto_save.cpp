#include "app/auto_save.h"

#include <algorithm>

#include "app/song_files.h"
#include "screen/message.h"
#include "store/song_settings.h"
#include "store/work_changed.h"

namespace tram::app {

bool isAutoSaveDue(std::uint64_t nowSeconds) {
    const unsigned minutes = store::songSettings.autoSaveMinutes;
    if (minutes == 0 || !songFiles.hasAutoSaveTime || !store::isWorkChanged()) return false;
    return nowSeconds - songFiles.autoSaveTakenSeconds >= std::uint64_t{minutes} * 60;
}

int autoSaveDelayMs(std::uint64_t nowSeconds) {
    constexpr std::uint64_t kLongestSleepSeconds = 60;  // a clock that jumps is caught soon
    const unsigned minutes = store::songSettings.autoSaveMinutes;
    if (minutes == 0 || !store::isWorkChanged()) return -1;
    if (!songFiles.hasAutoSaveTime) return 1000;
    const std::uint64_t due = songFiles.autoSaveTakenSeconds + std::uint64_t{minutes} * 60;
    // A save that is due and still waits (a dialog is open) is looked for once a second.
    const std::uint64_t seconds = due > nowSeconds ? due - nowSeconds : 1;
    return static_cast<int>(std::min(seconds, kLongestSleepSeconds) * 1000);
}

void autoSaveFromIdle(std::uint64_t nowSeconds, bool isRecording) {
    if (isRecording) return;
    if (!isAutoSaveDue(nowSeconds)) {
        runAutoSaveTimer(nowSeconds);  // takes the first time, or finds nothing to do
        return;
    }
    // Reached only when due, so other idle passes leave the message line alone.
    screen::showMessage("Auto-Save in progress");
    runAutoSaveTimer(nowSeconds);
    screen::clearMessageLine();
}

}  // namespace tram::app
