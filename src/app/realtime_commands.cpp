/*
 * Links the playing engine to the screen. installRealtime hands the engine its screen callbacks
 * and the start-up switches, the commands start and stop playback, and realtimeIdle keeps engine
 * and display moving between keys. The playing commands and the rewind action finish through
 * afterTransportChange, which brings the position window, the views and the command enables into
 * line. Chase mode runs a loop of its own and calls realtimeIdle itself, since the command loop
 * does not run meanwhile. installRealtime has to come after the options are parsed, because it
 * passes on the switches' values as they stand at that moment.
 */
#include "app/realtime_commands.h"

#include <string>
#include <string_view>

#include "app/command_table.h"
#include "app/options.h"
#include "app/record_commands.h"
#include "app/song_files.h"
#include "midi/playback.h"
#include "midi/recording.h"
#include "mpu/mpu_commands.h"
#include "platform/error_report.h"
#include "platform/foreground_hooks.h"
#include "platform/midi_system.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "screen/window.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "sysx/sysex_send.h"
#include "time/markers.h"
#include "views/position_window.h"
#include "views/view_framework.h"

namespace tram::app {

RealtimeCommandsState realtimeCommands;

void resetRealtimeCommands() {
    realtimeCommands = {};
}
TRAM_REGISTER_RESET(100, resetRealtimeCommands);

namespace {

constexpr std::string_view kModule = "settings";
constexpr int kChaseRows = 3;
constexpr int kChaseColumns = 40;

// ---- The engine's screen services ------------------------------------------------------

void showEngineMessage(std::string_view text) {
    // A string_view need not end in a zero byte, which %s relies on, so the text is copied into a
    // string first. Passing it as an argument also keeps a percent sign in the text from being
    // read as a format.
    const std::string copy(text);
    screen::showMessage("%s", copy.c_str());
}

// Answers 0 when no key is waiting, so the engine can poll without being held up in readKey.
int takeWaitingKey() {
    return screen::keyWaiting() != 0 ? screen::readKey() : 0;
}

// Translates the engine's part bits into the status window's own field bits. The tempo and meter
// part stands for two fields, so both parts together give transport, tempo and meter. The enables
// are updated even when no known part is set.
void refreshEngineStatus(int parts) {
    int fields = 0;
    if ((parts & platform::kStatusTransportPart) != 0) fields |= screen::kStatusTransport;
    if ((parts & platform::kStatusTempoMeterPart) != 0)
        fields |= screen::kStatusTempo | screen::kStatusMeter;
    screen::updateStatus(fields);
    updateEnables();
}

bool isRecordingNow() {
    return midi::isRecording();
}

bool isRewindOn() {
    return (store::trackTable.shuttleFlags & store::kShuttleRewind) != 0;
}

// Before a Play with Rewind on, the state at X is made ready so the restart needs none.
void prepareShuttleState() {
    if (isRewindOn()) midi::preparePreparedState(store::trackTable.shuttleRewindTime);
}

void afterTransportChange() {
    views::updatePositionWindow();
    views::nowMovedRefresh();
    updateEnables();
}

// ---- Chase mode ------------------------------------------------------------------------

screen::Window* openChaseWindow() {
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::DialogBoxes);
    // The window is centred with whole-number halves: on 25 rows by 80 columns it starts at row 12
    // - 1 = 11 and column 40 - 20 = 20.
    screen::Window* w = screen::createWindow(kChaseRows, kChaseColumns,
                                             screen::screenOutput.rows / 2 - kChaseRows / 2,
                                             screen::screenOutput.columns / 2 - kChaseColumns / 2);
    if (w == nullptr) return nullptr;
    screen::setWindowColours(w, colours.normal, colours.background);
    screen::clearWindow(w);
    screen::frameWindow(w, 'd', 0);
    constexpr std::string_view kTitle = "CHASE MODE";
    // The title has 10 characters, so it starts at column (40 - 10) / 2 = 15 of the top border.
    screen::setCursor(w, 0, (kChaseColumns - static_cast<int>(kTitle.size())) / 2);
    screen::writeRaw(w, kTitle);
    screen::refreshWindow(w);
    return w;
}

// Blanks columns 1 to 38 first, so nothing of the earlier text remains and the border in columns 0
// and 39 stays whole. A text of 9 characters then starts at column (40 - 9) / 2 = 15.
void showChaseState(screen::Window* w, std::string_view text) {
    screen::setCursor(w, 1, 1);
    screen::writeRaw(w, std::string(kChaseColumns - 2, ' '));
    screen::setCursor(w, 1, (kChaseColumns - static_cast<int>(text.size())) / 2);
    screen::writeRaw(w, text);
    screen::refreshWindow(w);
}

// Stands by, plays, stands by again after each MIDI Stop, until a key.
void runChaseLoop(screen::Window* w) {
    for (;;) {
        if (!midi::isPlaying()) {
            showChaseState(w, " Standby ");
            // Standby stays on screen while startPlayback runs, and the playing text follows only
            // after it reports success. A failure leaves the loop, which would otherwise try again
            // without end.
            if (!midi::startPlayback(false)) return;
            showChaseState(w, "\x1APLAYING\x1A");
            screen::updateStatus(screen::kStatusTransport);
        }
        // This may end playback; the next pass then finds nothing playing and goes back to
        // standby.
        realtimeIdle();
        if (screen::keyWaiting() != 0) {
            // The key is read only to remove it, so that the command loop does not take it for a
            // command afterwards.
            screen::readKey();
            if (midi::isPlaying()) midi::stopPlayback(false);
            return;
        }
        screen::waitOneTick();
    }
}

}  // namespace

