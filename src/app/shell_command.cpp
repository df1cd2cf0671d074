/*
 * Runs a shell or script on the user's terminal and then restores the program around it.
 * Everything that can refuse or cancel comes first, while the screen is still up. Then handOver
 * releases the mouse, the MPU driver and the terminal, the child runs, and takeBack reclaims them.
 * Messages in between must go straight to the terminal. Last comes the offer to load the work file
 * again if its modification time moved forward.
 */
#include "app/shell_command.h"

#include <cstdlib>
#include <filesystem>

#include "app/file_commands.h"
#include "app/options.h"
#include "app/saving_changes.h"
#include "app/song_files.h"
#include "config/settings_file.h"
#include "mpu/mpu_service.h"
#include "platform/child_process.h"
#include "platform/disk_errors.h"
#include "platform/error_report.h"
#include "platform/rename_file.h"
#include "platform/term_input.h"
#include "platform/term_session.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/window.h"
#include "store/undo.h"

namespace tram::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptNames[] = {"TRAMSHEL.BAT", "tramshel.bat"};

// Written after the terminal is handed over, so it lands on the user's own screen.
void writeBanner() {
    // Twice the screen height in line ends scrolls the old contents away: 25 rows give 50. The 25
    // also serves when there is no root window.
    const int rows = screen::windows.root ? screen::windowRows(screen::windows.root) : 25;
    std::string text(static_cast<std::size_t>(2 * rows), '\n');
    text += "Loading the command shell...\n";
    text += "Enter 'exit' at the shell prompt to return to Trambelo\n\n";
    platform::writeToTerminal(platform::terminalFd(), text);
}

// For use between handOver and takeBack, when the program's own windows are not available. It
// waits for a key so that the redraw does not wipe the text before it is read.
void writeFailure(const std::string& text) {
    platform::writeToTerminal(platform::terminalFd(),
                              "\n====> ERROR " + text + "\n<Please press a key to continue>\a");
    // Keys typed before, or the terminal's answers to the mode changes, are not the key.
    platform::discardTerminalInput();
    platform::waitForKeyOnTerminal(platform::terminalFd());
}

// The mouse and cursor are dealt with while the session is still active, so suspending it comes
// last. The undo store is emptied here, so nothing done before the shell can be undone afterwards.
void handOver() {
    screen::hideMouse();
    store::clearUndo();
    screen::saveMouseState();
    mpu::mpuRemove();
    screen::showCursor();
    platform::suspendTerminalSession();
}

// What was typed or clicked before the hand-over means nothing now.
void forgetInput() {
    platform::discardTerminalInput();
    screen::keyboard.keys.clear();
    screen::restoreMouseState();
    screen::mouse.isDown.fill(false);
    screen::mouse.pressCount.fill(0);
    screen::mouse.unseenPresses.fill(0);
}

// Undoes handOver, starting with the terminal because the screen calls need it. The driver must be
// installed again before resyncAfterLoad sends it the song's settings. The mask limits the
// interrupt number to 0 to 7, so 9 would become 1.
void takeBack(bool wasInterfacePresent) {
    platform::resumeTerminalSession();
    screen::hideCursor();
    forgetInput();
    screen::showMouse();
    mpu::mpuInstall(config::settingsFile.config.mpuIrq & 7, config::settingsFile.config.mpuPort);
    if (wasInterfacePresent) resyncAfterLoad();
    redrawEverything();
}

// The user has chosen the file's version: loading it asks nothing about saving,
// whose default Yes would write the old song over the file just changed.
void offerReload(const std::string& name, long long before) {
    if (name.empty() || !platform::isRegularFile(name)) return;
    // An equal or older time counts as unchanged, so a file replaced by an older copy brings no
    // question.
    if (platform::modificationTime(name) <= before) return;
    // Only an explicit Yes loads the file; No and cancel both keep the song in memory.
    if (screen::askYesNo("Your work file changed in the shell.  Re-load it?", 0) != 1) return;
    loadSongFile(name);
    redrawEverything();
}

}  // namespace

std::optional<std::string> chooseShell(const char* shellVariable) {
    // getenv gives null when the variable is unset, so that test has to come before the path is
    // used.
    if (shellVariable != nullptr && platform::isRunnableProgram(shellVariable))
        return shellVariable;
    if (platform::isRunnableProgram(kFallbackShell)) return std::string(kFallbackShell);
    return std::nullopt;
}

std::optional<std::string> findShellScript() {
    for (const char* name : kScriptNames)
        if (platform::isRegularFile(name)) return std::string(name);
    return std::nullopt;
}

std::optional<std::string> scriptArgument(const std::string& workFile) {
    if (workFile.empty()) return std::nullopt;
    std::error_code ec;
    fs::path path = fs::absolute(workFile, ec);
    // If the absolute path cannot be worked out, the name is passed on as it stands. For
    // /songs/My.Song.WRK the result is /songs/My.Song.
    if (ec) path = workFile;
    return path.replace_extension().string();
}

std::vector<std::string> shellWords(const std::string& shell,
                                    const std::optional<std::string>& script,
                                    const std::string& workFile) {
    // With a script the chosen shell is ignored: the script always runs under the fallback shell.
    // The argument is left out altogether when there is no current file, rather than passed as an
    // empty word.
    if (!script) return {shell};
    std::vector<std::string> words = {kFallbackShell, *script};
    if (std::optional<std::string> argument = scriptArgument(workFile)) words.push_back(*argument);
    return words;
}

void shellCommand() {
    const std::optional<std::string> shell = chooseShell(std::getenv("SHELL"));
    if (!shell) {
        reportError("Cannot find COMMAND.COM", "Unable to load command shell");
        return;
    }
    std::optional<std::string> script = findShellScript();
    if (script) {
        const int answer = screen::askYesNo("I found a TRAMSHEL.BAT file.  Run it?", 1);
        // A negative answer cancels the whole command, while No drops the script and goes on to a
        // plain shell.
        if (answer < 0) return;
        if (answer == 0) script.reset();
    }
    // A disk failure during the lookup also looks like a script that is not there, so the error
    // record is checked before going on.
    if (!script && platform::diskError()) {
        reportError(platform::diskErrorText(), "Cannot open shell");
        platform::clearDiskError();
        return;
    }
    if (!confirmDiscardingChanges()) return;
    const std::string name = currentFileName();
    // Read after the save question, so a save made there is not taken for a change made in the
    // shell.
    const long long before = name.empty() ? 0 : platform::modificationTime(name);
    const bool wasInterfacePresent = startup.isMpuPresent;
    handOver();
    writeBanner();
    const Result<Done> ran =
        platform::runOnTerminal(shellWords(*shell, script, name), platform::terminalFd());
    // A disk error is held back until takeBack has restored the screen, because reportError is
    // used for it. Other failures are written to the bare terminal at once.
    const bool isDiskError = !ran && platform::diskError();
    if (!ran && !isDiskError) writeFailure(ran.error().detail);
    takeBack(wasInterfacePresent);
    if (isDiskError) {
        reportError(platform::diskErrorText(), "Cannot open shell");
        platform::clearDiskError();
    }
    // A quit signal during the child ends the program through the command loop.
    if (platform::isQuitRequested()) return;
    offerReload(name, before);
}

}  // namespace tram::app
