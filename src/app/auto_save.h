// The auto-save timer as the program runs it: counted on the monotonic clock
// (so a change of the wall clock neither triggers nor delays a save), run only
// from the views' top-level wait and never while recording, and shown on the
// message line while it writes. The interval is the song's setting in minutes.
#pragma once
#include <cstdint>

namespace tram::app {

// True when runAutoSaveTimer would write now: the interval is on, the first
// time was taken, the work changed and the interval has passed.
bool isAutoSaveDue(std::uint64_t nowSeconds);

// What the idle hook calls at the top-level wait, with the monotonic clock's
// seconds: nothing while recording;
// otherwise the timer, with "Auto-Save in progress" shown while it saves.
void autoSaveFromIdle(std::uint64_t nowSeconds, bool isRecording);

// Milliseconds until the timer next has something to do, so the wait can sleep that long;
// -1 while it has nothing (off, or no change since the last save: a change comes from a
// command, after which the idle hook runs again anyway).
int autoSaveDelayMs(std::uint64_t nowSeconds);

}  // namespace tram::app