void playCommand() {
    if (midi::isPlaying()) {
        midi::stopPlayback(false);
    } else {
        prepareShuttleState();
        midi::startPlayback(isRewindOn());
    }
    afterTransportChange();
}

void rewindAndPlayCommand() {
    if (midi::isPlaying()) {
        midi::stopPlayback(true);
    } else {
        prepareShuttleState();
        // Now moves to 0 before the engine starts, so that playing begins at the top of the song.
        time::setNow(0);
        midi::startPlayback(isRewindOn());
    }
    afterTransportChange();
}

void rewindAction() {
    // The take ends before isPlaying is asked, and Now is set only after both have been stopped,
    // so that stopping cannot move it away from the rewind target.
    stopTakeIfRecording();
    if (midi::isPlaying()) midi::stopPlayback(false);
    time::setNow(isRewindOn() ? store::trackTable.shuttleRewindTime : 0);
    afterTransportChange();
}

void chaseModeCommand() {
    const bool wasMidi = midi::clockSourceSetting() == 1;
    if (!wasMidi) {
        // Any answer but yes leaves here, before the song's setting or the interface has been
        // touched.
        if (screen::askYesNo("Change the Source Clock to MIDI?", 1) != 1) return;
        store::songSettings.clockSource = 1;
        mpu::mpuSetClockSource(1);
        views::noteWorkChanged();
    }
    screen::Window* w = openChaseWindow();
    if (w == nullptr) {
        // The failure is reported without returning, because a clock source switched above still
        // has to be switched away from MIDI below.
        internalError("Out of window memory", kModule, __LINE__);
    } else {
        // The loop wants key events only. The mask is pushed here and popped after the loop, so
        // the caller gets its own mask back whichever way the loop ended.
        screen::pushEventMask();
        screen::setEventMask(screen::kEventKey);
        runChaseLoop(w);
        screen::popEventMask();
        screen::destroyWindow(w);
    }
    if (!wasMidi) {
        store::songSettings.clockSource = 0;
        mpu::mpuSetClockSource(0);
    }
    screen::clearMessageLine();
    afterTransportChange();
    screen::updateStatus(screen::kStatusTransport);
    screen::redrawScreen();
}

void installRealtime() {
    platform::ForegroundHooks hooks;
    hooks.showMessage = showEngineMessage;
    hooks.clearMessage = screen::clearMessageLine;
    hooks.beep = screen::beep;
    hooks.takeKey = takeWaitingKey;
    hooks.waitTimerTicks = screen::waitTicks;
    hooks.waitWholeTimerTicks = screen::waitWholeTicks;
    hooks.waitBriefly = screen::waitOneTick;
    hooks.refreshStatus = refreshEngineStatus;
    hooks.askKeepTake = askKeepTake;
    platform::setForegroundHooks(hooks);
    midi::setPlayOptions(
        {.noRunningStatus = startup.isNoRunningStatus, .noteOffAs8n = startup.isNoteOffAs8n});
    // The reset runs before the slow-sending switch is set, so that it cannot undo it.
    sysx::resetSysexSend();  // also puts the librarian's sender behind playback's bank ring
    sysx::setSlowSysexSending(startup.isSlowSysexSending);
    // Functions are passed rather than their present results, so each query gets the state of that
    // moment.
    setTransportQuery({midi::isPlaying, isRecordingNow});
    // Starts from a copy of the hooks already installed and replaces two, so the others keep their
    // values.
    screen::StatusHooks status = screen::statusWindow.hooks;
    status.rewind = rewindAction;
    status.record = recordCommand;
    screen::setStatusHooks(status);
}

void realtimeIdle() {
    // Once, when the destination went away: MIDI goes nowhere from then on.
    if (const std::string lost = platform::takeMidiOutputLoss(); !lost.empty())
        screen::showMessage("%s", lost.c_str());
    // Playback can end inside playbackIdle with no command involved. Comparing the state before
    // and after catches that change, and the screen is then updated once rather than on every
    // pass.
    const bool wasPlaying = midi::isPlaying();
    midi::playbackIdle();
    if (wasPlaying != midi::isPlaying()) afterTransportChange();
    recordingIdleOnScreen();
    // Now follows the clock on screen; the view keeps it in sight one pass at a time, so
    // the rest of the idle work still runs while playing.
    if ((midi::isPlaying() || midi::isRecording()) &&
        time::nowTick() != realtimeCommands.shownNow) {
        // Remembering the tick spares the redraw on passes where the clock has not moved: with 480
        // shown, a pass at 480 does nothing and one at 481 updates the window and the view.
        realtimeCommands.shownNow = time::nowTick();
        views::updatePositionWindow();
        views::followActiveView();
    }
}

}  // namespace tram::app
