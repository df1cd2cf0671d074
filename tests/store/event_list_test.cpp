/*
 * Checks time-ordered lists of 8-byte events whose storage is a block on a handle-based heap. Most
 * tests build a list from times and tags, run one operation and compare the times and tags read
 * back. Handle counts, block sizes and the heap check then show whether an operation leaked, kept
 * or replaced a block. Copying an EventList copies only its handle and count, so lists are
 * released explicitly wherever a later handle count depends on it.
 */
#include "store/event_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "support/test_state.h"

namespace tram::store {
namespace {

// data1 tags each event so tests can see which one went where.
struct Tagged {
    Tick time;
    std::uint8_t tag;
    bool operator==(const Tagged&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The tag goes
// through int because a uint8_t would be streamed as a character.
void PrintTo(const Tagged& t, std::ostream* os) {
    *os << t.time << "#" << int{t.tag};
}

// Events are stored in the order given, without sorting, so the sort tests can use this too. No
// events gives a list without a block.
EventList listOf(const std::vector<Tagged>& events) {
    EventList list;
    if (events.empty()) return list;
    Event* e = allocateEventList(list, static_cast<std::uint32_t>(events.size()));
    EXPECT_NE(e, nullptr);
    for (std::size_t i = 0; i < events.size(); ++i)
        e[i] = Event{events[i].time, 0x90, events[i].tag, 64, 0};
    return list;
}

// The tag is the position in the input, so after a reordering it tells where an event came from.
EventList listWithTimes(const std::vector<Tick>& times) {
    std::vector<Tagged> events;
    for (std::size_t i = 0; i < times.size(); ++i)
        events.push_back({times[i], static_cast<std::uint8_t>(i)});
    return listOf(events);
}

// Returns copies, so a result taken before an operation can serve as the "before" state
// afterwards.
std::vector<Tagged> contents(const EventList& list) {
    std::vector<Tagged> out;
    const Event* e = eventAddress(list);
    for (std::uint32_t i = 0; i < list.count; ++i) out.push_back({e[i].time, e[i].data1});
    return out;
}

// A list of n events at times 0, step, 2·step, ..., tagged by index.
EventList rampList(std::uint32_t n, Tick step) {
    EventList list;
    Event* e = allocateEventList(list, n);
    EXPECT_NE(e, nullptr);
    // Tags wrap after 255, so in long ramps only the time identifies an event.
    for (std::uint32_t i = 0; i < n; ++i)
        e[i] = Event{i * step, 0x90, static_cast<std::uint8_t>(i), 1, 0};
    return list;
}

class EventListTest : public test::StateTest {};

TEST(EventRecord, BytesAreTheFileLayout) {
    const Event e{0x123456, 0x93, 60, 100, 0xABCD};
    const std::uint8_t expected[8] = {0x56, 0x34, 0x12, 0x93, 0x3C, 0x64, 0xCD, 0xAB};
    // The raw memory is compared as well as the converted bytes, so a change in member order or
    // bit packing fails here even if the conversion functions still agree with each other.
    std::uint8_t inMemory[8];
    std::memcpy(inMemory, &e, 8);
    EXPECT_EQ(std::memcmp(inMemory, expected, 8), 0);
    std::uint8_t written[8];
    eventToBytes(e, written);
    EXPECT_EQ(std::memcmp(written, expected, 8), 0);
    const Event read = eventFromBytes(expected);
    EXPECT_EQ(read.time, 0x123456u);
    EXPECT_EQ(read.status, 0x93u);
    EXPECT_EQ(read.data1, 60);
    EXPECT_EQ(read.data2, 100);
    EXPECT_EQ(read.duration, 0xABCD);
}

TEST(EventRecord, TimeKeepsTwentyFourBitsAndLeavesStatusAlone) {
    Event e{0, 0xB2, 7, 0, 0};
    // The sum is 0x1FFFFFE. Its low 24 bits are 0xFFFFFE, and bit 24 would turn status 0xB2 into
    // 0xB3 if it spilled over into the neighbouring byte.
    std::uint32_t wide = 0x01000000;
    wide += 0xFFFFFE;
    e.time = wide;
    EXPECT_EQ(e.time, 0xFFFFFEu);
    EXPECT_EQ(e.status, 0xB2u);
}

TEST_F(EventListTest, FindFirstAtOrAfter) {
    struct Case {
        const char* label;
        std::vector<Tick> times;
        Tick t;
        std::uint32_t want;
    };
    // The result is the index of the first event whose time is not below t, or the count if there
    // is none. The search time must be compared at full width: 0x1000000 cut to 24 bits would be 0
    // and give index 0 instead of 1.
    const Case cases[] = {
        {"empty list", {}, 0, 0},
        {"before everything", {10, 20}, 5, 0},
        {"first of equal times", {10, 20, 20, 20, 30}, 20, 1},
        {"between times", {10, 20, 30}, 25, 2},
        {"beyond the last gives count", {10, 20}, 25, 2},
        {"equal to the last", {10, 20, 20}, 20, 1},
        {"time above 24 bits", {0xFFFFFF}, 0x1000000, 1},
        {"all equal", {7, 7, 7, 7}, 7, 0},
    };
    for (const Case& c : cases) {
        EventList list = listWithTimes(c.times);
        EXPECT_EQ(findFirstAtOrAfter(list, c.t), c.want) << c.label;
        releaseEventList(list);
    }
}

TEST_F(EventListTest, FindAfterEqual) {
    struct Case {
        const char* label;
        std::vector<Tick> times;
        Tick t;
        std::uint32_t want;
    };
    // This is the index of the first event later than t. For 20 in {10, 20, 20, 20, 30} it is 4
    // where findFirstAtOrAfter gives 1, and the difference is the number of equal events.
    const Case cases[] = {
        {"empty list", {}, 0, 0},
        {"earlier than every event", {10, 20}, 5, 0},
        {"behind all equals", {10, 20, 20, 20, 30}, 20, 4},
        {"no equal time", {10, 20, 30}, 25, 2},
        {"behind the last", {10, 20, 20}, 20, 3},
    };
    for (const Case& c : cases) {
        EventList list = listWithTimes(c.times);
        EXPECT_EQ(findAfterEqual(list, c.t), c.want) << c.label;
        releaseEventList(list);
    }
}

TEST_F(EventListTest, FindWorksBeyondSixtyFourKilobytes) {
    // Event i lies at tick 2i, so an odd tick falls between two events: 120001 must give 60001. At
    // 8 bytes an event, index 60000 is 480000 bytes into the block.
    EventList list = rampList(kMaxEventCount, 2);
    EXPECT_EQ(findFirstAtOrAfter(list, 2 * 60000), 60000u);
    EXPECT_EQ(findFirstAtOrAfter(list, 2 * 60000 + 1), 60001u);
    EXPECT_EQ(findAfterEqual(list, 2 * 65534), 65535u);
}

TEST_F(EventListTest, InsertAndDeleteKeepTheOrderAndTheBlockSize) {
    EventList list;
    // The first insertion has to create the block. Blocks grow in paragraphs of 16 bytes, so one
    // 8-byte event occupies 16 and four occupy 32.
    ASSERT_TRUE(insertEvent(list, 0, Event{100, 0x90, 1, 0, 0}));
    EXPECT_NE(list.handle, kNoHandle);
    EXPECT_EQ(blockBytes(list.handle), 16u);
    // The search function chosen decides the place among equal times: findAfterEqual puts tag 2
    // behind tag 1, while findFirstAtOrAfter below puts tag 4 in front of both.
    ASSERT_TRUE(insertEvent(list, findAfterEqual(list, 100), Event{100, 0x90, 2, 0, 0}));
    ASSERT_TRUE(insertEvent(list, findAfterEqual(list, 50), Event{50, 0x90, 3, 0, 0}));
    ASSERT_TRUE(insertEvent(list, findFirstAtOrAfter(list, 100), Event{100, 0x90, 4, 0, 0}));
    EXPECT_EQ(contents(list), (std::vector<Tagged>{{50, 3}, {100, 4}, {100, 1}, {100, 2}}));
    EXPECT_EQ(blockBytes(list.handle), 32u);
    // An insertion index may equal the count, which appends, but 5 is beyond the four events. A
    // deletion index must be below the count, so 3 is refused below once three events remain.
    EXPECT_FALSE(insertEvent(list, 5, Event{}));
    EXPECT_TRUE(deleteEvent(list, 1));
    EXPECT_FALSE(deleteEvent(list, 3));
    EXPECT_EQ(contents(list), (std::vector<Tagged>{{50, 3}, {100, 1}, {100, 2}}));
    EXPECT_EQ(blockBytes(list.handle), 32u);  // 24 bytes still take two paragraphs
}

TEST_F(EventListTest, InsertingAnEventOfTheSameListSurvivesTheMove) {
    EventList list = listWithTimes({10, 20});
    const Handle blocker = allocateBlock(0);  // right behind the list: growing must move it
    // Two events fill one paragraph exactly, so the third needs more room. The inserted event lies
    // in the very block being moved, so its value must be taken before that block is given up.
    ASSERT_TRUE(insertEvent(list, 2, eventAddress(list)[1]));
    EXPECT_EQ(contents(list), (std::vector<Tagged>{{10, 0}, {20, 1}, {20, 1}}));
    releaseBlock(blocker);
}

TEST_F(EventListTest, DeletingTheOnlyEventEmptiesTheList) {
    EventList list = listWithTimes({480});
    EXPECT_TRUE(deleteEvent(list, 0));
    // An empty list owns no block: a count of 0 goes together with kNoHandle.
    EXPECT_EQ(list.handle, kNoHandle);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(handlesInUse(), 0);
}

TEST_F(EventListTest, DeleteEventRange) {
    struct Case {
        const char* label;
        std::uint32_t first, end;
        std::vector<Tick> want;
    };
    // The range is half open, so 1 to 3 removes 20 and 30 and keeps 40. An end beyond the count is
    // cut to the count, and a first at or after the end removes nothing.
    const Case cases[] = {
        {"middle", 1, 3, {10, 40}},
        {"first equals end", 2, 2, {10, 20, 30, 40}},
        {"first after end", 3, 1, {10, 20, 30, 40}},
        {"end past count", 2, 9, {10, 20}},
        {"everything", 0, 4, {}},
    };
    for (const Case& c : cases) {
        EventList list = listWithTimes({10, 20, 30, 40});
        deleteEventRange(list, c.first, c.end);
        std::vector<Tick> times;
        for (const Tagged& t : contents(list)) times.push_back(t.time);
        EXPECT_EQ(times, c.want) << c.label;
        if (c.want.empty()) {
            EXPECT_EQ(list.handle, kNoHandle) << c.label;
        }
        releaseEventList(list);
    }
    EXPECT_EQ(handlesInUse(), 0);
}

TEST_F(EventListTest, CopyAndAllocateNeverLeakTheOldBlock) {
    EventList source = listWithTimes({1, 2, 3});
    EventList destination = listWithTimes({9});
    // The destination already owns a block, which the copy has to replace without losing its
    // handle. Copying an empty list below releases the block and leaves only the source's.
    ASSERT_TRUE(copyEventList(source, destination));
    EXPECT_EQ(contents(destination), contents(source));
    EXPECT_NE(destination.handle, source.handle);
    EventList empty;
    ASSERT_TRUE(copyEventList(empty, destination));
    EXPECT_EQ(destination.handle, kNoHandle);
    EXPECT_EQ(handlesInUse(), 1);
    ASSERT_NE(allocateEventList(source, 10), nullptr);
    EXPECT_EQ(handlesInUse(), 1);
    // Resizing to 0 releases the block and returns null, so a null here means an empty list and
    // not a failure.
    EXPECT_EQ(resizeEventList(source, 0), nullptr);
    EXPECT_EQ(handlesInUse(), 0);
}

TEST_F(EventListTest, MergePutsBsEventsBeforeAsAtEqualTimes) {
    EventList a = listOf({{0, 1}, {480, 2}, {960, 3}});
    EventList b = listOf({{480, 10}, {500, 11}});
    EventList result;
    // The flag after each input says whether the merge may consume it. With false, both inputs
    // keep their events; with true, the input ends up empty.
    ASSERT_TRUE(mergeEventLists(result, a, false, b, false, 0));
    EXPECT_EQ(contents(result),
              (std::vector<Tagged>{{0, 1}, {480, 10}, {480, 2}, {500, 11}, {960, 3}}));
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(b.count, 2);
}

TEST_F(EventListTest, MergeAddsTheOffsetToBOnly) {
    struct Case {
        const char* label;
        std::vector<Tagged> a, b;
        Tick offset;
        std::vector<Tagged> want;
    };
    // The offset must be added even when A is empty and B could be taken over as it is. In the
    // wrapping case 0xFFFFF0 + 0x20 is 0x1000010, of which 24 bits keep 0x10.
    const Case cases[] = {
        {"offset lands on an equal time",
         {{100, 1}, {200, 2}},
         {{0, 10}},
         200,
         {{100, 1}, {200, 10}, {200, 2}}},
        {"empty A still gets the offset", {}, {{5, 10}, {6, 11}}, 100, {{105, 10}, {106, 11}}},
        {"empty B takes A as it is", {{5, 1}}, {}, 100, {{5, 1}}},
        {"past 24 bits wraps", {{1, 1}}, {{0xFFFFF0, 10}}, 0x20, {{1, 1}, {0x10, 10}}},
    };
    for (const Case& c : cases) {
        EventList a = listOf(c.a);
        EventList b = listOf(c.b);
        EventList result;
        ASSERT_TRUE(mergeEventLists(result, a, true, b, true, c.offset)) << c.label;
        EXPECT_EQ(contents(result), c.want) << c.label;
        EXPECT_TRUE(isEmpty(a) && isEmpty(b)) << c.label;
        releaseEventList(result);
        // The result was the last block in use, so a consumed input that kept its block would show
        // up here.
        EXPECT_EQ(handlesInUse(), 0) << c.label;
    }
}

TEST_F(EventListTest, MergeIntoOneOfItsInputs) {
    // Paste and undo of a cut pass the track as result and as A.
    EventList track = listOf({{0, 1}, {480, 2}});
    EventList clip = listOf({{0, 10}, {10, 11}});
    // The track is both result and consumed input, so it must end up holding the merged events and
    // not be emptied as an input. The clip's ticks 0 and 10 become 480 and 490.
    ASSERT_TRUE(mergeEventLists(track, track, true, clip, true, 480));
    EXPECT_EQ(contents(track), (std::vector<Tagged>{{0, 1}, {480, 10}, {480, 2}, {490, 11}}));
    EXPECT_TRUE(isEmpty(clip));
    EXPECT_EQ(handlesInUse(), 1);

    EventList kept = listOf({{5, 20}});
    ASSERT_TRUE(mergeEventLists(track, track, true, kept, false, 0));
    EXPECT_EQ(track.count, 5);
    EXPECT_EQ(contents(kept), (std::vector<Tagged>{{5, 20}}));
    // Now the result is B, while A is kept: one event and the track's five make six, and two
    // blocks remain.
    ASSERT_TRUE(mergeEventLists(kept, track, false, kept, true, 0));
    EXPECT_EQ(kept.count, 6);
    EXPECT_EQ(track.count, 5);
    EXPECT_EQ(handlesInUse(), 2);
    EXPECT_TRUE(checkHeap());
}

TEST_F(EventListTest, AMergeThatWouldPassTheEventLimitFailsUnchanged) {
    EventList a = rampList(40000, 1);
    EventList b = rampList(30000, 1);
    const EventList aBefore = a;
    const EventList bBefore = b;
    EventList result;
    // The sum of 70000 events is over the limit. Both inputs are marked as consumable, yet a
    // refused merge must leave their handles, counts and events alone.
    EXPECT_FALSE(mergeEventLists(result, a, true, b, true, 0));
    EXPECT_EQ(a.handle, aBefore.handle);
    EXPECT_EQ(a.count, 40000);
    EXPECT_EQ(b.handle, bBefore.handle);
    EXPECT_EQ(b.count, 30000);
    EXPECT_TRUE(isEmpty(result));
    EXPECT_EQ(eventAddress(a)[39999].time, 39999u);
    EXPECT_EQ(eventAddress(b)[29999].time, 29999u);
    EXPECT_FALSE(insertEventList(a, 0, b));
    EXPECT_EQ(a.count, 40000);
}

TEST_F(EventListTest, OutOfMemoryLeavesEveryListAsItWas) {
    // 35 paragraphs: the three lists take 20, a merged or doubled copy needs 17.
    ASSERT_TRUE(createHeap(0, 35, 0));
    // The heap adds one paragraph to each block. The 128 and 120 bytes of these two lists thus
    // take 9 paragraphs apiece and the one-event result takes 2, which leaves 15 free.
    EventList a = listWithTimes(std::vector<Tick>(16, 7));
    EventList b = listWithTimes(std::vector<Tick>(15, 3));
    const std::vector<Tagged> aBefore = contents(a);
    const std::vector<Tagged> bBefore = contents(b);
    EventList result = listWithTimes({1});
    // Releasing the old result first would bring the free total to 17, just what the merged copy
    // needs. The merge fails because the old block is held until the new one exists, and that is
    // what keeps the result intact.
    EXPECT_FALSE(mergeEventLists(result, a, true, b, true, 0));
    EXPECT_FALSE(mergeEventLists(a, a, true, b, true, 0));
    EXPECT_FALSE(insertEventList(a, 3, a));
    EXPECT_EQ(contents(a), aBefore);
    EXPECT_EQ(contents(b), bBefore);
    EXPECT_EQ(contents(result), (std::vector<Tagged>{{1, 0}}));
    EXPECT_TRUE(checkHeap());
}

TEST_F(EventListTest, InsertEventListPlacesCopiesAtTheIndex) {
    EventList destination = listOf({{10, 1}, {20, 2}});
    EventList source = listOf({{15, 10}, {16, 11}});
    ASSERT_TRUE(insertEventList(destination, 1, source));
    EXPECT_EQ(contents(destination), (std::vector<Tagged>{{10, 1}, {15, 10}, {16, 11}, {20, 2}}));
    EXPECT_EQ(source.count, 2);
    // Source and destination are the same list, so the events to copy lie in the block that is
    // growing, and the count to copy is the one from before the insertion.
    ASSERT_TRUE(insertEventList(source, 2, source));
    EXPECT_EQ(contents(source), (std::vector<Tagged>{{15, 10}, {16, 11}, {15, 10}, {16, 11}}));
    EventList empty;
    ASSERT_TRUE(insertEventList(empty, 0, destination));
    EXPECT_EQ(contents(empty), contents(destination));
    EXPECT_EQ(handlesInUse(), 3);
}

TEST_F(EventListTest, ShiftLaterMovesTheTailAndClampsAtTheLastTick) {
    EventList list = listOf({{100, 1}, {200, 2}, {0xFFFF00, 3}});
    // Only events at or after tick 150 move: 200 + 512 is 712, or 0x2C8. The last one would reach
    // 0x1000100 and stops at 0xFFFFFF, unlike a merge offset, which wraps.
    shiftLater(list, 150, 0x200);
    EXPECT_EQ(contents(list), (std::vector<Tagged>{{100, 1}, {0x2C8, 2}, {0xFFFFFF, 3}}));
}

TEST_F(EventListTest, ShiftEarlierKeepsTheListSorted) {
    struct Case {
        const char* label;
        std::vector<Tagged> events;
        Tick from, delta;
        std::vector<Tagged> want;
    };
    // Moved events keep their order among themselves and go behind unmoved events of the same
    // time. In the second case 1000 becomes 900 and lands behind tag 1, and 1050 becomes 950 and
    // lands behind tag 2. In the clamped case 200 and 250 both become 0 and precede 50.
    const Case cases[] = {
        {"an overtaking event moves in front",
         {{950, 1}, {1020, 2}},
         1000,
         100,
         {{920, 2}, {950, 1}}},
        {"overtakers go behind equal times",
         {{900, 1}, {950, 2}, {1000, 3}, {1050, 4}},
         1000,
         100,
         {{900, 1}, {900, 3}, {950, 2}, {950, 4}}},
        {"clamped at zero, in front of later ones",
         {{50, 1}, {200, 2}, {250, 3}},
         100,
         300,
         {{0, 2}, {0, 3}, {50, 1}}},
        {"nothing overtaken", {{10, 1}, {500, 2}}, 100, 50, {{10, 1}, {450, 2}}},
        {"nothing at or after from", {{10, 1}}, 100, 50, {{10, 1}}},
    };
    for (const Case& c : cases) {
        EventList list = listOf(c.events);
        // The handle must be the same afterwards, so the list keeps its block while events change
        // places.
        const Handle handle = list.handle;
        shiftEarlier(list, c.from, c.delta);
        EXPECT_EQ(contents(list), c.want) << c.label;
        EXPECT_EQ(list.handle, handle) << c.label;
        releaseEventList(list);
    }
}

TEST_F(EventListTest, SortOrdersByTime) {
    EventList small = listWithTimes({30, 10, 20});
    sortEventList(small);
    EXPECT_EQ(contents(small), (std::vector<Tagged>{{10, 1}, {20, 2}, {30, 0}}));

    // A fixed pseudo-random permutation of 0..n-1 (n prime, multiplier coprime).
    const std::uint32_t n = 65521;
    EventList big;
    Event* e = allocateEventList(big, n);
    // The largest product, 65520 * 40503 = 2653756560, still fits in 32 bits. Each time from 0 to
    // n-1 occurs once, so the sorted list must have time i at index i.
    for (std::uint32_t i = 0; i < n; ++i) e[i] = Event{(i * 40503u) % n, 0x90, 0, 0, 0};
    sortEventList(big);
    e = eventAddress(big);
    for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(e[i].time, i);
}

// Equal times end up in the order of Shell's method with halving gaps, worked
// out by hand; a stable sort or another gap sequence orders them differently.
TEST_F(EventListTest, SortLeavesEqualTimesInTheOrderOfHalvingGaps) {
    // First case: gap 2 swaps tags 0 and 2, giving 2, 1, 0, 3, and gap 1 changes nothing. Second
    // case: gap 3 swaps tags 0 and 3, then 2 and 5, giving 3, 1, 5, 0, 4, 2, which is already in
    // time order for gap 1.
    const struct {
        std::vector<Tagged> events, want;
    } cases[] = {
        {{{5, 0}, {5, 1}, {1, 2}, {5, 3}}, {{1, 2}, {5, 1}, {5, 0}, {5, 3}}},
        {{{3, 0}, {2, 1}, {3, 2}, {1, 3}, {3, 4}, {2, 5}},
         {{1, 3}, {2, 1}, {2, 5}, {3, 0}, {3, 4}, {3, 2}}},
    };
    for (const auto& c : cases) {
        EventList list = listOf(c.events);
        sortEventList(list);
        EXPECT_EQ(contents(list), c.want);
        releaseEventList(list);
    }
}

TEST_F(EventListTest, RangesSpanBothEndTimes) {
    EventList list = listWithTimes({10, 20, 20, 30, 40});
    struct Case {
        const char* label;
        Tick t1, t2;
        std::uint32_t first, end;
        bool has;
    };
    const Case cases[] = {
        {"inclusive both ends", 20, 30, 1, 4, true},
        {"single time", 20, 20, 1, 3, true},
        {"gap between events", 21, 29, 3, 3, false},
        {"reversed times", 30, 20, 3, 3, false},
        {"all", 0, 0xFFFFFF, 0, 5, true},
    };
    for (const Case& c : cases) {
        const EventRange r = listRange(list, c.t1, c.t2);
        EXPECT_EQ(r.first, c.first) << c.label;
        EXPECT_EQ(r.end, c.end) << c.label;
        EXPECT_EQ(r.hasEvents, c.has) << c.label;
        // The pointer is the start of the list, not of the range, so first and end are indexes to
        // apply to it.
        EXPECT_EQ(r.events, eventAddress(list)) << c.label;
    }
}

TEST_F(EventListTest, CapacityKeepsFourKilobytesInHand) {
    ASSERT_TRUE(createHeap(0, 1000, 0));  // one free block of 999 paragraphs
    EXPECT_EQ(eventCapacity(Room::FreeBytes), (999u * 16 - 4096) / 8);
    // The block takes 701 paragraphs with its extra one, which leaves 298 of the 999. That is 4768
    // bytes, and after the reserve of 4096 there is room for 84 events.
    const Handle big = allocateBlock(700 * 16);
    EXPECT_EQ(eventCapacity(Room::LargestBlock), (298u * 16 - 4096) / 8);
    releaseBlock(big);
    allocateBlock(800 * 16);
    EXPECT_EQ(eventCapacity(Room::FreeBytes), 0u);  // 198 paragraphs: less than 4096 bytes
}

TEST_F(EventListTest, AListStopsAtTheEventLimit) {
    EventList list = rampList(kMaxEventCount, 1);
    EXPECT_FALSE(insertEvent(list, 0, Event{}));
    EXPECT_EQ(list.count, kMaxEventCount);
    // Here null does mean failure, and the list stays as it was. A caller has to tell this from
    // the null that a resize to 0 returns.
    EXPECT_EQ(resizeEventList(list, kMaxEventCount + 1), nullptr);
    EXPECT_EQ(list.count, kMaxEventCount);
}

}  // namespace
}  // namespace tram::store

namespace tram::store {
namespace {

// Equal times keep the order they had; an already sorted list is left alone.
TEST_F(EventListTest, StableSortKeepsTheOrderOfEqualTimes) {
    EventList list = listOf({{30, 0}, {10, 1}, {30, 2}, {10, 3}, {20, 4}, {10, 5}});
    stableSortEventList(list);
    EXPECT_EQ(contents(list),
              (std::vector<Tagged>{{10, 1}, {10, 3}, {10, 5}, {20, 4}, {30, 0}, {30, 2}}));
    // The tags run downward, so a sort that broke ties by data1 would be noticed.
    EventList sorted = listOf({{5, 9}, {5, 8}, {6, 7}});
    stableSortEventList(sorted);
    EXPECT_EQ(contents(sorted), (std::vector<Tagged>{{5, 9}, {5, 8}, {6, 7}}));
    releaseEventList(list);
    releaseEventList(sorted);
}

}  // namespace
}  // namespace tram::store
