// Recording a take while the song plays: the record track, the punch region's backup, the
// count-in, the start on the internal clock (FSK runs as it) or the standby for a MIDI
// clock master, the stop with its wait for the interface's data end, "Keep take?" through
// the foreground hooks, and the take merged into the record track or spread over tracks by
// the channel table. Idle -> (startRecording) standby or count-in -> recording ->
// (stopRecording) draining -> deciding -> idle. Recording is not playing: isPlaying() stays
// false. Times are ticks.
#pragma once
#include <array>
#include <cstdint>

#include "store/event_list.h"

namespace tram::midi {

using store::Tick;

// Events taken out of one track's punch region, to be put back unless a take is kept.
struct PunchBackup {
    int track = -1;
    store::EventList events{};
};

struct RecordingState {
    int recordTrack = -1;
    std::array<PunchBackup, 16> backups{};
    int backupCount = 0;
    bool isMidiClock = false;
    bool usesTable = false;
    Tick commandPosition = 0;  // where the take was meant to start
    Tick actualStart = 0;      // where the interface started (a clock master may move it)
    std::uint32_t droppedAtStart = 0;
};

extern RecordingState recording;
void resetRecording();  // puts any backup back and frees it

bool isRecording();
// Enabled punch values that cannot make a region (Out at or before In).
bool isPunchRefused();
// Starts a take at Now on the one track a one-track command acts on. Beeps and gives false
// when there is none or the punch values are refused; reports what else stops it.
bool startRecording();
// Stops, waits for the data end (1 s at most), asks about the take and keeps or drops it;
// with the internal clock the auto-shuttle applies, and with `restart` it may start again.
void stopRecording(bool restart);
// The recording part of the idle hook: a full take or the auto-shuttle's Y time ends the
// take on the internal clock, a MIDI Stop under the MIDI clock.
void recordingIdle();

// Merges a kept take (consumed) into `track`: the track is unmuted, the undo store cleared,
// the chase mark set, the song end recomputed and the song marked changed. False (take
// freed, track unchanged) when out of memory.
bool mergeTakeInto(int track, store::EventList& take);

}  // namespace tram::midi
