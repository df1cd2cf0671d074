/*
 * Runs the song from the foreground and steers the interrupt service through two play states.
 * Working is the state played from after an ordinary start or relocation; prepared is built ahead
 * and is either copied into working or, on a MIDI Start, made current directly by the interrupt
 * handler. A start locks the song's blocks, then either begins on the internal clock or waits in
 * standby for the clock master. From then on the idle hook must run regularly, since it ends the
 * run, follows song positions and sends queued banks. Changes to a state the interrupt service may
 * read happen under the interface mask.
 */
#include "midi/playback.h"

#include <atomic>
#include <utility>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_service.h"
#include "platform/error_report.h"
#include "platform/foreground_hooks.h"
#include "platform/state_reset.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "sysx/sysex_send.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"

namespace tram::midi {

PlaybackState playback;

namespace {

constexpr std::string_view kModule = "playback";
constexpr std::string_view kStandingBy = "\aStanding by for MIDI Start or Continue...";
constexpr Tick kTicksPerSixteenth = time::kTimebase * 4 / 16;
constexpr std::uint32_t kLargestSongPosition = 16383;  // 14 bits of sixteenths

// The fields stay plain, so the whole PlaybackState can be reset by assignment, which std::atomic
// members would not permit. Relaxed access makes a single load or store indivisible but orders
// nothing around it; fields that must change together need the mask.
template <typename T>
std::atomic_ref<T> shared(T& field) {
    return std::atomic_ref<T>(field);
}

bool isMidiClock() {
    return clockSourceSetting() == 1;
}

// Playing or recording: both run the song and follow the clock master.
bool isTransportRunning() {
    return mpu::mpuIsPlaying() || mpu::mpuIsRecording();
}

bool isEmptySong(const PlayState& s) {
    return s.highestTrack < 0;
}

void setPlaying(bool on) {
    mpu::setMpuPlaying(on);
}

void setMidiStarted(bool on) {
    shared(playEngine.isMidiStarted).store(on, std::memory_order_relaxed);
}

// Interrupt service: the clock master's Start, Continue and Stop; the latest one counts.
void onRealtime(std::uint8_t bit) {
    shared(playback.latestRealtime).store(bit, std::memory_order_relaxed);
    if (bit == mpu::kRealtimeStop) {
        setMidiStarted(false);
        return;
    }
    // Only a Start takes this path; a Continue leaves the current state in place and merely marks
    // the clock as started. Clearing isPreparedFresh makes the switch happen once per preparation,
    // because a state that has been played from no longer stands at tick 0.
    if (bit == mpu::kRealtimeStart && isTransportRunning() && playback.isPreparedFresh &&
        isMidiClock()) {
        // The interface starts from tick 0 by itself; the state for it is ready.
        playback.isPreparedFresh = false;
        activatePlayState(playback.prepared);
        std::atomic_ref<Tick>(store::trackTable.now).store(0, std::memory_order_relaxed);
    }
    setMidiStarted(true);
}

// Interrupt service: hold the play tracks until the foreground has prepared the new place.
void onSongPosition(std::uint16_t) {
    if (isTransportRunning() && isMidiClock()) playEngine.holdRequests = true;
}

// Prepares and starts the working state at Now; the interface forgets its pending items, so
// a Continue never resumes what was queued for another place.
void restartWorkingAtNow(bool isClockToHostOn) {
    // Held from preparation to the last command, so the interrupt service cannot answer a request
    // from a half-built working state.
    mpu::MpuMaskGuard mask;
    preparePlay(playback.working, time::nowTick());
    startPlayState(playback.working);
    // The message to skip is the one turning clock-to-host on sends; it is on already.
    if (isClockToHostOn) playEngine.skipNextClock = false;
    mpu::mpuCommand(0xB8);
}

// Sends the position in sixteenths as two 7-bit halves, low half first: 200 goes out as 72 and
// then 1, since 1 * 128 + 72 = 200. A position past the 14-bit limit sends nothing, and the mask
// keeps the three bytes together.
void sendSongPositionPointer(Tick start) {
    std::uint32_t pointer = start / kTicksPerSixteenth;
    if (pointer > kLargestSongPosition) return;
    mpu::MpuMaskGuard mask;
    if (!mpu::mpuSendSystemMessage()) return;
    mpu::mpuWriteData(0xF2);
    mpu::mpuWriteData(static_cast<std::uint8_t>(pointer & 0x7F));
    mpu::mpuWriteData(static_cast<std::uint8_t>(pointer >> 7 & 0x7F));
}

void startOnInternalClock(bool fromPrepared) {
    // This comes first because locating may round Now down, and the prepared state fits only if it
    // was built for exactly the resulting tick.
    const Tick start = locateStart();
    const PlayState& ready = playback.prepared;
    if (fromPrepared && ready.isPrepared && ready.startTime == start && start < store::songEnd()) {
        mpu::MpuMaskGuard mask;
        // A copy rather than a switch leaves the prepared state untouched, so a later auto-shuttle
        // pass can start from it again.
        playback.working = ready;
    } else {
        mpu::MpuMaskGuard mask;
        preparePlay(playback.working, start);
    }
    startPlayState(playback.working);
    // The argument is false only when continues are enabled and the start is not tick 0; a start
    // at 0 passes true whatever the setting.
    mpu::mpuStartPlay(!(store::songSettings.sendContinues != 0 && start != 0));
    if (store::songSettings.metronomePlayback != 0)
        mpu::mpuMetronome(store::songSettings.metronomeAccents != 0 ? mpu::MetronomeMode::Accented
                                                                    : mpu::MetronomeMode::On);
    mpu::mpuClockToHost(true);
}

void sendQueuedBanks() {
    for (int bank = takeQueuedBank(); bank >= 0; bank = takeQueuedBank())
        sysx::sendPlaybackBank(bank);
    // takeRingOverflow stands first in the condition so that it is called even after the error has
    // been shown for this run.
    if (takeRingOverflow() && !playback.hasReportedRing) {
        playback.hasReportedRing = true;
        reportError("Too many system exclusive banks at once", "Some were not sent");
    }
}

}  // namespace

// Records the handles it locked instead of relying on the track table at unlock time, so the pairs
// still match if a track's list has changed meanwhile. Call it before a start and pair it with
// unlockSongBlocks, since the count restarts at 0 here.
void lockSongBlocks() {
    playback.lockedCount = 0;
    for (const store::Track& track : store::trackTable.tracks) {
        // Only a list that holds a block can be locked (and so unlocked later).
        if (track.events.count == 0 || track.events.handle == store::kNoHandle) continue;
        if (store::lockBlock(track.events.handle) == nullptr) continue;
        playback.lockedLists[static_cast<std::size_t>(playback.lockedCount++)] =
            track.events.handle;
    }
    playback.isTempoMapLocked = time::lockTempoMap();
    playback.isMeterMapLocked = time::lockMeterMap();
}

// Clears the count and both flags afterwards, so a second call unlocks nothing.
void unlockSongBlocks() {
    for (int i = 0; i < playback.lockedCount; ++i)
        store::unlockBlock(playback.lockedLists[static_cast<std::size_t>(i)]);
    playback.lockedCount = 0;
    if (playback.isTempoMapLocked) time::unlockTempoMap();
    if (playback.isMeterMapLocked) time::unlockMeterMap();
    playback.isTempoMapLocked = playback.isMeterMapLocked = false;
}

void zeroControllers() {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        // Data bytes 0 and 64 give 64 * 128 = 8192, the centre of the pitch wheel's range. The
        // loop below then zeroes modulation (1) and sustain (64) and sends Reset All Controllers
        // (121).
        const std::uint8_t wheel[] = {static_cast<std::uint8_t>(0xE0 | channel), 0, 64};
        mpu::mpuSendChannelMessage(wheel);
        for (std::uint8_t controller : {1, 64, 121}) {
            const std::uint8_t message[] = {static_cast<std::uint8_t>(0xB0 | channel), controller,
                                            0};
            mpu::mpuSendChannelMessage(message);
        }
    }
}

