/*
 * Turns the song into the bytes the interface asks for while it plays. preparePlay places each
 * song track at the start tick and readies one message for each interface track; startPlayState
 * makes that state current, and from then on each request sends the ready message and prepares the
 * next, merging song events with a queue of note-offs. Song track t plays on interface track t %
 * kMpuTracks. The handlers and the foreground share playEngine: bank numbers pass through a ring,
 * conductor changes through a flag. A state must be prepared before it is started.
 */
#include "midi/play_state.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "midi/controller_chase.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_service.h"
#include "platform/foreground_wake.h"
#include "platform/state_reset.h"
#include "store/song_settings.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"

namespace tram::midi {

PlayEngineState playEngine;

namespace {

using store::Event;
using store::Track;

// MIDI clock runs at 24 to the quarter note.
constexpr int kTicksPerMidiClock = time::kTimebase / 24;

// Atomic access to a plain field. A std::atomic member would rule out the assignment `playEngine =
// {}` in resetPlayEngine.
template <typename T>
std::atomic_ref<T> shared(T& field) {
    return std::atomic_ref<T>(field);
}

// ---- Note-off queue --------------------------------------------------------------------

bool pushNoteOff(NoteOffQueue& q, const NoteOff& entry) {
    // The queue is a binary heap with the earliest time at index 0. preparePlay sets its size, so
    // a full queue refuses the entry and nothing is allocated while playing.
    if (q.count >= q.entries.size()) return false;
    std::uint32_t i = q.count++;
    // A new entry rises above an equal parent, so among equal times the newest goes first.
    while (i > 0) {
        // Pushing time 50 at index 4, under 60 at index 1 and 40 at index 0, moves 60 down to 4
        // and leaves 50 at 1.
        std::uint32_t parent = (i - 1) / 2;
        if (q.entries[parent].time < entry.time) break;
        q.entries[i] = q.entries[parent];
        i = parent;
    }
    q.entries[i] = entry;
    return true;
}

// Needs a queue that is not empty, or the count would wrap. The last entry fills the hole at the
// root and sinks below any earlier child.
NoteOff popNoteOff(NoteOffQueue& q) {
    NoteOff top = q.entries[0];
    NoteOff last = q.entries[--q.count];
    std::uint32_t i = 0;
    for (;;) {
        std::uint32_t child = 2 * i + 1;
        if (child >= q.count) break;
        if (child + 1 < q.count && q.entries[child + 1].time < q.entries[child].time) ++child;
        if (q.entries[child].time >= last.time) break;
        q.entries[i] = q.entries[child];
        i = child;
    }
    if (q.count > 0) q.entries[i] = last;
    return top;
}

// ---- Preparing messages ----------------------------------------------------------------

bool hasEvents(const Track& track) {
    return track.events.count > 0 && store::eventAddress(track.events) != nullptr;
}

// Where an event of this track sounds: signed, so a negative offset cannot wrap.
std::int64_t soundingTime(const Event& e, const TrackPlay& play, const Track& track) {
    return std::int64_t{e.time} + play.loopBase + track.offset;
}

// The first event that sounds at or after t on this pass.
std::uint16_t startIndex(const Track& track, const TrackPlay& play, Tick t) {
    // The reverse of soundingTime: for t = 1000, a loop base of 960 and an offset of -20 it looks
    // for the first event stored at 60 or later. The clamp keeps a negative basis from wrapping
    // when it becomes a Tick.
    std::int64_t basis = std::int64_t{t} - play.loopBase - track.offset;
    auto from = static_cast<Tick>(std::clamp<std::int64_t>(basis, 0, store::kMaxEventTime + 1));
    return static_cast<std::uint16_t>(store::findFirstAtOrAfter(track.events, from));
}

void setPending(MpuTrackPlay& m, Tick c, std::initializer_list<std::uint8_t> bytes) {
    // Deltas count from the previous message on this interface track. With lastTime 100, a message
    // at 130 gets 30; one at 90 gets 0 and lastTime stays 100, so time never runs backwards.
    m.pendingDelta = c > m.lastTime ? c - m.lastTime : 0;
    m.lastTime = std::max(c, m.lastTime);
    m.pendingLength = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), m.pendingBytes.begin());
}

