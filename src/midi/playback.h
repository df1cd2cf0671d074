// Playing the song: the working and the prepared play state, starting and stopping the
// interface on the internal, FSK (run as internal) or MIDI clock, the standby for an
// external MIDI Start, Continue or Song Position Pointer, the auto-shuttle, and what the
// idle hook does while playing. Stopped -> (startPlayback) playing -> (stopPlayback) stopped;
// under the MIDI clock playing begins in standby until the clock master starts.
#pragma once
#include <array>
#include <cstdint>

#include "midi/play_state.h"
#include "store/heapmem.h"

namespace tram::midi {

struct PlaybackState {
    PlayState working{};
    PlayState prepared{};          // at the auto-shuttle X time, or at 0 for an external MIDI Start
    bool isPreparedFresh = false;  // prepared has not been played from yet
    // Blocks this run locked, so exactly those are unlocked.
    std::array<store::Handle, store::kTrackCount> lockedLists{};
    int lockedCount = 0;
    bool isTempoMapLocked = false;
    bool isMeterMapLocked = false;
    bool hasReportedRing = false;     // the full bank ring is reported once per run
    std::uint8_t latestRealtime = 0;  // the last of Start, Continue, Stop received (one bit)
};

extern PlaybackState playback;
void resetPlayback();

bool isPlaying();
void setRecording(bool recording);  // recording lets looping tracks run past the song end
// 0 internal, 1 MIDI, 2 FSK from the song's settings; anything else acts as internal.
int clockSourceSetting();
void setPlayOptions(const PlayOptions& options);

// What playing and recording share: the song's blocks locked while the interrupt service
// reads them, the engine's handlers, the locate before an internal-clock start (Now rounded
// to a sixteenth with a Song Position Pointer and the locate delay when that is on; Now is
// set to the result), the standby for a clock master (false when a key ended it; the
// caller stops) and the controllers zeroed at a stop.
void lockSongBlocks();
void unlockSongBlocks();
void installHandlers();
Tick locateStart();
bool standByForMidiClock(bool isRecordingTake);
void zeroControllers();
// After a stop on the internal clock: Now to X with Rewind on, else to Y when Stop is on and
// Now reached it. Whether Restart is on.
bool moveNowForShuttle();
// Under the mask: the interrupt service answers nothing more, the clock master's flags clear.
void releaseEngine();
bool isMidiStopLatest();  // the latest realtime message from the clock master was a Stop

// Prepares the prepared state at t (the auto-shuttle dialog, before a Play with Rewind on).
void preparePreparedState(Tick t);
// Starts at Now (from the prepared state when it was prepared there). Under the MIDI clock it
// waits for the clock master; a key ends that wait, stops and gives false.
bool startPlayback(bool fromPrepared);
// Stops the interface; with the internal clock the auto-shuttle may move Now and, with
// `restart`, start again.
void stopPlayback(bool restart);
// The playing part of the idle hook: stop at All End, at the auto-shuttle Y time or on a
// MIDI Stop; follow a Song Position Pointer; send the banks playback queued.
void playbackIdle();
// Under the MIDI clock while playing: a Song Position Pointer moved the clock master, so Now
// and the working state follow it (masked). False when none arrived.
bool followSongPosition();

}  // namespace tram::midi
