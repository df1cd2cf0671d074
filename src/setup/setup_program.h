// The configuration setup: the main screen and its seven choices, run before
// the rest of start-up on the configuration record. Saving is the caller's, so
// the notice of a failed write stays with the program's other settings texts.
#pragma once

namespace tram::setup {

enum class SetupChoice {
    StartProgram,  // 6: go on with the changed settings
    Quit,          // 7: end the program with code 0
};

// Writes the configuration file; a failure is told by the callee.
using SaveSettings = bool (*)();

// Runs the main screen until choice 6 or 7. The root window is white on black
// while it runs; its colours, the text cursor and the mouse pointer are put
// back afterwards.
SetupChoice runSetup(SaveSettings save);

}  // namespace tram::setup
