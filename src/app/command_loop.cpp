#include "app/command_loop.h"

#include <filesystem>
#include <string_view>

#include "app/auto_save.h"
#include "app/command_table.h"
#include "app/memory_map_command.h"
#include "app/options.h"
#include "app/realtime_commands.h"
#include "app/screen_dump.h"
#include "app/song_files.h"
#include "midi/playback.h"
#include "mpu/mpu_service.h"
#include "platform/input_source.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/mouse.h"
#include "screen/sound.h"
#include "screen/status_window.h"
#include "store/work_changed.h"
#include "time/refresh_requests.h"
#include "views/position_window.h"
#include "views/status_refresh.h"
#include "views/view_framework.h"

namespace tram::app {

CommandLoopState commandLoop;

void resetCommandLoop() {
    commandLoop = {};
}
TRAM_REGISTER_RESET(100, resetCommandLoop);

namespace {

using platform::KeyCode;

constexpr std::string_view kMenuLetters = "FRMGETVS";

struct MenuTopicState {
    bool isPushed = false;  // the menu hook's topic is on the help stack
};
MenuTopicState menuTopic;

void resetMenuTopic() {
    menuTopic = {};
}
TRAM_REGISTER_RESET(100, resetMenuTopic);

// The topic of the highlighted or running item, so F1 there explains it.
void menuHelpHook(std::optional<std::string_view> title, std::optional<std::string_view> item) {
    if (menuTopic.isPushed) screen::popHelpTopic();
    menuTopic.isPushed = false;
    if (!title) return;
    std::string topic(*title);
    if (item && !item->empty()) topic += " " + std::string(topicItemText(*title, *item));
    menuTopic.isPushed = screen::pushHelpTopic(topic) != 0;
}

bool isShiftHeld() {
    return (screen::shiftState() & (screen::kShiftLeft | screen::kShiftRight)) != 0;
}

// Many terminals keep F1 for their own help, so Shift-F1 opens help as well.
bool isHelpKey(int key) {
    return key == KeyCode::F1 || key == KeyCode::ShiftF1;
}

// F1 and Ctrl-F1 are handled where they are read. Inside their own action the
// keys pass through, so help cannot open help and the dump cannot start
// inside its own dialog.
bool isKeyAction(int key) {
    return !commandLoop.isInKeyAction && (isHelpKey(key) || key == KeyCode::CtrlF1);
}

void runKeyAction(int key) {
    // Ctrl-F1 alone is swallowed; with Shift it is the screen dump.
    const bool wantsDump = key == KeyCode::CtrlF1 && isShiftHeld();
    commandLoop.isInKeyAction = true;
    if (isHelpKey(key))
        screen::showHelpForCurrentTopic();
    else if (wantsDump)
        screenDumpCommand();
    commandLoop.isInKeyAction = false;
}

// The first taker ends the search, and a click that nobody takes beeps. The -1 stands where
// dispatchEvent passes a key.
void dispatchMouse() {
    screen::MenuBar& bar = menuBar();
    if (bar.window != nullptr && screen::mouseInWindow(bar.window, 1) != 0) {
        screen::runMenuBar(bar, -1);
        return;
    }
    if (views::positionWindowMouse()) return;
    if (screen::statusButton(-1) != 0) return;
    screen::beep();
}

void runActiveViewOnce() {
    commandLoop.isInViewRun = true;
    commandLoop.viewBaseMaskDepth = screen::events.maskDepth;
    const int key = views::runActiveView();
    commandLoop.isInViewRun = false;
    dispatchEvent(key);
    // A command that changed the offset, a map or the key leaves its mark at once, not at the
    // next pause in typing.
    views::showRequestedStatusFields();
}

std::uint64_t monotonicSeconds() {
    // There are 18.2 ticks to a second, kept in whole numbers: 1092 ticks give 10920 / 182 = 60
    // seconds. Widening to 64 bits comes first so that the multiplication does not overflow.
    return static_cast<std::uint64_t>(screen::readTicks()) * 10 / 182;
}

}  // namespace

void endProgram(int exitCode) {
    commandLoop.isEnding = true;
    commandLoop.exitCode = exitCode;
}

void addClosingNotice(const std::string& line) {
    commandLoop.closingNotice += line;
    commandLoop.closingNotice += '\n';
}

// Peeking can run a whole help screen or dump: such keys are used up here, and 1 is returned only
// for input the caller should read.
int commandKeyWaiting() {
    if (commandLoop.hasPushedKey) return 1;
    for (;;) {
        if (screen::biosKeyWaiting() == 0) return 0;
        if (screen::keyboard.keys.empty()) return 1;  // the quit request
        const int key = screen::keyboard.keys.front().code;
        if (!isKeyAction(key)) return 1;
        // Taken off the queue before the action runs, because inside it isKeyAction is false and
        // the same key would be read as input to the help or the dump.
        screen::takeQueuedKey();
        runKeyAction(key);
    }
}

int commandReadKey() {
    if (commandLoop.hasPushedKey) {
        commandLoop.hasPushedKey = false;
        return commandLoop.pushedKey;
    }
    while (commandKeyWaiting() == 0) screen::waitOneTick();
    // A key pushed back during the wait goes ahead of the queue. The second call returns it from
    // the first branch, so the recursion is one level deep.
    if (commandLoop.hasPushedKey) return commandReadKey();
    return screen::biosReadKey();
}

void pushBackKey(int key) {
    // There is one slot: a second push before the next read replaces the first key.
    commandLoop.pushedKey = key;
    commandLoop.hasPushedKey = true;
}

bool isAtTopLevelWait() {
    return commandLoop.isInViewRun && !views::viewFramework.isEditBusy &&
           screen::events.maskDepth <= commandLoop.viewBaseMaskDepth + 1;
}

void commandIdle() {
    if (commandLoop.idleObserver != nullptr) commandLoop.idleObserver();
    realtimeIdle();
    if (time::takeViewsRedraw()) {
        views::updatePositionWindow();
        views::refreshActiveView();
    }
    views::showRequestedStatusFields();
    // Auto-save may write and report: never inside a box or dialog of a half-done command.
    if (isAtTopLevelWait()) autoSaveFromIdle(monotonicSeconds(), isRecording());
}

namespace {
// How long the wait may sleep before the idle work is due: a tick while the engine plays or
// records (Now, All End and the auto-shuttle are followed on screen), else until the
// auto-save timer has something to do, if ever.
int commandIdleDelay() {
    if (midi::isPlaying() || isRecording()) return platform::millisecondsToNextTick();
    return autoSaveDelayMs(monotonicSeconds());
}
}  // namespace

int dispatchedKey(int key) {
    return key == KeyCode::Space && !startup.isSpaceNotPlay ? KeyCode::F4 : key;
}

void dispatchEvent(int key) {
    updateEnables();
    if (key == KeyCode::Quit) {
        leaveOnQuitSignal();
        return;
    }
    key = dispatchedKey(key);
    if (key == KeyCode::CtrlG) {
        screen::beep();
        return;
    }
    if (screen::isAltLetter(key) != 0 &&
        kMenuLetters.find(static_cast<char>(screen::altLetter(key))) != std::string_view::npos) {
        screen::runMenuBar(menuBar(), screen::altLetter(key));
        return;
    }
    if (key == KeyCode::AltD) {
        memoryMapCommand();
        return;
    }
    if (isHelpKey(key)) {
        screen::showHelpForCurrentTopic();
        return;
    }
    if (key == screen::kMouseEventCode) {
        dispatchMouse();
        return;
    }
    if (screen::menuHotKey(menuBar(), key) != 0) return;
    if (screen::statusButton(key) != 0) return;
    screen::beep();
}

void leaveOnQuitSignal() {
    // Silences the interface: play and record stop, held notes get their note-offs.
    mpu::mpuRemove();
    if (!store::isWorkChanged()) {
        endProgram(0);
        return;
    }
    // The directory is the one the file selector or Drive left, so the notice names it.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    const Result<Done> saved = writeAutoSave();
    if (saved) {
        addClosingNotice("The song had changed: it was saved in " +
                         (dir / kAutoSaveFileName).string() + ".");
        endProgram(0);
        return;
    }
    addClosingNotice("The song had changed, and " + std::string(kAutoSaveFileName) +
                     " could not be written in " + dir.string() + ": " + saved.error().detail);
    endProgram(1);
}

void installLoopHooks() {
    screen::setKeyReader(commandReadKey);
    screen::setKeyPeek(commandKeyWaiting);
    screen::setIdleHook(commandIdle);
    screen::setIdleDelayHook(commandIdleDelay);
    screen::setMenuHook(menuHelpHook);
}

int runCommandLoop() {
    installLoopHooks();
    while (!commandLoop.isEnding) runActiveViewOnce();
    const int active = views::viewFramework.activeView;
    if (active >= 0 && active < views::kViewKinds)
        if (views::View* view = views::viewFramework.views[static_cast<std::size_t>(active)])
            view->close();
    return commandLoop.exitCode;
}

}  // namespace tram::app