// Channel message bytes with running status applied.
void setChannelMessage(MpuTrackPlay& m, Tick c, std::uint8_t status, std::uint8_t d1,
                       std::uint8_t d2, bool twoData) {
    // A second note-on for the same channel goes out as key and velocity alone, unless the option
    // asks for every status byte.
    bool keepStatus = playEngine.options.noRunningStatus || status != m.lastStatus;
    m.lastStatus = status;
    if (keepStatus && twoData)
        setPending(m, c, {status, d1, d2});
    else if (keepStatus)
        setPending(m, c, {status, d1});
    else if (twoData)
        setPending(m, c, {d1, d2});
    else
        setPending(m, c, {d1});
}

void prepareNoteOff(MpuTrackPlay& m, NoteOffQueue& q) {
    NoteOff off = popNoteOff(q);
    // By default a note-off is a note-on with velocity 0. It shares its status byte with the
    // channel's note-ons, so running status can shorten both.
    std::uint8_t kind = playEngine.options.noteOffAs8n ? 0x80 : 0x90;
    setChannelMessage(m, off.time, static_cast<std::uint8_t>(kind | off.channel), off.key, 0, true);
}

std::uint8_t shiftedKey(std::uint8_t key, int keyPlus) {
    int k = key + keyPlus;
    if (k < 0) return static_cast<std::uint8_t>(key % 12);
    // A key shifted off the top folds into 108 to 119 and keeps its note name: 130 becomes 130 %
    // 12 + 108 = 118.
    if (k > 127) return static_cast<std::uint8_t>(k % 12 + 108);
    return static_cast<std::uint8_t>(k);
}

void prepareEvent(PlayState& s, int mpuTrack, int t, Tick c) {
    const Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
    const Event& e =
        store::eventAddress(track.events)[s.tracks[static_cast<std::size_t>(t)].nextIndex];
    MpuTrackPlay& m = s.mpu[static_cast<std::size_t>(mpuTrack)];
    const unsigned kind = e.status >> 4;
    // File data is never sent raw: only kinds 8-E become channel messages, F0 is a bank
    // placeholder, and anything else plays as the no-operation byte.
    if (store::isMuted(track) || kind < 0x8 || (kind == 0xF && e.status != 0xF0)) {
        // A muted track still steps through its events, so it is at the right place if it is
        // unmuted while playing.
        setPending(m, c, {kNoOperation});
    } else if (e.status == 0xF0) {
        // These two bytes are not sent as they stand: answerTrackRequest recognizes them, sends a
        // no-operation and holds the bank number until its tick.
        setPending(m, c, {0xF0, e.data1});
    } else {
        std::uint8_t channel = e.status & 0x0F;
        if (track.channel >= 0 && track.channel <= 15)
            channel = static_cast<std::uint8_t>(track.channel);
        std::uint8_t d1 = e.data1 & 0x7F;
        std::uint8_t d2 = e.data2 & 0x7F;
        // Stored events of kind 8 are played as notes too, with a duration like kind 9; isNote
        // must accept the same kinds, or the queues would be sized too small.
        if (kind == 0x8 || kind == 0x9) {
            d1 = shiftedKey(d1, track.keyPlus);
            // The lower limit is 1 because a note-on with velocity 0 would end the note instead of
            // starting it.
            d2 = static_cast<std::uint8_t>(std::clamp(d2 + track.velPlus, 1, 127));
            // The minimum of one tick is the same one the queue sizing uses.
            NoteOff off{c + std::max<Tick>(e.duration, 1), d1, channel};
            // The note-off is queued before the note-on is readied, so a refused entry leaves no
            // note hanging.
            if (pushNoteOff(s.queues[static_cast<std::size_t>(mpuTrack)], off)) {
                setChannelMessage(m, c, static_cast<std::uint8_t>(0x90 | channel), d1, d2, true);
            } else {
                // Sized for the worst case when prepared; should the song change under a
                // playing state, the note is dropped rather than left without its note-off.
                ++playEngine.queueRefusals;
                setPending(m, c, {kNoOperation});
            }
        } else {
            bool twoData = kind != 0xC && kind != 0xD;
            setChannelMessage(m, c, static_cast<std::uint8_t>(kind << 4 | channel), d1, d2,
                              twoData);
        }
    }
    TrackPlay& play = s.tracks[static_cast<std::size_t>(t)];
    // After a looping track's last event the next pass begins at once. With a loop length of 1920
    // and a base of 1920 the new base is 3840; if the song ends at 3840 and nothing records,
    // nextIndex stays at the count and prepareNext skips the track from then on.
    if (++play.nextIndex < track.events.count || play.loopLength == 0) return;
    Tick newBase = play.loopBase + play.loopLength;
    if (!mpu::mpuIsRecording() && newBase >= store::songEnd()) return;
    play.loopBase = newBase;
    play.nextIndex = 0;
}