void installHandlers() {
    installPlayHandlers();
    mpu::setRealtimeHandler(onRealtime);
    mpu::setSongPositionHandler(onSongPosition);
}

// Rewind takes precedence over Stop when both flags are set. The result is the Restart flag alone,
// whether or not Now was moved.
bool moveNowForShuttle() {
    const std::uint8_t flags = store::trackTable.shuttleFlags;
    if ((flags & store::kShuttleRewind) != 0)
        time::setNow(store::trackTable.shuttleRewindTime);
    else if ((flags & store::kShuttleStop) != 0 &&
             time::nowTick() >= store::trackTable.shuttleStopTime)
        time::setNow(store::trackTable.shuttleStopTime);
    return (flags & store::kShuttleRestart) != 0;
}

void releaseEngine() {
    {
        mpu::MpuMaskGuard mask;
        setMidiStarted(false);
        playEngine.current = nullptr;
        playEngine.holdRequests = false;
    }
    // Forgets the last realtime message, so a Stop from this run cannot end the next one.
    shared(playback.latestRealtime).store(0, std::memory_order_relaxed);
    mpu::clearRealtimeReceived();
}

bool isMidiStopLatest() {
    return shared(playback.latestRealtime).load(std::memory_order_relaxed) == mpu::kRealtimeStop;
}

