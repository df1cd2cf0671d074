// The recorder on its own: byte streams as the interrupt service hands them over, and the
// events they leave in the take. Expected events are worked out by hand from the bytes.
#include "midi/live_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_state.h"

namespace tram::midi {
namespace {

// One expected event. The defaulted comparison lets whole takes be compared with a single
// EXPECT_EQ.
struct Ev {
    store::Tick time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint16_t duration;
    bool operator==(const Ev&) const = default;
};

// GoogleTest calls this for a take that differs: status and data bytes in hex, time and duration
// in decimal.
void PrintTo(const Ev& e, std::ostream* os) {
    *os << "{" << e.time << ", " << std::hex << int{e.status} << ", " << int{e.data1} << ", "
        << int{e.data2} << std::dec << ", " << e.duration << "}";
}

// Closes the take, which also ends notes still held, then copies its events out. The list belongs
// to the caller once taken, so it is released here.
std::vector<Ev> closedTake() {
    closeTake();
    store::EventList take;
    EXPECT_TRUE(takeTakeList(take));
    std::vector<Ev> out;
    for (std::uint32_t i = 0; i < take.count; ++i) {
        const store::Event& e = store::eventAddress(take)[i];
        out.push_back({e.time, static_cast<std::uint8_t>(e.status), e.data1, e.data2, e.duration});
    }
    store::releaseEventList(take);
    return out;
}

void feed(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) recorderByte(b);
}

// Bytes alternate a time and a message. 0xF8 in place of a time adds 240 ticks; after a time it is
// a message that only lets that time pass, so 40, 0xF8, 5 puts the next note 45 ticks on.
struct StreamCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<Ev> take;
};

class LiveRecordTest : public test::StateTest {};

TEST_F(LiveRecordTest, ByteStreamsMakeTheseTakes) {
    const std::vector<StreamCase> cases = {
        {"two overflows, then 30 and a note",
         {0xF8, 0xF8, 30, 0x90, 60, 100, 30, 0x80, 60, 0},
         {{1510, 0x90, 60, 100, 30}}},
        {"a key struck twice: the first ends at the second",
         {10, 0x90, 60, 80, 20, 0x90, 60, 90, 30, 0x80, 60, 0},
         {{1010, 0x90, 60, 80, 20}, {1030, 0x90, 60, 90, 30}}},
        {"a note still held at the close runs to the last time",
         {10, 0x90, 60, 80, 50, 0xF8},
         {{1010, 0x90, 60, 80, 50}}},
        {"velocity 0 is a note-off",
         {0, 0x91, 62, 70, 15, 0x91, 62, 0},
         {{1000, 0x91, 62, 70, 15}}},
        {"a program change keeps its one data byte", {5, 0xC3, 7}, {{1005, 0xC3, 7, 0, 0}}},
        {"running status across units",
         {5, 0xB0, 7, 100, 5, 10, 64},
         {{1005, 0xB0, 7, 100, 0}, {1010, 0xB0, 10, 64, 0}}},
        {"a measure end keeps its time", {20, 0xF9, 10, 0xE0, 0, 64}, {{1030, 0xE0, 0, 64, 0}}},
        {"a filtered message leaves its time",
         {40, 0xF8, 5, 0x90, 1, 2, 0, 0x80, 1, 0},
         {{1045, 0x90, 1, 2, 0}}},
        {"notes on other channels or keys stay open",
         {0, 0x90, 60, 1, 0, 0x91, 60, 1, 0, 0x90, 61, 1, 10, 0x80, 60, 0},
         {{1000, 0x90, 60, 1, 10}, {1000, 0x91, 60, 1, 10}, {1000, 0x90, 61, 1, 10}}},
    };
    for (const StreamCase& c : cases) {
        // Every case starts at tick 1000 with room for 200 events: two overflows and 30 give 1000
        // + 240 + 240 + 30 = 1510.
        ASSERT_TRUE(openTake(1000, 200, false, 0));
        feed(c.bytes);
        EXPECT_EQ(closedTake(), c.take) << c.name;
    }
}

TEST_F(LiveRecordTest, DataEndMarkIsSeen) {
    ASSERT_TRUE(openTake(0, 200, false, 0));
    feed({10, 0x90, 60, 1});
    EXPECT_FALSE(takeDataEnded());
    feed({0, 0xFC});
    EXPECT_TRUE(takeDataEnded());
    // This test never takes the list, so the take is discarded instead.
    closeTake();
    discardTake();
}

TEST_F(LiveRecordTest, DurationIsClampedAtTheLargest) {
    ASSERT_TRUE(openTake(0, 200, false, 0));
    feed({0, 0x90, 60, 1});
    // 300 overflows of 240 ticks exceed the 65,535 a 16-bit duration can hold.
    for (int i = 0; i < 300; ++i) recorderByte(0xF8);  // 72,000 ticks
    feed({0, 0x80, 60, 0});
    EXPECT_EQ(closedTake(), (std::vector<Ev>{{0, 0x90, 60, 1, 0xFFFF}}));
}

// Room for two events. The notes start at ticks 1, 2 and 3, and the third is dropped. Key 60 is
// released at tick 9 and lasts 8; key 61 is still held at the close, also tick 9, and lasts 7.
TEST_F(LiveRecordTest, FullTakeStoresNoMoreAndKeepsItsNoteOffsLocal) {
    ASSERT_TRUE(openTake(0, 2, false, 0));
    feed({1, 0x90, 60, 1, 1, 0x90, 61, 1, 1, 0x90, 62, 1});
    EXPECT_TRUE(takeFull());
    EXPECT_EQ(takeWritten(), 2);
    // The third note never entered the table, so its note-off changes nothing.
    feed({5, 0x80, 62, 0, 1, 0x80, 60, 0});
    EXPECT_EQ(closedTake(), (std::vector<Ev>{{1, 0x90, 60, 1, 8}, {2, 0x90, 61, 1, 7}}));
}

// In step mode the time bytes, the overflow and the note-off change nothing: each note gets the
// time and duration last set, 480 and 119, then 600 and 59. Key 62 is never released and still
// gets its 59.
TEST_F(LiveRecordTest, StepModeUsesTheCallersTimeAndDuration) {
    ASSERT_TRUE(openTake(480, 200, true, 119));
    feed({30, 0x90, 60, 90, 30, 0x80, 60, 0});
    setTakeTime(600, 59);
    feed({0xF8, 0, 0x90, 62, 80});
    EXPECT_EQ(closedTake(), (std::vector<Ev>{{480, 0x90, 60, 90, 119}, {600, 0x90, 62, 80, 59}}));
}

TEST_F(LiveRecordTest, ClosedRecorderIgnoresBytes) {
    feed({10, 0x90, 60, 1});  // before any take
    ASSERT_TRUE(openTake(0, 200, false, 0));
    closeTake();
    // These bytes come after the close but before the list is taken, so a recorder still listening
    // would show up in the count and in the list.
    feed({10, 0x90, 60, 1});
    EXPECT_EQ(takeWritten(), 0);
    store::EventList take;
    EXPECT_TRUE(takeTakeList(take));
    EXPECT_TRUE(isEmpty(take));
}

TEST_F(LiveRecordTest, CapacityKeepsTheTrackWithinItsLimit) {
    // The track's events and the take together stay within 65,535: 65,535 - 65,000 leaves 535, and
    // a full track leaves none.
    EXPECT_EQ(takeCapacity(65000), 535u);
    EXPECT_EQ(takeCapacity(65535), 0u);
    EXPECT_EQ(takeCapacity(0), 65535u) << "the test heap has room for more";
}

}  // namespace
}  // namespace tram::midi