// Step 4: the next message of interface track k, the earliest of its song tracks and its
// note-offs; on equal times the note-off first, then the lower track.
void prepareNext(PlayState& s, int k) {
    MpuTrackPlay& m = s.mpu[static_cast<std::size_t>(k)];
    NoteOffQueue& q = s.queues[static_cast<std::size_t>(k)];
    int best = -1;
    std::int64_t bestTime = 0;
    for (int t = k; t <= s.highestTrack; t += kMpuTracks) {
        const Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
        const TrackPlay& play = s.tracks[static_cast<std::size_t>(t)];
        if (store::isArchived(track) || play.nextIndex >= track.events.count) continue;
        const Event* events = store::eventAddress(track.events);
        if (events == nullptr) continue;
        std::int64_t time = soundingTime(events[play.nextIndex], play, track);
        // The strict comparison keeps the lower track when times are equal.
        if (best < 0 || time < bestTime) {
            best = t;
            bestTime = time;
        }
    }
    if (best < 0 && q.count == 0) {
        // No events and no note-offs are left. The handler keeps this message pending and repeats
        // it for each further request.
        setPending(m, m.lastTime, {kDataEnd});
        return;
    }
    // An event that would sound before the last message, for example through a negative offset, is
    // moved up to that message's time.
    auto c = static_cast<Tick>(std::clamp<std::int64_t>(bestTime, m.lastTime, UINT32_MAX));
    // `<=` sends the note-off first, so a key that is repeated without a gap is released before it
    // is struck again.
    if (best < 0 || (q.count > 0 && q.entries[0].time <= c))
        prepareNoteOff(m, q);
    else
        prepareEvent(s, k, best, c);
}

// ---- Conductor -------------------------------------------------------------------------

void setConductorPending(ConductorPlay& c, Tick at, std::uint8_t command, std::uint8_t data) {
    c.pendingDelta = at > c.conductorTime ? at - c.conductorTime : 0;
    c.conductorTime = std::max(at, c.conductorTime);
    c.pendingCommand = command;
    c.pendingData = data;
}

std::uint8_t clocksPerBeat(const time::MeterEntry& entry) {
    // A quarter-note beat gives 24, an eighth-note beat 12.
    return static_cast<std::uint8_t>(entry.ticksPerBeat / kTicksPerMidiClock);
}

