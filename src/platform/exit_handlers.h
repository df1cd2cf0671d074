// Exit handlers undo what start-up changed (directory, MIDI, terminal). They run
// once, newest first, on every way out that runs them: Quit, a fatal error, a
// quit signal taken through the normal path, or std::exit.
#pragma once

namespace tram {

using ExitHandler = void (*)();

void registerExitHandler(ExitHandler handler);
// Runs every registered handler newest first, each at most once; later calls do nothing
// until a handler is registered again.
void runExitHandlers();
// Forgets every handler without running it (tests).
void resetExitHandlers();

}  // namespace tram
