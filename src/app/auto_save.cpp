#include "app/auto_save.h"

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

void autoSaveFromIdle(std::uint64_t nowSeconds, bool isRecording) {
    if (isRecording) return;
    if (!isAutoSaveDue(nowSeconds)) {
        runAutoSaveTimer(nowSeconds);  // takes the first time, or finds nothing to do
        return;
    }
    screen::showMessage("Auto-Save in progress");
    runAutoSaveTimer(nowSeconds);
    screen::clearMessageLine();
}

}  // namespace tram::app
