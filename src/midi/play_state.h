// The playback engine the interrupt service runs: a prepared PlayState per start position,
// the answers to the interface's play-track (0xF0-0xF7) and conductor (0xF9) requests, the
// note-off queues, clock-to-host following of Now and the ring of system-exclusive banks
// that fall due. The foreground prepares a state and switches the current one under the
// interface mask; from then on only the interrupt service touches it. Times are ticks.
// Song track t plays on interface track t mod 8, merged by time, lower track first.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "store/event_list.h"
#include "store/track_table.h"

namespace tram::midi {

using store::Tick;

inline constexpr int kMpuTracks = 8;
inline constexpr int kBankRingSize = 16;
inline constexpr std::uint8_t kNoOperation = 0xF8;  // timing overflow, or a message that is none
inline constexpr std::uint8_t kDataEnd = 0xFC;
inline constexpr std::uint8_t kMeasureEnd = 0xF9;
inline constexpr Tick kMaxTimingByte = 240;  // deltas of 240 and more go as 0xF8 overflows

struct NoteOff {
    Tick time = 0;
    std::uint8_t key = 0;
    std::uint8_t channel = 0;
};

// A binary min-heap by time whose capacity is fixed when the state is prepared, so it never
// allocates while playing. Among equal times a newer entry goes before an older one.
struct NoteOffQueue {
    std::vector<NoteOff> entries;  // entries.size() is the capacity
    std::uint32_t count = 0;
};

// One song track's place in the song.
struct TrackPlay {
    std::uint16_t nextIndex = 0;
    Tick loopBase = 0;    // added to event times of a looping track
    Tick loopLength = 0;  // 0: the track does not loop (fixed when prepared)
};

// The message an interface track sends next.
struct MpuTrackPlay {
    std::uint8_t lastStatus = 0;  // running status on this interface track
    Tick lastTime = 0;            // time of the message last prepared
    std::uint32_t pendingDelta = 0;
    std::uint8_t pendingLength = 0;
    std::array<std::uint8_t, 5> pendingBytes{};
    bool hasFirstNoteOff = false;
    NoteOff firstNoteOff{};  // what the queue held when prepared; restored at start
};

struct ConductorPlay {
    std::uint16_t nextMeterIndex = 0;
    std::uint16_t nextTempoIndex = 0;
    std::uint8_t startTempo = 0;  // in force at startTime; 0 = none to send
    std::uint8_t startClocksPerBeat = 0;
    std::uint8_t startNumerator = 0;
    std::uint8_t phase = 0;  // 0 next entry, 2 clocks per beat next, 1 measure end next
    std::uint32_t pendingDelta = 0;
    std::uint8_t pendingCommand = kDataEnd;
    std::uint8_t pendingData = 0;
    Tick conductorTime = 0;
};

struct PlayState {
    bool isPrepared = false;
    int highestTrack = -1;  // highest track with events; -1 for an empty song
    Tick startTime = 0;
    std::array<TrackPlay, store::kTrackCount> tracks{};
    std::array<MpuTrackPlay, kMpuTracks> mpu{};
    std::array<NoteOffQueue, kMpuTracks> queues{};
    ConductorPlay conductor{};
};

// Options the start-up command line sets for the whole run.
struct PlayOptions {
    bool noRunningStatus = false;  // every message carries its status byte
    bool noteOffAs8n = false;      // note-offs as 8n kk 00 instead of 9n kk 00
};

// What the engine shares with the interrupt service. Fields the service writes that the
// foreground reads are reached through atomic_ref.
struct PlayEngineState {
    PlayState* current = nullptr;  // what the interrupt service answers from
    PlayOptions options{};
    bool isMidiStarted = false;  // under the MIDI clock: the latest of Start/Continue/Stop
    bool skipNextClock = false;
    bool holdRequests = false;  // a song position arrived: wait for the foreground's re-prepare
    std::array<std::int16_t, kMpuTracks> dueBank{};  // bank behind a sent placeholder; -1 none
    std::array<Tick, kMpuTracks> dueBankTick{};      // the placeholder's tick
    std::array<std::uint8_t, kBankRingSize> bankRing{};
    std::uint32_t ringWrite = 0;  // advanced by the interrupt service
    std::uint32_t ringRead = 0;   // advanced by the foreground
    bool ringOverflowed = false;
    bool conductorChanged = false;    // a tempo or meter command went out: refresh the status
    std::uint32_t queueRefusals = 0;  // notes dropped because a queue was full (never expected)
};

extern PlayEngineState playEngine;
void resetPlayEngine();

// The capacity the note-off queue of interface track k needs for `state`: the most notes of
// its song tracks that can sound at once, every pass of a looping track included.
std::uint32_t noteOffCapacity(const PlayState& state, int mpuTrack);

// Fills `state` for a start at tick t (the heap's blocks need not be locked yet).
void preparePlay(PlayState& state, Tick t);
// The part of a start the interrupt service may do itself: make `state` current, prepare
// the first conductor command, put each note-off queue back to what it held when prepared
// and skip the next clock-to-host message.
void activatePlayState(PlayState& state);
// activatePlayState under the mask, then the controller chase when it is due, and the meter
// and tempo in force at the start sent to the interface.
void startPlayState(PlayState& state);

// The interrupt service's answers.
void answerTrackRequest(int mpuTrack);
void answerConductorRequest();
void onClockToHost();

// The next bank queued by the interrupt service, or -1.
int takeQueuedBank();
bool takeRingOverflow();
bool takeConductorChanged();

// Puts the answers above on the driver's handlers.
void installPlayHandlers();

}  // namespace tram::midi