// Rounds down to a whole sixteenth, because a Song Position Pointer cannot express anything finer:
// if a sixteenth were 30 ticks, Now at 100 would become 90. The wait after the pointer delays the
// start that follows. With the setting off, Now is returned unchanged.
Tick locateStart() {
    Tick start = time::nowTick();
    if (store::songSettings.sendSongPosition != 0) {
        start = start / kTicksPerSixteenth * kTicksPerSixteenth;
        sendSongPositionPointer(start);
        platform::waitTimerTicks(store::locateDelayTicks());
    }
    if (start != time::nowTick()) time::setNow(start);
    return start;
}

// The caller must already have marked the transport as playing or recording, or the handlers would
// ignore a Start's rewind and a song position. Old realtime flags are cleared before the wait so
// that an earlier Start cannot end it. Both states are ready by then: prepared at 0 for a Start,
// working at Now for a Continue. A song position arriving meanwhile rebuilds working and the wait
// goes on.
bool standByForMidiClock(bool isRecordingTake) {
    preparePreparedState(0);
    shared(playback.latestRealtime).store(0, std::memory_order_relaxed);
    setMidiStarted(false);
    mpu::clearRealtimeReceived();
    mpu::takeSongPositionReceived();
    restartWorkingAtNow(false);
    platform::showMessage(kStandingBy);
    mpu::mpuRealtimeAffection(true);
    if (isRecordingTake) mpu::mpuStartRecord(true);
    mpu::mpuClockToHost(true);
    for (;;) {
        followSongPosition();
        std::uint8_t latest = shared(playback.latestRealtime).load(std::memory_order_relaxed);
        if (latest == mpu::kRealtimeStart || latest == mpu::kRealtimeContinue) break;
        if (platform::takeKey() != 0) {
            platform::clearMessage();
            return false;
        }
        platform::waitBriefly();
    }
    platform::clearMessage();
    return true;
}

void resetPlayback() {
    playback = {};
    installHandlers();
}
TRAM_REGISTER_RESET(200, resetPlayback);

bool isPlaying() {
    return mpu::mpuIsPlaying();
}

void setRecording(bool recording) {
    mpu::setMpuRecording(recording);
}

// FSK (2) is returned as it is, but isMidiClock tests for 1 only, so FSK takes the internal-clock
// branches. Values such as -1 or 7 give 0.
int clockSourceSetting() {
    int source = store::songSettings.clockSource;
    return source >= 0 && source <= 2 ? source : 0;
}

void setPlayOptions(const PlayOptions& options) {
    playEngine.options = options;
}

