/*
 * Keeps lists of timed events, each list in one heap block reached through a handle. The searches,
 * merges and time shifts rely on ascending times; insertEvent and insertEventList do not check the
 * order, so the caller picks a fitting index, usually with findFirstAtOrAfter or findAfterEqual,
 * or sorts afterwards. An event pointer should be fetched again after anything that allocates or
 * resizes, because blocks can move. Operations that need room report failure by false or a null
 * pointer.
 */
#include "store/event_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tram::store {

namespace {

constexpr std::uint32_t kEventBytes = sizeof(Event);

// Compares times alone, so events at the same time count as equal and a stable algorithm keeps
// their order.
bool timeBefore(const Event& a, const Event& b) {
    return a.time < b.time;
}

// Stable merge of the sorted runs [first, middle) and [middle, last) by
// rotations, so no memory is needed and nothing can fail half-way. Among equal
// times the first run's events stay in front.
void mergeWithoutBuffer(Event* first, Event* middle, Event* last) {
    const auto leftCount = middle - first;
    const auto rightCount = last - middle;
    if (leftCount == 0 || rightCount == 0) return;
    if (leftCount + rightCount == 2) {
        if (timeBefore(*middle, *first)) std::swap(*first, *middle);
        return;
    }
    Event* leftCut;
    Event* rightCut;
    // The longer run is halved, so both recursive calls get fewer events. The choice of bound
    // keeps ties in order: lower_bound leaves second-run events equal to the cut behind it, and
    // upper_bound keeps first-run events equal to the cut in front.
    if (leftCount > rightCount) {
        leftCut = first + leftCount / 2;
        rightCut = std::lower_bound(middle, last, *leftCut, timeBefore);
    } else {
        rightCut = middle + rightCount / 2;
        leftCut = std::upper_bound(first, middle, *rightCut, timeBefore);
    }
    // Swaps the two inner pieces, after which nothing before newMiddle is later than anything
    // behind it. With 10 30 | 20 the cut falls at 30, and 20 is rotated in front of it.
    Event* newMiddle = std::rotate(leftCut, middle, rightCut);
    mergeWithoutBuffer(first, leftCut, newMiddle);
    mergeWithoutBuffer(newMiddle, rightCut, last);
}

// Takes over src's block when consume is set, else copies it into a new block.
bool takeOrCopy(const EventList& src, bool consume, EventList& out) {
    if (isEmpty(src)) return true;
    if (consume) {
        // For now both records name the same block; mergeEventLists clears the consumed one.
        out = src;
        return true;
    }
    return copyEventList(src, out);
}

bool mergeNonEmpty(const EventList& a, const EventList& b, Tick offset, EventList& out) {
    Event* o = allocateEventList(out, std::uint32_t{a.count} + b.count);
    if (o == nullptr) return false;
    // Looked up after the allocation, so the addresses hold even if blocks were moved to make
    // room.
    const Event* ea = eventAddress(a);
    const Event* eb = eventAddress(b);
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (i < a.count || j < b.count) {
        // At equal times the event from b goes first. The sum is formed in 64 bits so that adding
        // the offset cannot wrap and upset the comparison.
        const bool fromB =
            i == a.count || (j < b.count && std::uint64_t{eb[j].time} + offset <= ea[i].time);
        if (fromB) {
            *o = eb[j++];
            o->time = (eb[j - 1].time + offset) & kMaxEventTime;
        } else {
            *o = ea[i++];
        }
        ++o;
    }
    return true;
}

// After a merge, gives back each old block that no list refers to any more.
void releaseDropped(const Handle (&old)[3], const EventList& result, const EventList& a,
                    const EventList& b) {
    for (int k = 0; k < 3; ++k) {
        const Handle h = old[k];
        if (h == kNoHandle || h == result.handle || h == a.handle || h == b.handle) continue;
        // The result may have shared a block with an input, or the inputs with each other; each
        // handle is released once only.
        if ((k > 0 && h == old[0]) || (k > 1 && h == old[1])) continue;
        releaseBlock(h);
    }
}

}  // namespace

