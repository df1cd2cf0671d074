// Event lists: time-sorted runs of 8-byte events in one heap block each, for the
// tracks, the clipboard, undo and the recording take. Times are ticks (24 bits
// inside an event); among equal times the order is the playing order, and each
// operation below says where an event goes among equals. Indices are 0..count.
#pragma once
#include <bit>
#include <cstdint>

#include "store/heapmem.h"

namespace tram::store {

// Ticks from the start of the song, 120 per quarter note.
using Tick = std::uint32_t;
inline constexpr Tick kMaxEventTime = 0xFFFFFF;  // the largest 24-bit time
inline constexpr std::uint32_t kMaxEventCount = 0xFFFF;
// eventCapacity keeps this much of the heap in hand.
inline constexpr std::uint32_t kCapacityReserveBytes = 4096;

static_assert(std::endian::native == std::endian::little,
              "events are stored in memory exactly as in work files (little-endian)");

// The same 8 bytes in memory and in work files: bytes 0-2 time, 3 status,
// 4 data1, 5 data2, 6-7 duration, little-endian. Time and status together
// are the first 32-bit word (time its low 24 bits).
struct Event {
    std::uint32_t time : 24 = 0;   // ticks; assignment keeps the low 24 bits
    std::uint32_t status : 8 = 0;  // high nibble the kind, low nibble the channel; F0 sysex bank
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint16_t duration = 0;  // note length in ticks; carried along by other kinds
};
static_assert(sizeof(Event) == 8);

// Byte-order independent forms for readers and writers of files.
Event eventFromBytes(const std::uint8_t* bytes);  // reads 8 bytes
void eventToBytes(const Event& event, std::uint8_t* bytes);

// Owned by whoever holds it. Empty: count 0 (handle kNoHandle, or a 0-byte block).
struct EventList {
    Handle handle = kNoHandle;
    std::uint16_t count = 0;
};

inline bool isEmpty(const EventList& list) {
    return list.count == 0;
}
// Address of the first event; null when empty. Valid until the next allocation.
Event* eventAddress(const EventList& list);

void releaseEventList(EventList& list);
// A new block of n events (the old block, if any, is released first). Contents
// undefined. Null on failure or n = 0, leaving the list empty.
Event* allocateEventList(EventList& list, std::uint32_t n);
// Keeps the first events. n = 0 releases the list and gives null. Null on
// failure, list unchanged.
Event* resizeEventList(EventList& list, std::uint32_t n);
// The destination receives count and events of the source; an empty source
// empties the destination. False (destination unchanged) when out of memory.
bool copyEventList(const EventList& source, EventList& destination);

// Index of the first event with time ≥ t; count when none.
std::uint32_t findFirstAtOrAfter(const EventList& list, Tick t);
// Where an event of time t goes behind every event of that time.
std::uint32_t findAfterEqual(const EventList& list, Tick t);

// Inserts at index (callers pick it with findAfterEqual to go behind equals).
// False, list unchanged, when out of memory or the list holds kMaxEventCount.
bool insertEvent(EventList& list, std::uint32_t index, const Event& event);
// False when index is not an event of the list.
bool deleteEvent(EventList& list, std::uint32_t index);
// Gives the event at index the new time and moves it to where that time goes:
// before the first other event of a time ≥ it. The events in between shift by
// one; nothing is allocated. Returns the event's new index.
std::uint32_t moveEventTime(EventList& list, std::uint32_t index, Tick newTime);
// Removes events first..end-1; nothing when first ≥ end.
void deleteEventRange(EventList& list, std::uint32_t first, std::uint32_t end);
// Copies of all source events go in at index; source may be the destination.
// False, both unchanged, when out of memory or the result exceeds kMaxEventCount.
bool insertEventList(EventList& destination, std::uint32_t index, const EventList& source);
// result = a and b merged by time, offset added to each event taken from b
// (wrapping at 24 bits); among equal times b's events come first. A consumed
// input ends empty. result may be a or b. False, every list unchanged, when out
// of memory or the result would exceed kMaxEventCount.
bool mergeEventLists(EventList& result, EventList& a, bool consumeA, EventList& b, bool consumeB,
                     Tick offset);
// Adds delta to every event from findFirstAtOrAfter(from) on, clamping at kMaxEventTime.
void shiftLater(EventList& list, Tick from, Tick delta);
// Subtracts delta (clamping at 0) from every event from findFirstAtOrAfter(from)
// on; shifted events that overtake others go behind the events of equal time.
void shiftEarlier(EventList& list, Tick from, Tick delta);
// By time only; not stable among equal times.
void sortEventList(EventList& list);
// By time, keeping the order of equal times (their playing order); a sorted
// list is left as it is.
void stableSortEventList(EventList& list);

// The events with t1 ≤ time ≤ t2: indices first..end-1 and the list's first
// event (null when empty). hasEvents is false for an empty range or t1 > t2.
struct EventRange {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    Event* events = nullptr;
    bool hasEvents = false;
};
EventRange listRange(const EventList& list, Tick t1, Tick t2);

// How many more events fit while keeping kCapacityReserveBytes in hand.
enum class Room { FreeBytes, LargestBlock, LargestAfterCompaction };
std::uint32_t eventCapacity(Room room);

}  // namespace tram::store