void preparePreparedState(Tick t) {
    mpu::MpuMaskGuard mask;
    preparePlay(playback.prepared, t);
    // Set under the same mask as the preparation, because the interrupt service takes this flag as
    // leave to play from the state.
    playback.isPreparedFresh = true;
}

bool startPlayback(bool fromPrepared) {
    installHandlers();
    if (time::nowTick() >= store::computeSongEnd()) time::setNow(0);
    // Must precede the standby below, since onRealtime and onSongPosition check that the transport
    // is running.
    setPlaying(true);
    playback.hasReportedRing = false;
    playEngine.queueRefusals = 0;
    platform::refreshStatus(platform::kStatusTransportPart);
    mpu::clearAllEnded();
    lockSongBlocks();
    // The song's setting decides, whatever the interface was last told (a loaded work file).
    if (static_cast<int>(mpu::mpuClockSource()) != clockSourceSetting())
        mpu::mpuSetClockSource(clockSourceSetting());
    if (isMidiClock()) {
        if (standByForMidiClock(false)) return true;
        stopPlayback(false);
        return false;
    }
    startOnInternalClock(fromPrepared);
    return true;
}

void stopPlayback(bool restart) {
    // Read before releaseEngine sets the current state to null.
    const bool wasEmpty = playEngine.current != nullptr && isEmptySong(*playEngine.current);
    mpu::mpuClockToHost(false);
    mpu::mpuStopPlay();
    if (isMidiClock())
        mpu::mpuRealtimeAffection(false);
    else if (store::songSettings.metronomePlayback != 0)
        mpu::mpuMetronome(mpu::MetronomeMode::Off);
    setPlaying(false);
    releaseEngine();
    platform::refreshStatus(platform::kStatusTransportPart);
    if (store::songSettings.zeroControllers != 0) zeroControllers();
    // Comes after releaseEngine, because until then the interrupt service may still read events
    // from the locked blocks.
    unlockSongBlocks();
    time::invalidateSentTempoAndMeter();
    checkInvariant(playEngine.queueRefusals == 0, "note-off queue full", kModule);
    if (clockSourceSetting() != 0) return;
    const bool isRewindOn = (store::trackTable.shuttleFlags & store::kShuttleRewind) != 0;
    // An empty song ends at once; starting it again would never stop.
    if (moveNowForShuttle() && restart && !wasEmpty) startPlayback(isRewindOn);
}

namespace {

// Under the MIDI clock, once a Start has made the prepared state current: it plays on as the
// working state and a fresh one waits at 0, so the master's next Start rewinds again.
void renewPreparedForStart() {
    mpu::MpuMaskGuard mask;  // the interrupt service writes both fields tested here
    if (playback.isPreparedFresh || playEngine.current != &playback.prepared) return;
    // The state being played changes its address in the swap, so current must be redirected before
    // the mask lifts. The guard inside preparePreparedState nests in this one.
    std::swap(playback.working, playback.prepared);
    playEngine.current = &playback.working;
    preparePreparedState(0);
}

}  // namespace

bool followSongPosition() {
    if (!mpu::takeSongPositionReceived()) return false;
    time::setNow(mpu::songPosition() * kTicksPerSixteenth);
    restartWorkingAtNow(true);
    return true;
}

void playbackIdle() {
    if (isPlaying()) {
        if (isMidiClock()) {
            // A pending song position is handled before the Stop test, so when both have arrived
            // Now is already at the new place when playback stops.
            followSongPosition();
            renewPreparedForStart();
            if (isMidiStopLatest()) stopPlayback(false);
        } else if (mpu::allEnded()) {
            mpu::clearAllEnded();
            stopPlayback(true);
        } else if ((store::trackTable.shuttleFlags & store::kShuttleStop) != 0 &&
                   time::nowTick() >= store::trackTable.shuttleStopTime) {
            stopPlayback(true);
        }
    }
    // Outside the playing test, so banks queued just before a stop are still sent.
    sendQueuedBanks();
    if (takeConductorChanged()) platform::refreshStatus(platform::kStatusTempoMeterPart);
}

}  // namespace tram::midi