Event eventFromBytes(const std::uint8_t* bytes) {
    Event e;
    // Times are stored in three bytes, lowest first: 10 27 00 in hexadecimal gives 0x2710, or
    // 10000.
    e.time = bytes[0] | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16);
    e.status = bytes[3];
    e.data1 = bytes[4];
    e.data2 = bytes[5];
    e.duration = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
    return e;
}

void eventToBytes(const Event& event, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(event.time);
    bytes[1] = static_cast<std::uint8_t>(event.time >> 8);
    bytes[2] = static_cast<std::uint8_t>(event.time >> 16);
    bytes[3] = static_cast<std::uint8_t>(event.status);
    bytes[4] = event.data1;
    bytes[5] = event.data2;
    bytes[6] = static_cast<std::uint8_t>(event.duration);
    bytes[7] = static_cast<std::uint8_t>(event.duration >> 8);
}

Event* eventAddress(const EventList& list) {
    if (isEmpty(list)) return nullptr;
    return static_cast<Event*>(blockAddress(list.handle));
}

void releaseEventList(EventList& list) {
    if (list.handle != kNoHandle) releaseBlock(list.handle);
    list = {};
}

Event* allocateEventList(EventList& list, std::uint32_t n) {
    // The old contents go before the new block is sought, so a failure leaves the list empty.
    // Callers that must keep the old events allocate into a separate list or use resizeEventList.
    releaseEventList(list);
    if (n == 0 || n > kMaxEventCount) return nullptr;
    const Handle h = allocateBlock(n * kEventBytes);
    if (h == kNoHandle) return nullptr;
    list = {h, static_cast<std::uint16_t>(n)};
    return static_cast<Event*>(blockAddress(h));
}

// Sets the count to n, making the first block if there is none. A null result means failure, with
// the list record unchanged, except for n = 0, where it means the list was emptied as asked.
Event* resizeEventList(EventList& list, std::uint32_t n) {
    if (n == 0) {
        releaseEventList(list);
        return nullptr;
    }
    if (n > kMaxEventCount) return nullptr;
    if (list.handle == kNoHandle) {
        const Handle h = allocateBlock(n * kEventBytes);
        if (h == kNoHandle) return nullptr;
        list.handle = h;
    } else if (!resizeBlock(list.handle, n * kEventBytes)) {
        return nullptr;
    }
    list.count = static_cast<std::uint16_t>(n);
    return static_cast<Event*>(blockAddress(list.handle));
}

bool copyEventList(const EventList& source, EventList& destination) {
    if (&source == &destination) return true;
    if (isEmpty(source)) {
        releaseEventList(destination);
        return true;
    }
    const std::uint16_t count = source.count;
    // Both records already share the block, so only the count can differ.
    if (source.handle == destination.handle) {
        destination.count = count;
        return true;
    }
    // Resizing a copy of the record means the destination's own is replaced only after success.
    EventList grown = destination;
    if (resizeEventList(grown, count) == nullptr) return false;
    destination = grown;
    std::memcpy(eventAddress(destination), eventAddress(source), std::size_t{count} * kEventBytes);
    return true;
}

std::uint32_t findFirstAtOrAfter(const EventList& list, Tick t) {
    const Event* e = eventAddress(list);
    if (e == nullptr) return 0;
    const std::uint32_t n = list.count;
    // Answers a time past the end without a search, the usual case when events are appended.
    if (e[n - 1].time < t) return n;
    const Event* at = std::partition_point(e, e + n, [t](const Event& x) { return x.time < t; });
    return static_cast<std::uint32_t>(at - e);
}

std::uint32_t findAfterEqual(const EventList& list, Tick t) {
    const std::uint32_t i = findFirstAtOrAfter(list, t);
    const Event* e = eventAddress(list);
    // The count is tested first because an empty list has no address to read from.
    if (i == list.count || e[i].time != t) return i;
    const Event* at =
        std::partition_point(e + i, e + list.count, [t](const Event& x) { return x.time <= t; });
    return static_cast<std::uint32_t>(at - e);
}

