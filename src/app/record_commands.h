// The Realtime menu's recording commands (Record, Rewind & record), "Keep take?" asked for
// the engine, and what the screen does once a take has ended: the song's totals, the views
// and the position window follow the kept take.
#pragma once

namespace tram::app {

void recordCommand();
void rewindAndRecordCommand();
// For the engine's foreground hooks: 1 keep, 0 drop, -1 ask again. A question that cannot be
// shown keeps the take.
int askKeepTake();
// Stops a running take (its question included), then brings the screen up to date.
void stopTakeIfRecording();
// The recording part of the command loop's idle hook.
void recordingIdleOnScreen();

}  // namespace tram::app