// Step 6. On equal ticks the meter change goes first.
void prepareConductor(ConductorPlay& c) {
    // A meter change takes three calls at one tick: 0xE6 with the numerator (phase 0 to 2), 0xE4
    // with the clocks per beat (2 to 1), then a measure end (1 to 0). nextMeterIndex moves on in
    // the last step because the second still reads the entry.
    if (c.phase == 2) {
        setConductorPending(c, c.conductorTime, 0xE4,
                            clocksPerBeat(time::meterEntry(c.nextMeterIndex)));
        c.phase = 1;
        return;
    }
    if (c.phase == 1) {
        setConductorPending(c, c.conductorTime, kMeasureEnd, 0);
        ++c.nextMeterIndex;
        c.phase = 0;
        return;
    }
    bool hasTempo = c.nextTempoIndex < time::tempoCount();
    bool hasMeter = c.nextMeterIndex < time::meterCount();
    if (!hasTempo && !hasMeter) {
        setConductorPending(c, c.conductorTime, kDataEnd, 0);
        return;
    }
    time::TempoEntry tempo = time::tempoEntry(c.nextTempoIndex);
    time::MeterEntry meter = time::meterEntry(c.nextMeterIndex);
    if (hasTempo && (!hasMeter || tempo.startTick < meter.startTick)) {
        setConductorPending(c, tempo.startTick, 0xE0, static_cast<std::uint8_t>(tempo.tempo));
        ++c.nextTempoIndex;
        return;
    }
    setConductorPending(c, meter.startTick, 0xE6, meter.numerator);
    c.phase = 2;
}

// ---- Queue sizing ----------------------------------------------------------------------

bool isNote(const Event& e) {
    unsigned kind = e.status >> 4;
    return kind == 0x8 || kind == 0x9;
}

// Most half-open note spans [start, start + duration) that overlap at one time.
std::uint32_t maxOverlap(std::vector<std::pair<std::int64_t, int>>& edges) {
    // For notes [0, 10) and [10, 20) the end at 10 is counted before the start at 10, so the
    // result is 1. That matches prepareNext, which sends the note-off first.
    std::sort(edges.begin(), edges.end());  // an end (-1) sorts before a start at the same time
    std::int32_t depth = 0;
    std::int32_t most = 0;
    for (const auto& [time, step] : edges) {
        depth += step;
        most = std::max(most, depth);
    }
    return static_cast<std::uint32_t>(most);
}

// A looping track repeats every `period` ticks without end (recording does not stop it), so
// each note covers duration / period passes everywhere plus an arc of the remainder.
std::uint32_t loopingOverlap(const Track& track, Tick period) {
    // `period` must not be 0. With a period of 100, a note of 250 ticks at 80 covers every point
    // twice and leaves an arc of 50, entered as 80 to 130 and 180 to 230; the point 10 into the
    // loop is then seen at 110, inside the first.
    std::vector<std::pair<std::int64_t, int>> edges;
    std::uint32_t everywhere = 0;
    const Event* events = store::eventAddress(track.events);
    for (std::uint32_t i = 0; i < track.events.count; ++i) {
        if (!isNote(events[i])) continue;
        Tick length = std::max<Tick>(events[i].duration, 1);
        everywhere += length / period;
        Tick arc = length % period;
        if (arc == 0) continue;
        std::int64_t phase = events[i].time % period;
        // Twice round the circle: a point of the second round sees exactly the arcs over it.
        for (std::int64_t round : {std::int64_t{0}, std::int64_t{period}}) {
            edges.emplace_back(phase + round, 1);
            edges.emplace_back(phase + round + arc, -1);
        }
    }
    return everywhere + maxOverlap(edges);
}

void prepareTracks(PlayState& s, Tick t) {
    for (int i = 0; i < store::kTrackCount; ++i) {
        const Track& track = store::trackTable.tracks[static_cast<std::size_t>(i)];
        TrackPlay& play = s.tracks[static_cast<std::size_t>(i)];
        play = {};
        if (!hasEvents(track)) continue;
        // Ends as the highest track that has events, which bounds the track loops in the sizing,
        // the merging and the search back.
        s.highestTrack = i;
        if (store::isLooped(track)) {
            Tick last = store::eventAddress(track.events)[track.events.count - 1].time;
            play.loopLength = time::nextMeasure(last);
            // The start of the pass that contains t: for t = 5000 and a loop length of 1920, 5000
            // / 1920 = 2 passes, so 3840.
            if (play.loopLength > 0) play.loopBase = t / play.loopLength * play.loopLength;
        }
        play.nextIndex = startIndex(track, play, t);
        // A start after a looping track's last event on this pass begins its next pass.
        while (play.loopLength > 0 && play.nextIndex >= track.events.count) {
            Tick newBase = play.loopBase + play.loopLength;
            if (!mpu::mpuIsRecording() && newBase >= store::songEnd()) break;
            play.loopBase = newBase;
            play.nextIndex = startIndex(track, play, t);
        }
    }
}

