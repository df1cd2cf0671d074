// The take and its recorder: the interrupt service hands every recorded byte (timing byte,
// status, data, the interface's marks) to recorderByte, which builds time-stamped events in
// the take's locked block and gives each note-on its duration when its note-off arrives.
// Parse states: 0 expect timing, 1 after timing, 2 after status, 3 after the first data
// byte, 4 closed (bytes ignored). openTake -> 0; closeTake -> 4. Times are ticks.
#pragma once
#include <array>
#include <cstdint>

#include "store/event_list.h"

namespace tram::midi {

using store::Tick;

inline constexpr std::uint8_t kTakeClosed = 4;
inline constexpr std::uint32_t kSmallestTake = 100;  // fewer events free: "Not enough memory"
inline constexpr std::uint16_t kNoOpenNote = 0xFFFF;

struct LiveRecordState {
    store::EventList take{};
    store::Event* events = nullptr;  // the take's block, locked while the take is open
    std::uint8_t parseState = kTakeClosed;
    Tick currentTime = 0;
    std::uint8_t status = 0;  // running status of the recorded stream
    std::uint16_t dataLeft = 0;
    std::uint8_t data1 = 0;
    std::uint16_t written = 0;
    std::uint16_t capacity = 0;
    bool dataEnded = false;
    bool stepMode = false;
    std::uint16_t stepDuration = 0;
    // Per channel and key, the index of the stored note-on awaiting its note-off. A fixed
    // array: the take leaves too little of the heap for a block of its own.
    std::array<std::uint16_t, 16 * 128> openNotes{};
};

extern LiveRecordState liveRecord;
// Closes and frees any take (also the state reset).
void resetLiveRecord();

// Events a take may hold: the largest block less the reserve, and no more than the track
// that receives it can still take. Below kSmallestTake there is not room enough.
std::uint32_t takeCapacity(std::uint32_t trackEvents);
// Allocates and locks a take of `capacity` events starting at `start` and opens the recorder
// (state 0) with the driver's running status. False, nothing changed, when out of memory.
bool openTake(Tick start, std::uint32_t capacity, bool stepMode, std::uint16_t stepDuration);
// Moves the time of what arrives next (a count-in's end, a step), under the mask.
void setTakeTime(Tick time, std::uint16_t stepDuration);

// The handler the interrupt service calls with each recorded byte.
void recorderByte(std::uint8_t byte);

bool takeFull();
bool takeDataEnded();
std::uint16_t takeWritten();
// Puts the recorder in state 4 under the mask, gives every open note-on its duration up to
// the last received time and unlocks the take. The number of events stored.
std::uint16_t closeTake();
// After closeTake: the take, shrunk to what was stored, moves to the caller. False when the
// shrink failed (the take is then released).
bool takeTakeList(store::EventList& out);
// After closeTake: frees the take.
void discardTake();

}  // namespace tram::midi
