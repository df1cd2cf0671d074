#include "app/startup.h"

#include <cstdio>
#include <string>

#include "app/options.h"
#include "app/settings_file.h"
#include "app/start_directory.h"
#include "app/startup_steps.h"
#include "app/support_files.h"
#include "platform/program_location.h"
#include "platform/state_reset.h"
#include "screen/help_topics.h"
#include "screen/help_window.h"

namespace tram::app {

namespace {

struct StartupSequenceState {
    std::vector<std::string> words;  // the command line, program name first
};
StartupSequenceState sequence;

void resetStartupSequence() {
    sequence = {};
}
TRAM_REGISTER_RESET(100, resetStartupSequence);

std::optional<int> rememberProgramPath() {
    startup.programPath = sequence.words.empty() ? std::string() : sequence.words.front();
    startup.programDirectory = platform::programDirectory(startup.programPath);
    return std::nullopt;
}

std::optional<int> readSettingsFile() {
    readConfiguration();
    return std::nullopt;
}

// Nothing else has been started yet, so an unknown letter simply ends here.
std::optional<int> parseCommandLine() {
    std::vector<std::string_view> words;
    for (std::size_t i = 1; i < sequence.words.size(); ++i) words.push_back(sequence.words[i]);
    switch (infoRequested(words)) {
        case InfoRequest::Help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case InfoRequest::Version:
            std::fputs(kVersionText, stdout);
            return 0;
        case InfoRequest::None:
            break;
    }
    auto parsed = parseOptions(words, startup);
    if (parsed) return std::nullopt;
    std::string message = unknownOptionMessage(parsed.error().detail.front());
    std::fputs(message.c_str(), stderr);
    std::fputs(kHelpHint, stderr);
    std::fflush(stderr);
    return 1;
}

std::optional<int> applyConfiguredSwitchBox() {
    applySwitchBox(config::settingsFile.config.switchBox);
    return std::nullopt;
}

// The exit handler is registered only when there is a directory to go back to.
std::optional<int> rememberTheStartDirectory() {
    rememberStartDirectory();
    return std::nullopt;
}

std::optional<int> changeToWorkFileDirectory() {
    changeToDefaultDirectory(config::defaultDirectory(config::settingsFile.config));
    return std::nullopt;
}

// Until here F1 beeps, so the setup screens, which run earlier, have no help.
std::optional<int> openTheHelpSystem() {
    screen::initHelp(screen::kHelpFileName, findSupportFile);
    screen::setHelpDisplay(screen::showHelp);
    return std::nullopt;
}

// Legend: what the step does, and its function (nullptr until its subsystem
// joins start-up). What a not-joined step must do, and which start-up value it
// reads, is said in its comment.
constexpr StartupStep kSteps[] = {
    {"remember the program path", rememberProgramPath},
    {"read the settings file", readSettingsFile},
    {"parse the options", parseCommandLine},
    // Terminal: at least 80x25 text cells.
    {"check the video mode", openTheTerminal},
    // Unless startup.skipDumpMacroFile; a syntax error in the file is fatal.
    {"load the dump-request macro file", loadTheDumpMacros},
    // Minimum 250 paragraphs, maximum 0xFFFF, reserve startup.memoryReserve;
    // failure prints "Not enough memory" and a line end on stdout, exit code 1.
    {"create the handle heap", createTheHeap},
    // Unless !startup.interceptBreakKeys; the shell puts the old handling back.
    {"install the break-key interceptors", takeTheBreakKeys},
    {"hand the mouse-allowed flag to the screen manager", handOverMouseAllowed},
    // Failure is fatal with "Not enough memory".
    {"initialise the screen manager and its full-screen window", initialiseTheScreen},
    // Restores the normal attribute, clears, writes the closing notice.
    {"register the screen exit handler", registerTheScreenExit},
    {"set the cursor shape, hide the cursor and home the mouse pointer", hideTheCursor},
    // When startup.runSetupFirst; its choice 7 ends the program with code 0.
    {"run the configuration setup", runTheSetup},
    {"show the title screen", showTheTitle},
    // From here on fatal errors appear in a window.
    {"create the error window", makeTheErrorWindow},
    // IRQ and port from config::settingsFile.config; registers the exit handler that removes it.
    {"initialise the MPU-401 driver", initialiseTheDriver},
    // Five attempts; sets startup.isMpuPresent or shows the missing-interface banner.
    {"probe for the MPU-401", probeTheInterface},
    // Registers the exit handler that restores the previous one.
    {"install the disk-error handler", installTheDiskErrors},
    {"select the measure:beat:tick time format", selectMusicalTime},
    {"reset the playback settings and create the standing windows", createTheStandingWindows},
    {"create the menu bar from the command table", createTheMenuBar},
    // Only when startup.isMpuPresent.
    {"send the default clock-to-host rate", sendTheClockRate},
    {"reset the event filter", resetTheEventFilters},
    // The help window, hidden; the file is looked for at each F1.
    {"open the help system", openTheHelpSystem},
    {"create the track table", createTheTrackTable},
    {"create the meter and tempo maps", createTheMaps},
    {"clear the clipboard and the undo store", clearClipboardAndUndo},
    {"initialise the status window", initialiseTheStatusWindow},
    {"create the comments text", createTheComments},
    {"initialise the librarian and clear the region slots", clearLibrarianAndRegions},
    {"apply the switch box", applyConfiguredSwitchBox},
    {"initialise the note view, refresh the screen and draw the markers", drawTheMarkers},
    {"remember the start directory", rememberTheStartDirectory},
    {"change to the default work-file directory", changeToWorkFileDirectory},
    {"open the track view", openTheTrackView},
    // startup.workFileName, as the Load command does (".WRK" added without extension).
    {"load the work file named on the command line", loadTheNamedWorkFile},
    // Never returns: Quit ends the program with code 0.
    {"run the command loop", runTheCommandLoop},
};

}  // namespace

std::span<const StartupStep> startupSteps() {
    return kSteps;
}

std::vector<std::string_view> stepsNotJoined() {
    std::vector<std::string_view> names;
    for (const StartupStep& step : kSteps)
        if (step.run == nullptr) names.push_back(step.name);
    return names;
}

int runProgram(int argc, const char* const* argv) {
    sequence.words.assign(argv, argv + argc);
    for (const StartupStep& step : kSteps) {
        if (step.run == nullptr) continue;
        if (std::optional<int> exitCode = step.run()) return *exitCode;
    }
    // Reached only while the command loop has not joined.
    std::printf(
        "trambelo: start-up ran; %zu of %zu steps are not built yet, the command loop "
        "among them, so the program ends here.\n",
        stepsNotJoined().size(), std::size(kSteps));
    return 0;
}

}  // namespace tram::app