void prepareConductorStart(ConductorPlay& c, Tick t) {
    c = {};
    std::size_t meterIndex = time::meterIndexAtTick(t);
    time::MeterEntry meter = time::meterEntry(meterIndex);
    // The entries in force at t go into the start fields, which startPlayState sends itself, so
    // the conductor goes on with the ones after them.
    c.nextMeterIndex = static_cast<std::uint16_t>(meterIndex + 1);
    c.startNumerator = meter.numerator;
    c.startClocksPerBeat = clocksPerBeat(meter);
    std::size_t tempoIndex = time::tempoIndexAtTick(t);
    c.nextTempoIndex = static_cast<std::uint16_t>(tempoIndex + 1);
    c.startTempo = static_cast<std::uint8_t>(time::tempoEntry(tempoIndex).tempo);
    c.conductorTime = t;
}

void writeTimingAndBytes(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    mpu::mpuWriteData(static_cast<std::uint8_t>(delta));
    for (std::uint8_t b : bytes) mpu::mpuWriteData(b);
}

void queueBank(std::uint8_t bank) {
    std::uint32_t write = shared(playEngine.ringWrite).load(std::memory_order_relaxed);
    std::uint32_t read = shared(playEngine.ringRead).load(std::memory_order_acquire);
    // The counters run on without being reduced and the modulo is taken on access: write 10 and
    // read 7 mean three banks waiting. A full ring drops the new bank and raises the flag for
    // takeRingOverflow.
    if (write - read >= kBankRingSize) {
        shared(playEngine.ringOverflowed).store(true, std::memory_order_relaxed);
    } else {
        playEngine.bankRing[write % kBankRingSize] = bank;
        // The release store comes after the bank is written, so a reader that sees the new counter
        // also sees the bank.
        shared(playEngine.ringWrite).store(write + 1, std::memory_order_release);
    }
    platform::wakeForeground();
}

}  // namespace

void resetPlayEngine() {
    playEngine = {};
    // -1 means no bank is waiting; 0 is a bank number.
    playEngine.dueBank.fill(-1);
}
TRAM_REGISTER_RESET(200, resetPlayEngine);

std::uint32_t noteOffCapacity(const PlayState& s, int mpuTrack) {
    std::vector<std::pair<std::int64_t, int>> edges;
    std::uint32_t looping = 0;
    for (int t = mpuTrack; t <= s.highestTrack; t += kMpuTracks) {
        const Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
        const TrackPlay& play = s.tracks[static_cast<std::size_t>(t)];
        if (!hasEvents(track)) continue;
        if (play.loopLength > 0) {
            // The peaks of looping tracks are added to the joint peak of the others, as if all
            // fell together. Muted tracks count too, since they may be unmuted while playing.
            looping += loopingOverlap(track, play.loopLength);
            continue;
        }
        const Event* events = store::eventAddress(track.events);
        for (std::uint32_t i = 0; i < track.events.count; ++i) {
            if (!isNote(events[i])) continue;
            std::int64_t start = std::int64_t{events[i].time} + track.offset;
            edges.emplace_back(start, 1);
            edges.emplace_back(start + std::max<Tick>(events[i].duration, 1), -1);
        }
    }
    return looping + maxOverlap(edges);
}

