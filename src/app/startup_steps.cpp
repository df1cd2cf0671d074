#include "app/startup_steps.h"

#include <cstdio>
#include <string>

#include "app/command_loop.h"
#include "app/command_table.h"
#include "app/dump_macro_file.h"
#include "app/error_window.h"
#include "app/file_commands.h"
#include "app/interaction_hooks.h"
#include "app/options.h"
#include "app/realtime_commands.h"
#include "app/settings_file.h"
#include "app/song_files.h"
#include "app/status_source.h"
#include "app/support_files.h"
#include "app/switch_box_dialog.h"
#include "app/title_screen.h"
#include "config/settings_file.h"
#include "edit/clipboard.h"
#include "edit/event_filter.h"
#include "edit/search.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/disk_errors.h"
#include "platform/error_report.h"
#include "platform/exit_handlers.h"
#include "platform/foreground_wake.h"
#include "platform/input_source.h"
#include "platform/input_wait.h"
#include "platform/midi_system.h"
#include "platform/state_reset.h"
#include "platform/term_input.h"
#include "platform/term_session.h"
#include "screen/colour_roles.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/status_window.h"
#include "screen/window.h"
#include "setup/setup_program.h"
#include "store/heapmem.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "sysx/comments.h"
#include "sysx/dump_macros.h"
#include "sysx/sysx_banks.h"
#include "time/meter_map.h"
#include "time/region_memory.h"
#include "time/tempo_map.h"
#include "time/time_format.h"
#include "views/event_view.h"
#include "views/measure_view.h"
#include "views/note_view.h"
#include "views/position_window.h"
#include "views/track_view.h"
#include "views/view_framework.h"
#include "workfile/load_status.h"