bool insertEvent(EventList& list, std::uint32_t index, const Event& event) {
    const std::uint32_t count = list.count;
    if (index > count || count >= kMaxEventCount) return false;
    const Event copy = event;  // may lie in the block that is about to move
    Event* e = resizeEventList(list, count + 1);
    if (e == nullptr) return false;
    // The tail moves up by one; with index equal to count nothing moves and the event is appended.
    std::memmove(e + index + 1, e + index, std::size_t{count - index} * kEventBytes);
    e[index] = copy;
    return true;
}

bool deleteEvent(EventList& list, std::uint32_t index) {
    if (index >= list.count) return false;
    deleteEventRange(list, index, index + 1);
    return true;
}

// Changes one event's time, slides the events between its old and new places, and returns its new
// index. It lands in front of others at the same time: among 10 20 30 40, moving the first to 30
// gives index 2 - 1 = 1, and moving the last to 20 gives index 1. An index beyond the list is
// returned unchanged.
std::uint32_t moveEventTime(EventList& list, std::uint32_t index, Tick newTime) {
    if (index >= list.count) return index;
    Event* e = eventAddress(list);
    Event moved = e[index];
    const Tick old = moved.time;
    moved.time = newTime;
    std::uint32_t target = index;
    if (newTime > old) {
        // Everything before the first time >= newTime is earlier, the event itself included.
        target = findFirstAtOrAfter(list, newTime) - 1;
        std::memmove(e + index, e + index + 1, (target - index) * sizeof(Event));
    } else if (newTime < old) {
        target = findFirstAtOrAfter(list, newTime);
        std::memmove(e + target + 1, e + target, (index - target) * sizeof(Event));
    }
    e[target] = moved;
    return target;
}

void deleteEventRange(EventList& list, std::uint32_t first, std::uint32_t end) {
    end = std::min<std::uint32_t>(end, list.count);
    if (first >= end) return;
    Event* e = eventAddress(list);
    // Closes the gap before the block shrinks, or the tail would be cut off. Deleting 1 to 3 of
    // five events moves two down and leaves 5 - 2 = 3; deleting everything releases the block.
    std::memmove(e + first, e + end, std::size_t{list.count - end} * kEventBytes);
    resizeEventList(list, list.count - (end - first));  // shrinking never fails
}

bool insertEventList(EventList& destination, std::uint32_t index, const EventList& source) {
    // An empty source succeeds before the index is looked at.
    if (isEmpty(source)) return true;
    const std::uint32_t oldCount = destination.count;
    const std::uint32_t added = source.count;
    if (index > oldCount || oldCount + added > kMaxEventCount) return false;
    if (isEmpty(destination)) return copyEventList(source, destination);
    if (source.handle == destination.handle) {
        // Built apart: the source's events are the destination's own.
        EventList out;
        Event* o = allocateEventList(out, oldCount + added);
        if (o == nullptr) return false;
        const Event* e = eventAddress(destination);
        // Three pieces: the events before index, the whole source, then the rest. Inserting A B C
        // into itself at 1 gives A, A B C, B C.
        std::memcpy(o, e, std::size_t{index} * kEventBytes);
        std::memcpy(o + index, e, std::size_t{added} * kEventBytes);
        std::memcpy(o + index + added, e + index, std::size_t{oldCount - index} * kEventBytes);
        releaseEventList(destination);
        destination = out;
        return true;
    }
    Event* e = resizeEventList(destination, oldCount + added);
    if (e == nullptr) return false;
    std::memmove(e + index + added, e + index, std::size_t{oldCount - index} * kEventBytes);
    // The source address is looked up only now, after the resize that may have moved its block.
    std::memcpy(e + index, eventAddress(source), std::size_t{added} * kEventBytes);
    return true;
}

