/*
 * Starts and stops takes for commands and the idle hook, and brings the screen up to date
 * afterwards. The two commands refresh it on starting as well as on stopping, while the other
 * paths do so only when a take has ended.
 */
#include "app/record_commands.h"

#include "app/command_table.h"
#include "midi/recording.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "screen/status_window.h"
#include "time/markers.h"
#include "views/position_window.h"
#include "views/view_framework.h"

namespace tram::app {

namespace {

// A take may have changed any track: totals, name mark, views, position.
void afterTake() {
    screen::clearMessageLine();
    screen::updateStatus(screen::kStatusTransport | screen::kStatusTotals |
                         screen::kStatusFileName);
    views::updatePositionWindow();
    views::redrawActiveView();
    views::nowMovedRefresh();
    updateEnables();
    screen::redrawScreen();
}

}  // namespace

void recordCommand() {
    if (midi::isRecording())
        midi::stopRecording(false);
    else
        midi::startRecording();
    afterTake();
}

void rewindAndRecordCommand() {
    if (midi::isRecording()) {
        midi::stopRecording(true);
    } else {
        time::setNow(0);
        midi::startRecording();
    }
    afterTake();
}

int askKeepTake() {
    int answer = screen::askYesNoOrFail("Keep take?", 1);
    if (answer == screen::kAskFailed) answer = 1;
    // Shown only when the take is kept; afterTake clears the message line once the engine has
    // returned.
    if (answer == 1) screen::showPleaseWait();
    return answer;
}

void stopTakeIfRecording() {
    if (!midi::isRecording()) return;
    midi::stopRecording(false);
    afterTake();
}

void recordingIdleOnScreen() {
    if (!midi::isRecording()) return;
    // The engine may end the take by itself in here, so the state is asked again afterwards.
    midi::recordingIdle();
    if (!midi::isRecording()) afterTake();
}

}  // namespace tram::app
