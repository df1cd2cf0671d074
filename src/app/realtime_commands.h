// The Realtime menu's playing commands (Play, Rewind & play, Chase mode), the status
// window's rewind action, and what the command loop's idle hook does for playback: the
// engine's duties, the transport field and Now following the clock on screen.
#pragma once
#include "store/event_list.h"

namespace tram::app {

struct RealtimeCommandsState {
    store::Tick shownNow = 0;  // the Now the screen last followed to while playing
};
extern RealtimeCommandsState realtimeCommands;
void resetRealtimeCommands();

void playCommand();
void rewindAndPlayCommand();
void chaseModeCommand();
// The status window's W: stop, then Now to the auto-shuttle X time (0 without Rewind).
void rewindAction();

// Start-up, once the status window exists: the engine's screen services, the transport
// query, the command-line options playback and the librarian read, the rewind action.
void installRealtime();
// From the command loop's idle hook.
void realtimeIdle();

}  // namespace tram::app