bool mergeEventLists(EventList& result, EventList& a, bool consumeA, EventList& b, bool consumeB,
                     Tick offset) {
    if (std::uint32_t{a.count} + b.count > kMaxEventCount) return false;
    // The handles are noted first because result may be the same list as a or b, and the
    // assignments below would overwrite them.
    const Handle old[3] = {result.handle, a.handle, b.handle};
    EventList out;
    if (isEmpty(a)) {
        if (!takeOrCopy(b, consumeB, out)) return false;
        Event* e = eventAddress(out);
        for (std::uint32_t i = 0; i < out.count; ++i)
            e[i].time = (e[i].time + offset) & kMaxEventTime;
    } else if (isEmpty(b)) {
        if (!takeOrCopy(a, consumeA, out)) return false;
    } else if (!mergeNonEmpty(a, b, offset, out)) {
        return false;
    }
    // Reached only when nothing failed, so a failed merge leaves the three lists as they were.
    // Clearing comes before result is assigned, or a result that is also a consumed input would
    // lose the merged list.
    if (consumeA) a = {};
    if (consumeB) b = {};
    result = out;
    releaseDropped(old, result, a, b);
    return true;
}

void shiftLater(EventList& list, Tick from, Tick delta) {
    if (delta == 0) return;
    Event* e = eventAddress(list);
    // Adding one amount to the whole tail keeps it in order; times that would pass the maximum
    // stop there and become equal.
    for (std::uint32_t i = findFirstAtOrAfter(list, from); i < list.count; ++i)
        e[i].time = static_cast<Tick>(
            std::min<std::uint64_t>(std::uint64_t{e[i].time} + delta, kMaxEventTime));
}

// Moves the events from a given time on earlier, stopping at 0, and merges them back among those
// they overtake. With 0 10 20 30 40, from 30 and delta 15, the tail becomes 15 25; only 20 is
// later than 15, so 20 is merged with 15 25. At equal times the unshifted events stay in front.
void shiftEarlier(EventList& list, Tick from, Tick delta) {
    if (delta == 0) return;
    const std::uint32_t start = findFirstAtOrAfter(list, from);
    if (start == list.count) return;
    Event* e = eventAddress(list);
    for (std::uint32_t i = start; i < list.count; ++i)
        e[i].time = e[i].time > delta ? e[i].time - delta : 0;
    // Only unshifted events later than the first shifted one can be overtaken.
    Event* overtaken = std::upper_bound(e, e + start, e[start], timeBefore);
    mergeWithoutBuffer(overtaken, e + start, e + list.count);
}

// A Shell sort: it works in place, but events at equal times may change order, so use
// stableSortEventList where that matters. Five events are passed over with gaps 2 and 1. The
// indices are signed because j drops below 0 to end the inner loop.
void sortEventList(EventList& list) {
    if (list.count < 2) return;
    Event* e = eventAddress(list);
    const std::int64_t n = list.count;
    for (std::int64_t gap = n / 2; gap > 0; gap /= 2)
        for (std::int64_t i = gap; i < n; ++i)
            for (std::int64_t j = i - gap; j >= 0 && e[j + gap].time < e[j].time; j -= gap)
                std::swap(e[j], e[j + gap]);
}

void stableSortEventList(EventList& list) {
    if (list.count < 2) return;
    Event* e = eventAddress(list);
    Event* last = e + list.count;
    // A list already in order returns here, before std::stable_sort would try to get a temporary
    // buffer.
    if (std::is_sorted(e, last, timeBefore)) return;
    std::stable_sort(e, last, timeBefore);
}

EventRange listRange(const EventList& list, Tick t1, Tick t2) {
    EventRange range;
    range.first = findFirstAtOrAfter(list, t1);
    // Both times are inclusive: among 0 10 10 20, the range from 10 to 10 has first 1 and end 3.
    // Reversed times give an empty range.
    range.end = t1 > t2 ? range.first : findAfterEqual(list, t2);
    range.events = eventAddress(list);
    range.hasEvents = range.end > range.first;
    return range;
}

std::uint32_t eventCapacity(Room room) {
    std::uint32_t bytes = 0;
    switch (room) {
        case Room::FreeBytes:
            bytes = freeBytes();
            break;
        case Room::LargestBlock:
            bytes = largestFree(false);
            break;
        case Room::LargestAfterCompaction:
            bytes = largestFree(true);
            break;
    }
    // The comparison comes first because the unsigned subtraction would wrap to a huge count when
    // less than the reserve is free.
    return bytes > kCapacityReserveBytes ? (bytes - kCapacityReserveBytes) / kEventBytes : 0;
}

}  // namespace tram::store
