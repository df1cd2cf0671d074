/*
 * Records a take from the MIDI interface while the song runs, then settles what becomes of it.
 * startRecording moves the punch region into backups, opens a take buffer, installs the handlers
 * and starts on the internal clock or stands by for a MIDI clock. stopRecording, also reached from
 * recordingIdle, halts the interface, drains late data and asks about the take. After that the
 * backups are either dropped or merged back. The shared `recording` struct holds the table and
 * clock choices made at the start, so the stop handles the take by the same ones.
 */
#include "midi/recording.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "midi/live_record.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_service.h"
#include "platform/error_report.h"
#include "platform/foreground_hooks.h"
#include "platform/mpu_clock.h"
#include "platform/state_reset.h"
#include "platform/virtual_mpu.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "time/markers.h"
#include "time/meter_map.h"

namespace tram::midi {

RecordingState recording;

namespace {

constexpr std::string_view kModule = "record";
constexpr std::string_view kNoMemory = "Not enough memory";
constexpr std::string_view kMaterialLost = "Part or all of recorded material lost";
constexpr std::int64_t kDataEndWaitMicros = 1'000'000;
constexpr std::uint8_t kMaxCountIn = 16;

store::Track& trackAt(int t) {
    return store::trackTable.tracks[static_cast<std::size_t>(t)];
}

bool isPunchOn() {
    return store::songSettings.punchEnabled != 0;
}

// Now itself, without the tempo and meter a setNow would send: the count-in runs from 0.
void storeNow(Tick t) {
    std::atomic_ref<Tick>(store::trackTable.now).store(t, std::memory_order_relaxed);
}

// ---- The punch region's backup ------------------------------------------------------------

// Moves the track's events In..Out-1 into a backup. False when out of memory.
bool backUpTrack(int track) {
    const store::SongSettingsState& s = store::songSettings;
    store::EventList& list = trackAt(track).events;
    // The range ends at Out - 1 because Out itself lies outside the region: with In 480 and Out
    // 960, an event at 959 is moved and one at 960 stays.
    const store::EventRange range = store::listRange(list, s.punchIn, s.punchOut - 1);
    PunchBackup& b = recording.backups[static_cast<std::size_t>(recording.backupCount)];
    // The slot is filled before backupCount grows, so a failed allocation leaves it uncounted and
    // restoreBackups passes over it; the track itself has not been touched at that point.
    b = {track, {}};
    if (range.hasEvents) {
        const std::uint32_t n = range.end - range.first;
        store::Event* copy = store::allocateEventList(b.events, n);
        if (copy == nullptr) return false;
        std::memcpy(copy, store::eventAddress(list) + range.first, n * sizeof(store::Event));
        store::deleteEventRange(list, range.first, range.end);
    }
    ++recording.backupCount;
    return true;
}

// Merges each backup into its track again and releases it. A failed merge does not stop the loop,
// so the other tracks still get theirs back, and the loss is reported once at the end. With no
// backups it does nothing, so failure paths call it without checking.
void restoreBackups() {
    bool isLost = false;
    for (int i = 0; i < recording.backupCount; ++i) {
        PunchBackup& b = recording.backups[static_cast<std::size_t>(i)];
        store::EventList& list = trackAt(b.track).events;
        if (!isEmpty(b.events) && !store::mergeEventLists(list, list, true, b.events, true, 0))
            isLost = true;
        store::releaseEventList(b.events);
        b = {};
    }
    recording.backupCount = 0;
    if (isLost) reportError(kNoMemory, kMaterialLost);
}

void dropBackups() {
    for (int i = 0; i < recording.backupCount; ++i) {
        store::releaseEventList(recording.backups[static_cast<std::size_t>(i)].events);
        recording.backups[static_cast<std::size_t>(i)] = {};
    }
    recording.backupCount = 0;
}

// Lets a track that serves several channels be backed up once, at its lowest channel: with
// channels 0 and 3 both on track 5, channel 3 is skipped. Sixteen channels thus need at most the
// sixteen slots of `backups`.
bool isTableTrackSeen(int track, int upTo) {
    for (int c = 0; c < upTo; ++c)
        if (store::songSettings.channelTable[static_cast<std::size_t>(c)] == track) return true;
    return false;
}

// The region is cleared where the take will go: the table's tracks or the record track.
bool backUpPunchRegion() {
    if (!recording.usesTable) return backUpTrack(recording.recordTrack);
    for (int c = 0; c < 16; ++c) {
        const int track = store::songSettings.channelTable[static_cast<std::size_t>(c)];
        if (!isTableTrackSeen(track, c) && !backUpTrack(track)) return false;
    }
    return true;
}

// ---- Starting ------------------------------------------------------------------------------

void metronomeForRecording() {
    if (store::songSettings.metronomeRecording == 0) return;
    mpu::mpuMetronome(store::songSettings.metronomeAccents != 0 ? mpu::MetronomeMode::Accented
                                                                : mpu::MetronomeMode::On);
}

int countInMeasures() {
    const std::uint8_t c = store::songSettings.countIn;
    return c <= kMaxCountIn ? c : 1;  // as the Metronome dialog shows a stored value out of range
}

// Counts in from Now = 0 with clock to host on; false when a key aborted it.
bool countIn(Tick start, int measures) {
    const std::string text =
        "\a\xC4\xC4\x10 " + std::to_string(measures) + " Measure Count-In. . . .";
    platform::showMessage(text);
    // The meter is the one at the take's start, not at the song's beginning: with 480 ticks per
    // measure there, two measures make the wait last until Now reaches 960.
    const Tick length = time::meterAtTick(start).ticksPerMeasure * static_cast<Tick>(measures);
    storeNow(0);
    mpu::mpuDataInStopMode(true);
    mpu::mpuClockToHost(true);
    metronomeForRecording();
    bool isAborted = false;
    while (time::nowTick() < length) {
        if (platform::takeKey() != 0) {
            isAborted = true;
            break;
        }
        platform::waitBriefly();
    }
    storeNow(start);
    return !isAborted;
}

// The take and Now start where the song starts playing, rounding included.
bool startOnInternalClock() {
    const Tick start = locateStart();
    recording.commandPosition = recording.actualStart = start;
    setTakeTime(start, 0);
    const int measures = countInMeasures();
    // An aborted count-in does not return here. The start runs to its end, and the false result
    // makes startRecording call stopRecording, which undoes the whole setup in one place.
    const bool isCounted = measures == 0 || countIn(start, measures);
    {
        mpu::MpuMaskGuard mask;
        preparePlay(playback.working, start);
    }
    startPlayState(playback.working);
    // Clock to host is on already after a count-in: no message of turning it on to skip.
    if (measures > 0) playEngine.skipNextClock = false;
    // Starts from the beginning unless continues are enabled and the take begins past tick 0; at
    // tick 0 both settings give a start.
    mpu::mpuStartRecord(!(store::songSettings.sendContinues != 0 && start != 0));
    if (measures == 0) mpu::mpuClockToHost(true);
    metronomeForRecording();
    if (measures > 0) {
        mpu::mpuDataInStopMode(false);
        platform::clearMessage();
    }
    return isCounted;
}

bool openRecordTake() {
    const std::uint32_t capacity = takeCapacity(trackAt(recording.recordTrack).events.count);
    if (capacity >= kSmallestTake && openTake(time::nowTick(), capacity, false, 0)) return true;
    restoreBackups();
    reportError(kNoMemory);
    return false;
}

// Runs before either kind of start, so the handlers, the locked song blocks and the drop count are
// in place before the take's data arrives. stopRecording undoes this, and returns at once unless
// the recording state is set.
void beginTransport() {
    setRecording(true);
    platform::refreshStatus(platform::kStatusTransportPart);
    mpu::clearRealtimeReceived();
    mpu::clearAllEnded();
    lockSongBlocks();
    installHandlers();
    mpu::setRecordByteHandler(recorderByte);
    recording.droppedAtStart = platform::vmpuCounters().droppedUnits;
    if (static_cast<int>(mpu::mpuClockSource()) != clockSourceSetting())
        mpu::mpuSetClockSource(clockSourceSetting());
}

// ---- Keeping -------------------------------------------------------------------------------

void trimToPunch(store::EventList& take) {
    const store::SongSettingsState& s = store::songSettings;
    store::deleteEventRange(take, store::findFirstAtOrAfter(take, s.punchOut), take.count);
    if (s.punchIn != 0)
        store::deleteEventRange(take, 0, store::findFirstAtOrAfter(take, s.punchIn));
}

// Where the interface really started, under a clock master.
void shiftToActualStart(store::EventList& take) {
    // If the take was meant for 960 but really started at 1200, its events move 240 ticks later.
    // Each direction has its own call, so the difference passed is always positive.
    const Tick command = recording.commandPosition;
    const Tick actual = recording.actualStart;
    if (actual > command) store::shiftLater(take, 0, actual - command);
    if (actual < command) store::shiftEarlier(take, 0, command - actual);
}

// Merged from the back inside the grown track block, so the track needs room for the take
// alone: a take that fits its capacity is kept even when the heap could not hold a second
// copy of the track. Among equal times the take's events come first. The take is consumed.
bool mergeInPlace(store::EventList& list, store::EventList& take) {
    const store::Event* first = store::eventAddress(take);
    // The take is copied out so that its list can be released before the track grows; a failure
    // from here on loses the take.
    const std::vector<store::Event> taken(first, first + take.count);
    store::releaseEventList(take);
    const std::uint32_t old = list.count;
    const auto total = static_cast<std::uint32_t>(old + taken.size());
    if (total > store::kMaxEventCount) return false;
    store::Event* e = store::resizeEventList(list, total);
    if (e == nullptr) return false;
    std::uint32_t i = old;
    auto j = static_cast<std::uint32_t>(taken.size());
    // The gap `k - i` always equals `j`, so a write at `k - 1` never hits a track event still to
    // be moved. Track times 10, 20 and take times 10, 15 come out as take 10, track 10, 15, 20.
    // Once `j` is 0, the remaining track events are already in place.
    std::uint32_t k = total;
    while (j > 0) {
        if (i > 0 && e[i - 1].time >= taken[j - 1].time)
            e[--k] = e[--i];
        else
            e[--k] = taken[--j];
    }
    return true;
}

void afterKept() {
    store::clearUndo();
    time::markers.moved = true;  // the controller chase runs at the next start
    store::computeSongEnd();
    store::markWorkChanged();
}

// Each event into its channel's track, behind the events of its time there.
bool distributeByTable(store::EventList& take) {
    bool isComplete = true;
    std::array<bool, store::kTrackCount> received{};
    for (std::uint32_t i = 0; i < take.count; ++i) {
        const store::Event e = store::eventAddress(take)[i];
        const int track = store::songSettings.channelTable[e.status & 0x0F];
        store::EventList& list = trackAt(track).events;
        if (!store::insertEvent(list, store::findAfterEqual(list, e.time), e)) {
            isComplete = false;
            break;
        }
        received[static_cast<std::size_t>(track)] = true;
    }
    store::releaseEventList(take);
    for (int t = 0; t < store::kTrackCount; ++t)
        if (received[static_cast<std::size_t>(t)]) trackAt(t).flags &= ~store::kTrackMuted;
    // If memory runs out partway, the events already inserted have changed their tracks, so the
    // song is marked changed although the result is false.
    if (isComplete || std::find(received.begin(), received.end(), true) != received.end())
        afterKept();
    return isComplete;
}

// Shifts before trimming, because the punch limits are song times and the take's times match the
// song only after the shift. A take that the trim leaves empty still counts as kept: the backups
// are dropped and the region stays cleared.
void keepTake(store::EventList& take) {
    if (recording.isMidiClock) shiftToActualStart(take);
    if (isPunchOn()) trimToPunch(take);
    bool isKept = true;
    if (isEmpty(take))
        store::releaseEventList(take);
    else if (recording.usesTable)
        isKept = distributeByTable(take);
    else if (mergeTakeInto(recording.recordTrack, take))
        trackAt(recording.recordTrack).port = 0;
    else
        isKept = false;
    if (isKept) {
        dropBackups();
        return;
    }
    restoreBackups();
    reportError(kNoMemory, kMaterialLost);
}

// An answer below 0 repeats the question, 1 keeps the take, and other values drop it. An empty
// take brings no question; the punch region is simply put back.
void decideOnTake() {
    store::EventList take;
    if (!takeTakeList(take)) {
        internalError("Stream reallocation", kModule, __LINE__);
        restoreBackups();
        return;
    }
    if (isEmpty(take)) return restoreBackups();
    int answer = platform::askKeepTake();
    while (answer < 0) answer = platform::askKeepTake();
    if (answer == 1) return keepTake(take);
    store::releaseEventList(take);
    restoreBackups();
}

void reportDrops() {
    if (platform::vmpuCounters().droppedUnits != recording.droppedAtStart)
        reportError("MIDI In overflowed", "Some recorded data was lost");
}

// Gives up after one second, so an interface that never sends its data end cannot hang the stop. A
// full take also ends the wait.
void waitForDataEnd() {
    const std::int64_t deadline = platform::clockMicros() + kDataEndWaitMicros;
    while (!takeDataEnded() && !takeFull() && platform::clockMicros() < deadline)
        platform::waitBriefly();
}

}  // namespace

void resetRecording() {
    for (PunchBackup& b : recording.backups) store::releaseEventList(b.events);
    recording = {};
}
TRAM_REGISTER_RESET(250, resetRecording);

bool isRecording() {
    return mpu::mpuIsRecording();
}

bool isPunchRefused() {
    const store::SongSettingsState& s = store::songSettings;
    return s.punchEnabled != 0 && s.punchOut <= s.punchIn;
}

// The first checks change nothing. From the punch backup on, a failure must put the cleared region
// back: restoreBackups does so before beginTransport has run, stopRecording after it.
bool startRecording() {
    if (isRecording() || isPlaying()) return false;
    const int track = store::commandTrack();
    if (track < 0 || isPunchRefused()) {
        platform::beep();
        return false;
    }
    dropBackups();
    recording.recordTrack = track;
    recording.usesTable = store::songSettings.useChannelTable != 0;
    recording.isMidiClock = clockSourceSetting() == 1;
    if (isPunchOn() && !recording.isMidiClock && !backUpPunchRegion()) {
        restoreBackups();
        reportError(kNoMemory, "Couldn't back up punch region");
        return false;
    }
    if (!openRecordTake()) return false;
    recording.commandPosition = recording.actualStart = time::nowTick();
    beginTransport();
    if (recording.isMidiClock) {
        const bool isStarted = standByForMidiClock(true);
        recording.actualStart = time::nowTick();
        if (!isStarted) stopRecording(false);
        return isStarted;
    }
    if (startOnInternalClock()) return true;
    stopRecording(false);
    return false;
}

// Now is read first, before the clock to host goes off. The recording state is cleared ahead of
// the wait and the question, so a nested stop or recordingIdle has nothing to do. The take is
// closed only after the wait, so late data can still enter it.
void stopRecording(bool restart) {
    if (!isRecording()) return;
    const Tick stoppedAt = time::nowTick();
    mpu::mpuClockToHost(false);
    mpu::mpuStopRecord();
    if (recording.isMidiClock)
        mpu::mpuRealtimeAffection(false);
    else if (store::songSettings.metronomeRecording != 0)
        mpu::mpuMetronome(mpu::MetronomeMode::Off);
    setRecording(false);
    releaseEngine();
    platform::refreshStatus(platform::kStatusTransportPart);
    waitForDataEnd();
    if (store::songSettings.zeroControllers != 0) zeroControllers();
    unlockSongBlocks();
    time::invalidateSentTempoAndMeter();
    closeTake();
    reportDrops();
    decideOnTake();
    if (recording.isMidiClock) return;
    // Stopping at Y before the take's start would start again at once, for ever.
    const bool hasPassedStart = stoppedAt > recording.actualStart;
    // moveNowForShuttle stands first in the condition because it has to run on each internal-clock
    // stop, even when no restart is wanted.
    if (moveNowForShuttle() && restart && hasPassedStart) startRecording();
}

void recordingIdle() {
    if (!isRecording()) return;
    if (recording.isMidiClock) {
        if (isMidiStopLatest()) stopRecording(false);
        return;
    }
    mpu::clearAllEnded();  // the end of the song never ends a take
    if (takeFull()) {
        platform::beep();
        platform::beep();
        stopRecording(false);
    } else if ((store::trackTable.shuttleFlags & store::kShuttleStop) != 0 &&
               time::nowTick() >= store::trackTable.shuttleStopTime) {
        stopRecording(true);
    }
}

bool mergeTakeInto(int track, store::EventList& take) {
    if (!mergeInPlace(trackAt(track).events, take)) return false;
    trackAt(track).flags &= ~store::kTrackMuted;
    afterKept();
    return true;
}

}  // namespace tram::midi