namespace tram::app {

namespace {

struct StartupStepsState {
    std::string midiLine;  // where MIDI goes, told on the message line once start-up is done
};
StartupStepsState steps;

void resetStartupSteps() {
    steps = {};
}
TRAM_REGISTER_RESET(100, resetStartupSteps);

constexpr std::uint32_t kHeapMinimumParagraphs = 250;
constexpr std::uint32_t kHeapMaximumParagraphs = 0xFFFF;

void copyColourRoles() {
    for (int role = 0; role < screen::kColourUseCount; ++role) {
        const auto& entry = config::settingsFile.config.colours[static_cast<std::size_t>(role)];
        screen::setRoleColours(static_cast<screen::ColourUse>(role),
                               {entry.highlighted, entry.normal, entry.background});
    }
}

// After the terminal is back, on the user's own screen.
void closeTheScreen() {
    platform::closeTerminalSession();
    std::printf("%s\n%s", kClosingNotice, commandLoop.closingNotice.c_str());
    std::fflush(stdout);
    // The message line had room for a short form only.
    if (const std::string nowhere = platform::midiNowhereNotice(); !nowhere.empty())
        std::fprintf(stderr, "%s\n", nowhere.c_str());
}

// Draws straight on the root window, because the probe runs before the standing windows are made.
// Start-up waits here until a key comes; which key it was does not matter.
void showNoInterfaceBanner() {
    screen::Window* root = screen::windows.root;
    screen::clearWindow(root);
    screen::setCursor(root, 0, 0);
    for (const char* text : kNoInterfaceBanner) screen::writeText(root, text);
    screen::refreshWindow(root);
    screen::beep();
    screen::readKey();
    screen::clearWindow(root);
}

// What a load says while it runs ("Not a Trambelo 2.0 file. . .", the
// translation's progress) goes to the message line; empty text clears it.
// " please wait " is the transient box, gone at the redraw after the load, so
// it neither stays on the line nor covers what the line said before.
void showLoadText(std::string_view text) {
    if (text.empty()) {
        screen::clearMessageLine();
        return;
    }
    if (text == workfile::kPleaseWait) {
        screen::showPleaseWait();
        return;
    }
    // A string_view need not end in a null character, so the length goes along as the precision,
    // which printf-style formats take as an int.
    screen::showMessage("%.*s", static_cast<int>(text.size()), text.data());
}

// Fits updateEnables to the hook's signature; both arguments are ignored because the enables are
// worked out afresh.
void viewSwitched(int, int) {
    updateEnables();
}

}  // namespace

std::optional<int> openTheTerminal() {
    startErrorReporting();
    platform::SessionOptions options;
    // The two flags are opposites: with interceptBreakKeys true, keepCtrlCSignal is false and
    // Ctrl-C arrives as a key.
    options.keepCtrlCSignal = !startup.interceptBreakKeys;
    options.wantMouse = startup.isMouseAllowed;
    Result<Done> opened = platform::openTerminalSession(options);
    if (!opened) {
        // No screen or error window exists yet, so the reason goes to stderr as plain text.
        std::fprintf(stderr, "%s\n", opened.error().detail.c_str());
        return 1;
    }
    platform::setInputSource(&platform::terminalInputSource());
    return std::nullopt;
}

// Before the heap and the error window: a syntax error ends start-up through the fatal
// path, which prints its lines once the terminal is back.
std::optional<int> loadTheDumpMacros() {
    if (startup.skipDumpMacroFile) return std::nullopt;
    if (!loadDumpMacroFile(findSupportFile(sysx::kMacroFileName)))
        fatalError("Syntax error", "Sysx Dump Request Macro File");
    return std::nullopt;
}

std::optional<int> createTheHeap() {
    if (store::createHeap(kHeapMinimumParagraphs, kHeapMaximumParagraphs, startup.memoryReserve))
        return std::nullopt;
    // closeTheScreen is not registered until a later step, so the terminal must be given back
    // here, before the message is printed.
    platform::closeTerminalSession();
    std::printf("Not enough memory\n");
    return 1;
}

// The terminal session was opened with Ctrl-C as an ordinary key unless
// option C asked to keep it a signal; nothing more to install.
std::optional<int> takeTheBreakKeys() {
    return std::nullopt;
}

std::optional<int> handOverMouseAllowed() {
    screen::setMouseAllowed(startup.isMouseAllowed);
    return std::nullopt;
}

// Runs after handOverMouseAllowed, so the mouse flag is already set when initMouse is called.
std::optional<int> initialiseTheScreen() {
    copyColourRoles();
    if (screen::initScreen() == nullptr) fatalError("Not enough memory");
    screen::initMouse();
    return std::nullopt;
}

// Comes after the screen has been made, so an exit from the terminal or heap step does not run
// closeTheScreen.
std::optional<int> registerTheScreenExit() {
    registerExitHandler(closeTheScreen);
    return std::nullopt;
}

std::optional<int> hideTheCursor() {
    screen::normalCursor();
    screen::hideCursor();
    screen::setMousePosition(screen::windows.root, 0, 0);
    return std::nullopt;
}

// Choice 7 ends start-up with code 0, so the exit handlers put the terminal back.
// After choice 6 the screens take the colours as they now stand.
std::optional<int> runTheSetup() {
    if (!startup.runSetupFirst) return std::nullopt;
    if (setup::runSetup(writeConfiguration) == setup::SetupChoice::Quit) return 0;
    copyColourRoles();
    return std::nullopt;
}

std::optional<int> showTheTitle() {
    showTitleScreen();
    return std::nullopt;
}

std::optional<int> makeTheErrorWindow() {
    createErrorWindow();
    return std::nullopt;
}

std::optional<int> initialiseTheDriver() {
    platform::startMidiSystem();
    steps.midiLine = platform::midiStartLine(platform::kMinimumColumns);
    mpu::useMpuPort(mpu::systemMpuPort());
    mpu::mpuInstall(config::settingsFile.config.mpuIrq & 7, config::settingsFile.config.mpuPort);
    // All End, MIDI Stop and queued banks wake the input wait at once instead of a tick later.
    const int wakeFd = platform::foregroundWakeFd();
    if (wakeFd >= 0)
        platform::addWakeDescriptor(wakeFd, [](int) { platform::drainForegroundWake(); });
    return std::nullopt;
}

std::optional<int> probeTheInterface() {
    startup.isMpuPresent = false;
    for (int attempt = 0; attempt < mpu::kInitAttempts && !startup.isMpuPresent; ++attempt)
        startup.isMpuPresent = mpu::mpuInit();
    if (!startup.isMpuPresent) showNoInterfaceBanner();
    return std::nullopt;
}

// Installing and registering the removal belong together, so that the handler does not outlast the
// program's run.
std::optional<int> installTheDiskErrors() {
    platform::installDiskErrorHandler();
    registerExitHandler(platform::removeDiskErrorHandler);
    return std::nullopt;
}

std::optional<int> selectMusicalTime() {
    time::setTimeFormat(0);
    return std::nullopt;
}

std::optional<int> createTheStandingWindows() {
    store::resetSongSettings();
    screen::Window* root = screen::windows.root;
    const screen::RoleColours frame = screen::roleColours(screen::ColourUse::BorderFrame);
    screen::setWindowColours(root, frame.normal, frame.background);
    screen::clearWindow(root);
    const bool made = views::createViewWindow() && screen::createStatusWindow() != 0 &&
                      views::createPositionWindow() && screen::createMessageLine() != 0;
    if (!made) fatalError("Not enough memory");
    screen::createStatusButtons();
    screen::clearMessageLine();
    workfile::setLoadStatusSink(showLoadText);
    screen::frameAround(root, views::viewWindow(), ' ', ' ');
    screen::frameAround(root, screen::statusWindow.window, ' ', ' ');
    return std::nullopt;
}

std::optional<int> createTheMenuBar() {
    if (!createCommandMenuBar()) fatalError("Not enough memory");
    return std::nullopt;
}

std::optional<int> sendTheClockRate() {
    if (startup.isMpuPresent) mpu::mpuSetClockToHostInterval(mpu::clockToHostInterval());
    return std::nullopt;
}

std::optional<int> createTheTrackTable() {
    store::resetTrackTable();
    return std::nullopt;
}

std::optional<int> createTheMaps() {
    time::resetMeterMap();
    time::resetTempoMap();
    // The interface hears the new song's tempo, meter and the rest of what a reset forgets.
    if (startup.isMpuPresent) mpu::mpuResync();
    return std::nullopt;
}

// The editing filter and Search's own filter, which Search Again uses as they stand.
std::optional<int> resetTheEventFilters() {
    edit::resetEventFilter();
    edit::resetSearchFilters();
    return std::nullopt;
}

std::optional<int> clearClipboardAndUndo() {
    edit::clearClipboard();
    store::clearUndo();
    return std::nullopt;
}

std::optional<int> initialiseTheStatusWindow() {
    // Time and pitch fields read the song's format; the status hooks then take the status part.
    installInteractionHooks();
    installStatusHooks();
    installRealtime();
    screen::updateStatus(screen::kStatusAll);
    screen::setBeforeRedrawHook(views::drawStandingWindows);
    return std::nullopt;
}

std::optional<int> createTheComments() {
    sysx::resetComments();
    return std::nullopt;
}

std::optional<int> clearLibrarianAndRegions() {
    sysx::resetSysexBanks();
    time::resetRegionMemory();
    return std::nullopt;
}

std::optional<int> drawTheMarkers() {
    if (views::viewFramework.views[views::kNoteView] == nullptr) views::resetNoteView();
    if (!views::createNoteViewWindows()) fatalError("Not enough memory");
    views::updatePositionWindow(true);
    screen::redrawScreen();
    return std::nullopt;
}

std::optional<int> openTheTrackView() {
    if (views::viewFramework.views[views::kTrackView] == nullptr) views::resetTrackView();
    if (views::viewFramework.views[views::kEventView] == nullptr) views::resetEventView();
    if (views::viewFramework.views[views::kMeasureView] == nullptr) views::resetMeasureView();
    views::setViewHooks({isPlaying, isRecording, viewSwitched, switchBoxCommand});
    views::setSpaceNotPlay(startup.isSpaceNotPlay);
    if (!views::openActiveView()) fatalError("Not enough memory");
    if (!steps.midiLine.empty()) screen::showMessage("%s", steps.midiLine.c_str());
    updateEnables();
    return std::nullopt;
}

// Without a name the empty song stays. The load's outcome is not tested: the view, status and
// position are brought up to date either way, and a failed load does not end start-up. The redraw
// comes last so that it shows all three.
std::optional<int> loadTheNamedWorkFile() {
    if (startup.workFileName.empty()) return std::nullopt;
    loadSongFile(startup.workFileName);
    views::refreshActiveView();
    screen::updateStatus(screen::kStatusAll);
    views::updatePositionWindow(true);
    screen::redrawScreen();
    return std::nullopt;
}

std::optional<int> runTheCommandLoop() {
    // The int becomes an optional that holds a value, so even exit code 0 ends runProgram's loop
    // over the steps.
    return runCommandLoop();
}

}  // namespace tram::app