void preparePlay(PlayState& s, Tick t) {
    s.isPrepared = true;
    s.highestTrack = -1;
    s.startTime = t;
    // Comes first: the sizing needs highestTrack and the loop lengths, and the queue must have its
    // size before prepareNext pushes into it.
    prepareTracks(s, t);
    for (int k = 0; k < kMpuTracks; ++k) {
        NoteOffQueue& q = s.queues[static_cast<std::size_t>(k)];
        q.entries.assign(noteOffCapacity(s, k), NoteOff{});
        q.count = 0;
        MpuTrackPlay& m = s.mpu[static_cast<std::size_t>(k)];
        m = {};
        m.lastTime = t;
        prepareNext(s, k);
        // If the first message is a note, its note-off is already queued. It is kept apart because
        // activatePlayState empties the queue and puts this one entry back.
        m.hasFirstNoteOff = q.count > 0;
        if (m.hasFirstNoteOff) m.firstNoteOff = q.entries[0];
    }
    prepareConductorStart(s.conductor, t);
}

void activatePlayState(PlayState& s) {
    playEngine.current = &s;
    s.conductor.conductorTime = s.startTime;
    s.conductor.phase = 0;
    prepareConductor(s.conductor);
    for (int k = 0; k < kMpuTracks; ++k) {
        NoteOffQueue& q = s.queues[static_cast<std::size_t>(k)];
        const MpuTrackPlay& m = s.mpu[static_cast<std::size_t>(k)];
        q.count = 0;
        if (m.hasFirstNoteOff) pushNoteOff(q, m.firstNoteOff);
    }
    playEngine.dueBank.fill(-1);
    playEngine.holdRequests = false;
}

void startPlayState(PlayState& s) {
    {
        // The handlers run in the interrupt service and must not see a state that is half
        // switched.
        mpu::MpuMaskGuard mask;
        activatePlayState(s);
        playEngine.skipNextClock = true;
    }
    // takeMovedMark stands last, so it is not called when an earlier condition already rules out
    // the search.
    if (store::songSettings.searchBack != 0 && s.startTime != 0 && mpu::mpuPresent() &&
        time::takeMovedMark())
        chaseControllers(s);
    if (s.conductor.startClocksPerBeat != 0) {
        mpu::mpuSetClocksPerBeat(s.conductor.startClocksPerBeat);
        mpu::mpuSetBeatsPerMeasure(s.conductor.startNumerator);
    }
    if (s.conductor.startTempo != 0) mpu::mpuSetTempo(s.conductor.startTempo);
}

void answerTrackRequest(int k) {
    PlayState* s = playEngine.current;
    if (k < 0 || k >= kMpuTracks) return;
    if (s == nullptr || playEngine.holdRequests) {
        mpu::mpuWriteData(
            kNoOperation);  // an overflow: nothing plays, the next request comes later
        return;
    }
    auto& due = playEngine.dueBank[static_cast<std::size_t>(k)];
    MpuTrackPlay& m = s->mpu[static_cast<std::size_t>(k)];
    // A delta of 2 * kMaxTimingByte + 20 is answered with two no-operations, then 20 and the
    // message. `>=` keeps the timing byte that is finally sent below kMaxTimingByte.
    if (m.pendingDelta >= kMaxTimingByte) {
        mpu::mpuWriteData(kNoOperation);
        m.pendingDelta -= kMaxTimingByte;
        return;
    }
    mpu::mpuWriteData(static_cast<std::uint8_t>(m.pendingDelta));
    if (m.pendingBytes[0] == 0xF0 && m.pendingLength == 2) {
        // The bank is queued when this no-operation falls due: once Now reaches its tick (the
        // interface asks for the next item ahead of time, so that request is too early).
        mpu::mpuWriteData(kNoOperation);
        if (m.pendingBytes[1] < 64) {
            // Each interface track holds one waiting bank. One still waiting when the next arrives
            // is queued early instead of being overwritten.
            if (due >= 0) queueBank(static_cast<std::uint8_t>(due));  // never lost
            due = m.pendingBytes[1];
            playEngine.dueBankTick[static_cast<std::size_t>(k)] = m.lastTime;
        }
    } else {
        for (std::uint8_t i = 0; i < m.pendingLength; ++i) mpu::mpuWriteData(m.pendingBytes[i]);
    }
    // The data end stays pending. Other messages are followed by preparing the next, now that
    // their bytes are out.
    if (m.pendingLength == 1 && m.pendingBytes[0] == kDataEnd) return;
    prepareNext(*s, k);
}

void answerConductorRequest() {
    PlayState* s = playEngine.current;
    if (s == nullptr) {
        mpu::mpuWriteData(kNoOperation);
        return;
    }
    ConductorPlay& c = s->conductor;
    if (c.pendingDelta >= kMaxTimingByte) {
        mpu::mpuWriteData(kNoOperation);
        c.pendingDelta -= kMaxTimingByte;
        return;
    }
    if (c.pendingDelta > 0) {
        // The command follows at its own time on the next request.
        writeTimingAndBytes(c.pendingDelta, {kNoOperation});
        // The command stays pending with a delta of 0, so the next request sends it at once.
        c.pendingDelta = 0;
        return;
    }
    switch (c.pendingCommand) {
        case kDataEnd:
            writeTimingAndBytes(0, {kDataEnd});
            return;
        case kNoOperation:
        case kMeasureEnd:
            writeTimingAndBytes(0, {c.pendingCommand});
            break;
        default:
            writeTimingAndBytes(0, {c.pendingCommand, c.pendingData});
            // Set for tempo and meter commands, but not for measure ends or the data end.
            shared(playEngine.conductorChanged).store(true, std::memory_order_relaxed);
            break;
    }
    prepareConductor(c);
}

void onClockToHost() {
    if (playEngine.skipNextClock) {
        playEngine.skipNextClock = false;
        return;
    }
    bool running = mpu::mpuIsPlaying() || mpu::mpuIsRecording();
    // Under MIDI clock, Now moves only while playing or recording and after the MIDI start has
    // been seen; with other sources it moves on each clock.
    if (mpu::mpuClockSource() != mpu::ClockSource::Midi ||
        (running && shared(playEngine.isMidiStarted).load(std::memory_order_relaxed)))
        time::advanceNow(static_cast<Tick>(mpu::clockToHostInterval()));
    for (int k = 0; k < kMpuTracks; ++k) {
        auto& due = playEngine.dueBank[static_cast<std::size_t>(k)];
        // Tested after Now has moved, so a bank whose tick this clock reaches is queued straight
        // away.
        if (due < 0 || playEngine.dueBankTick[static_cast<std::size_t>(k)] > time::nowTick())
            continue;
        queueBank(static_cast<std::uint8_t>(due));
        due = -1;
    }
}

int takeQueuedBank() {
    std::uint32_t read = shared(playEngine.ringRead).load(std::memory_order_relaxed);
    // Pairs with the release store in queueBank. ringRead moves on after the bank is copied, so
    // the service cannot reuse the slot too early.
    std::uint32_t write = shared(playEngine.ringWrite).load(std::memory_order_acquire);
    if (read == write) return -1;
    int bank = playEngine.bankRing[read % kBankRingSize];
    shared(playEngine.ringRead).store(read + 1, std::memory_order_release);
    return bank;
}

bool takeRingOverflow() {
    // Reading and clearing in one step keeps an overflow raised in between from being lost.
    return shared(playEngine.ringOverflowed).exchange(false, std::memory_order_relaxed);
}

bool takeConductorChanged() {
    return shared(playEngine.conductorChanged).exchange(false, std::memory_order_relaxed);
}

void installPlayHandlers() {
    mpu::setTrackRequestHandler(answerTrackRequest);
    mpu::setConductorRequestHandler(answerConductorRequest);
    mpu::setClockToHostHandler(onClockToHost);
}

}  // namespace tram::midi
