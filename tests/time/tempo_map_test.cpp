/*
 * Checks the tempo map, an ordered list of entries that each hold a start tick, a start frame, a
 * tempo and a tick length. The tests edit it through inserts, steps, deletes and fills, then read
 * back entries or the byte image to see that order and derived values hold. Conversions between
 * ticks and frames are checked against hand-worked times at 120 ticks per quarter note and 30
 * frames per second. TempoSendTest repeats some edits with a logging port to see which tempo and
 * relative tempo bytes go out.
 */
#include "time/tempo_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "command_log_port.h"
#include "mpu/mpu_commands.h"
#include "store/heapmem.h"
#include "store/track_table.h"
#include "support/test_state.h"
#include "time/markers.h"
#include "time/smpte.h"

namespace tram::time {
namespace {

class TempoMapTest : public test::StateTest {};

// (startTick, tempo) pairs of the whole map.
std::vector<std::pair<Tick, int>> changes() {
    std::vector<std::pair<Tick, int>> all;
    for (std::size_t i = 0; i < tempoCount(); ++i)
        all.emplace_back(tempoEntry(i).startTick, tempoEntry(i).tempo);
    return all;
}

// An entry given at tick 0 changes the one the map already has there. A failed ASSERT returns from
// this helper only; the test that called it goes on.
void build(std::initializer_list<std::pair<Tick, int>> entries) {
    for (const auto& [t, tempo] : entries)
        ASSERT_EQ(insertTempoChange(t, tempo, false), MapEditResult::Done);
}

// A work-file tempo entry written by hand; frame and double are garbage to show
// that they are recomputed.
void appendImage(std::vector<std::uint8_t>& bytes, Tick t, std::uint16_t tempo) {
    // Little-endian layout of 18 bytes: tick (4), start frame (4), tempo (2), microseconds per
    // tick (8).
    const std::uint8_t entry[18] = {std::uint8_t(t),
                                    std::uint8_t(t >> 8),
                                    std::uint8_t(t >> 16),
                                    std::uint8_t(t >> 24),
                                    0x12,
                                    0x34,
                                    0x56,
                                    0x78,
                                    std::uint8_t(tempo),
                                    std::uint8_t(tempo >> 8),
                                    0xFF,
                                    0xFF,
                                    0xFF,
                                    0xFF,
                                    0xFF,
                                    0xFF,
                                    0xFF,
                                    0x7F};  // a NaN
    bytes.insert(bytes.end(), entry, entry + 18);
}

TEST_F(TempoMapTest, DefaultMapFrames) {
    EXPECT_DOUBLE_EQ(tempoEntry(0).microsecondsPerTick, 5000.0);
    EXPECT_EQ(tickToFrames(360), 54u);  // three quarter notes at 100 = 1.8 s
    EXPECT_EQ(framesToTick(54), 360u);
}

TEST_F(TempoMapTest, FramesAcrossATempoChange) {
    build({{0, 120}, {480, 60}});
    // At 120 a tick lasts 60e6 / (120 * 120) = 4166.7 microseconds, so 480 ticks take 2 s or 60
    // frames. Frame 60 already belongs to the new entry, frame 59 still to the old one.
    EXPECT_EQ(tempoEntry(1).startFrame, 60u);  // one 2 s measure at 120
    EXPECT_EQ(tickToFrames(480), 60u);
    EXPECT_EQ(tickToFrames(960), 180u);  // then 4 s at 60
    EXPECT_EQ(framesToTick(180), 960u);
    EXPECT_EQ(tempoIndexAtFrame(59), 0u);
    EXPECT_EQ(tempoIndexAtFrame(60), 1u);
}

TEST_F(TempoMapTest, ConversionsSaturateInsteadOfWrapping) {
    ASSERT_TRUE(setTempoInForce(0, 8, false));
    EXPECT_EQ(tickToFrames(0xFFFFFFFF), 0xFFFFFFFFu);  // about 8e9 frames at tempo 8
    // At tempo 8 this tick lies near frame 7.5e9, beyond 32 bits, so the entry's start frame
    // saturates too. The highest frame still finds entry 1, because its start frame equals it.
    build({{0xF0000000, 9}});
    EXPECT_EQ(tempoEntry(1).startFrame, 0xFFFFFFFFu);
    EXPECT_EQ(tempoIndexAtFrame(0xFFFFFFFF), 1u);
    // Entry 1 now starts near frame 2.4e8. The frames left at tempo 9 give 0.6 ticks each, which
    // would end near tick 6.5e9, so the result saturates.
    ASSERT_TRUE(setTempoInForce(0, 250, false));
    EXPECT_EQ(framesToTick(0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST_F(TempoMapTest, RoundTripStaysWithinAFrame) {
    build({{0, 97}, {1000, 8}, {50000, 250}, {123457, 133}, {9000000, 44}, {300000000, 211}});
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(777);
    std::uniform_int_distribution<Tick> anyTick(0, 0x7FFFFFFF);
    for (int i = 0; i < 200000; ++i) {
        // One tick in three comes from the wide range; the others stay below 400000, where most of
        // the tempo changes lie.
        const Tick t = (i % 3 == 0) ? anyTick(random) : anyTick(random) % 400000;
        const Tick back = framesToTick(tickToFrames(t));
        // A frame holds at most this many ticks at the tempo on either side.
        const double slowest = std::min(tempoEntry(tempoIndexAtTick(t)).microsecondsPerTick,
                                        tempoEntry(tempoIndexAtTick(back)).microsecondsPerTick);
        // The shorter tick length gives more ticks per frame, hence the wider allowance: at tempo
        // 250 it is 33333 / 2000 = 16.7, rounded up to 17.
        const auto frameTicks =
            static_cast<std::int64_t>(std::ceil(smpte.microsecondsPerFrame / slowest));
        // Widened to signed 64 bits first, since an unsigned difference would wrap when back is
        // below t.
        ASSERT_LE(std::llabs(std::int64_t{back} - std::int64_t{t}), frameTicks) << "tick " << t;
    }
}

TEST_F(TempoMapTest, InsertAndChange) {
    build({{960, 80}});
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{{0, 100}, {960, 80}}));
    ASSERT_EQ(insertTempoChange(960, 90, false), MapEditResult::Done);  // same tick: changed
    // This changes the entry that covers tick 500 and adds none at 500 itself.
    ASSERT_TRUE(setTempoInForce(500, 110, false));                      // entry 0
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{{0, 110}, {960, 90}}));
    EXPECT_EQ(tempoAtTick(959), 110);
    EXPECT_EQ(tempoAtTick(960), 90);
}

TEST_F(TempoMapTest, RefusedTempoLeavesTheMapExactlyAsItWas) {
    build({{480, 80}});
    const std::vector<std::uint8_t> before = tempoMapImage();
    // The block size is compared as well as the image: space taken before the tempo was refused
    // would not show in the entries.
    const std::uint32_t bytes = store::blockBytes(tempoMap.block);
    for (int tempo : {7, 251, 0, -5, 1000}) {
        EXPECT_EQ(insertTempoChange(1000, tempo, true), MapEditResult::Refused) << tempo;
        EXPECT_FALSE(setTempoInForce(1000, tempo, true)) << tempo;
    }
    EXPECT_EQ(tempoMapImage(), before);
    EXPECT_EQ(store::blockBytes(tempoMap.block), bytes);
    // 8 and 250 are the outermost tempos accepted here.
    EXPECT_TRUE(setTempoInForce(1000, 250, false));
    EXPECT_TRUE(setTempoInForce(1000, 8, false));
}

TEST_F(TempoMapTest, DeletingEntries) {
    build({{480, 60}, {960, 90}});
    EXPECT_EQ(deleteTempoEntry(3), MapDeleteResult::NoSuchEntry);
    // When entry 0 goes, the next one moves to tick 0, so the map still covers the song from its
    // start. Later start frames are worked out again: tick 960 is now reached at tempo 60 alone.
    ASSERT_EQ(deleteTempoEntry(0), MapDeleteResult::Deleted);
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{{0, 60}, {960, 90}}));
    EXPECT_EQ(tempoEntry(1).startFrame, 240u);  // 960 ticks at 60 = 8 s
    ASSERT_EQ(deleteTempoEntry(1), MapDeleteResult::Deleted);
    // The last entry cannot be deleted, so the map is never left empty.
    EXPECT_EQ(deleteTempoEntry(0), MapDeleteResult::LastEntry);
    EXPECT_EQ(tempoCount(), 1u);
}

TEST_F(TempoMapTest, StepKeysStayWithinTheTypedRange) {
    build({{480, 240}});
    // The step limit is 240, lower than the 250 that setTempoInForce accepts. A step that would
    // leave the range is refused whole and not cut to fit: -93 leaves 100 standing, and -92 then
    // reaches 8.
    EXPECT_FALSE(stepTempoEntry(1, 1));
    EXPECT_EQ(tempoEntry(1).tempo, 240);
    EXPECT_TRUE(stepTempoEntry(1, -10));
    EXPECT_EQ(tempoEntry(1).tempo, 230);
    EXPECT_FALSE(stepTempoEntry(0, -93));  // 100 - 93 = 7
    EXPECT_TRUE(stepTempoEntry(0, -92));
    EXPECT_EQ(tempoEntry(0).tempo, 8);
}

TEST_F(TempoMapTest, FillRampPlacesOneEntryPerStep) {
    // From 100 to 120 there are 20 steps over 1920 ticks, so one every 96 ticks, and both ends get
    // an entry: 21 in all. The second fill runs the other way over the same ticks and replaces
    // these entries.
    ASSERT_EQ(tempoFill(100, 120, 0, 1920), MapEditResult::Done);
    ASSERT_EQ(tempoCount(), 21u);
    for (std::size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(tempoEntry(i).startTick, 96 * i) << i;
        EXPECT_EQ(tempoEntry(i).tempo, 100 + int(i)) << i;
    }
    ASSERT_EQ(tempoFill(120, 100, 0, 1920), MapEditResult::Done);
    ASSERT_EQ(tempoCount(), 21u);
    for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(tempoEntry(i).tempo, 120 - int(i)) << i;
}

TEST_F(TempoMapTest, FillKeepsTheMapOutsideTheRange) {
    build({{5000, 60}});
    // 20 steps over 1000 ticks put an entry every 50 ticks. The 21 ramp entries join those at 0
    // and 5000, which makes 23. After tick 2000 the ending tempo holds until the next entry.
    ASSERT_EQ(tempoFill(100, 120, 1000, 2000), MapEditResult::Done);
    EXPECT_EQ(tempoAtTick(999), 100);
    EXPECT_EQ(tempoAtTick(1000), 100);
    EXPECT_EQ(tempoAtTick(1050), 101);
    EXPECT_EQ(tempoAtTick(2000), 120);
    EXPECT_EQ(tempoAtTick(4999), 120);
    EXPECT_EQ(tempoAtTick(5000), 60);
    EXPECT_EQ(tempoCount(), 23u);
}

TEST_F(TempoMapTest, FillRemovesOnlyChangesInsideTheRange) {
    build({{500, 80}, {1500, 90}, {3000, 70}});
    // Two steps of 500 ticks: 61 falls on tick 1500 and takes the place of the 90 there.
    ASSERT_EQ(tempoFill(60, 62, 1000, 2000), MapEditResult::Done);
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{
                             {0, 100}, {500, 80}, {1000, 60}, {1500, 61}, {2000, 62}, {3000, 70}}));
}

TEST_F(TempoMapTest, FillSpecialRanges) {
    // Equal tempos have no steps, so one entry at the start is enough and tick 960 gets none.
    ASSERT_EQ(tempoFill(90, 90, 480, 960), MapEditResult::Done);
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{{0, 100}, {480, 90}}));
    ASSERT_EQ(tempoFill(70, 80, 700, 700), MapEditResult::Done);  // one point: the ending tempo
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{{0, 100}, {480, 90}, {700, 80}}));
    const std::vector<std::uint8_t> before = tempoMapImage();
    EXPECT_EQ(tempoFill(100, 120, 2000, 1000), MapEditResult::Refused);
    EXPECT_EQ(tempoFill(100, 251, 0, 1000), MapEditResult::Refused);
    EXPECT_EQ(tempoMapImage(), before);
}

TEST_F(TempoMapTest, FillOverTheWholeTickRangeDoesNotOverflow) {
    ASSERT_EQ(tempoFill(8, 250, 0, 0xFFFFFFFF), MapEditResult::Done);
    ASSERT_EQ(tempoCount(), 243u);
    EXPECT_EQ(tempoEntry(242).startTick, 0xFFFFFFFFu);
    // The product needs 64 bits: 0xFFFFFFFF * 121 does not fit in 32, and a wrapped product would
    // put the middle entries at wrong ticks.
    EXPECT_EQ(tempoEntry(121).startTick, Tick(0xFFFFFFFFull * 121 / 242));
}

TEST_F(TempoMapTest, ImageHoldsEighteenBytesWithTheDouble) {
    build({{480, 120}});
    const std::vector<std::uint8_t> image = tempoMapImage();
    ASSERT_EQ(image.size(), 36u);
    const std::uint8_t second[10] = {0xE0, 0x01, 0, 0, 72, 0, 0, 0, 120, 0};  // 480, frame 72, 120
    EXPECT_EQ(std::memcmp(image.data() + 18, second, 10), 0);
    double microseconds = 0;
    // Copied out because the double starts at byte 28, which need not be aligned for one.
    std::memcpy(&microseconds, image.data() + 28, 8);
    EXPECT_DOUBLE_EQ(microseconds, 60e6 / (120.0 * 120));
}

TEST_F(TempoMapTest, LoadingMendsUntrustedEntries) {
    std::vector<std::uint8_t> bytes;
    appendImage(bytes, 50, 0);     // entry 0: moves to tick 0, tempo 0 takes 100
    appendImage(bytes, 0, 120);    // not after entry 0: dropped
    appendImage(bytes, 480, 300);  // tempo 300 takes 100
    appendImage(bytes, 480, 90);   // same tick again: dropped
    appendImage(bytes, 960, 60);
    appendImage(bytes, 700, 70);  // going back: dropped
    // Damaged entries are mended or dropped one by one and the load still succeeds. Ticks must
    // rise strictly, so each entry is held against the last one kept: 700 is dropped because 960
    // came before it.
    ASSERT_EQ(loadTempoMap(bytes), MapEditResult::Done);
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{{0, 100}, {480, 100}, {960, 60}}));
    EXPECT_EQ(tempoEntry(0).startFrame, 0u);
    EXPECT_EQ(tempoEntry(2).startFrame, 144u);  // 960 ticks at 100 = 4.8 s
    EXPECT_DOUBLE_EQ(tempoEntry(2).microsecondsPerTick, 60e6 / (120.0 * 60));
    // An empty image gives the default map, one entry of tempo 100 at tick 0.
    ASSERT_EQ(loadTempoMap({}), MapEditResult::Done);
    EXPECT_EQ(changes(), (std::vector<std::pair<Tick, int>>{{0, 100}}));
}

TEST_F(TempoMapTest, RelativeTempoText) {
    // The text is the value divided by 64, cut to two decimals and not rounded: 65 / 64 = 1.0156
    // gives 1.01.
    const std::pair<std::uint8_t, const char*> cases[] = {
        {64, "1.00"}, {32, "0.50"},  {80, "1.25"}, {255, "3.98"},
        {0, "0.00"},  {128, "2.00"}, {65, "1.01"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(relativeTempoText(value), text) << int(value);
}

TEST_F(TempoMapTest, OffsetsFromFile) {
    const std::uint8_t zeros[3] = {0, 0, 0};
    setTempoOffsetsFromFile(0, zeros);  // an older file: nothing changes
    EXPECT_EQ(currentTempoOffsetValue(), 64);
    const std::uint8_t values[3] = {40, 50, 60};
    setTempoOffsetsFromFile(2, values);
    // The number counts from 0, so 2 picks the third value.
    EXPECT_EQ(currentTempoOffsetValue(), 60);
    setTempoOffsetsFromFile(7, values);  // a bad number keeps the current one
    EXPECT_EQ(currentTempoOffsetValue(), 60);
    EXPECT_EQ(mpu::lastRelativeTempo(), 60);  // a later resync sends the loaded offset
}

TEST_F(TempoMapTest, StoredOffsetNumberOutsideTheThreeActsAsTheMiddleOne) {
    const std::uint8_t values[3] = {40, 50, 60};
    setTempoOffsetsFromFile(2, values);
    // Written straight into the table, since setTempoOffsetsFromFile would not take a 9. Readers
    // must therefore check the number before using it as an index.
    store::trackTable.tempoOffsetIndex = 9;  // as a damaged file leaves it, stored unchanged
    EXPECT_EQ(currentTempoOffsetValue(), 50);
}

class TempoSendTest : public TempoMapTest {
  protected:
    void SetUp() override {
        TempoMapTest::SetUp();
        test::attachPort(port);
    }
    void TearDown() override {
        // The port is detached while the member still exists; it is destroyed with the fixture
        // afterwards.
        TempoMapTest::TearDown();
        test::detachPort();
    }
    test::CommandLogPort port;
};

TEST_F(TempoSendTest, SendTempoAtSkipsRepeats) {
    build({{480, 90}});
    sendTempoAt(0, false);
    sendTempoAt(10, false);
    sendTempoAt(480, false);
    sendTempoAt(481, false);
    // Forced, so 90 goes out a second time although it is already in force.
    sendTempoAt(482, true);
    EXPECT_EQ(port.dataOf(0xE0), (std::vector<std::uint8_t>{100, 90, 90}));
}

TEST_F(TempoSendTest, FocusMovesNowAndForcesTheTempo) {
    build({{480, 90}});
    focusTempoEntry(1);
    focusTempoEntry(1);
    EXPECT_EQ(nowTick(), 480u);
    EXPECT_EQ(port.dataOf(0xE0), (std::vector<std::uint8_t>{90, 90}));
}

TEST_F(TempoSendTest, EditAtNowRunsUnderTheMask) {
    ASSERT_TRUE(setTempoInForce(0, 120, false));
    EXPECT_GT(port.maskCalls(), 0);
    // Depth 0 means that each mask was matched by an unmask; otherwise the line would stay masked
    // after the edit.
    EXPECT_EQ(port.maskDepth(), 0);
    EXPECT_TRUE(port.dataOf(0xE0).empty());
    // The last argument decides whether the new tempo is sent at once; the edit above left it
    // false and sent nothing.
    ASSERT_TRUE(setTempoInForce(0, 130, true));
    EXPECT_EQ(port.dataOf(0xE0), (std::vector<std::uint8_t>{130}));
}

TEST_F(TempoSendTest, OffsetsSendRelativeTempo) {
    selectTempoOffset(2);
    EXPECT_TRUE(stepTempoOffset(0, 10));  // offset 1 becomes 42 and current
    // 128 + 128 does not fit in a byte. The refused step sends nothing and does not make its
    // offset current either, so 42 stays.
    EXPECT_FALSE(stepTempoOffset(2, 128));
    EXPECT_EQ(port.dataOf(0xE1), (std::vector<std::uint8_t>{128, 42}));
    EXPECT_EQ(currentTempoOffsetValue(), 42);
}

TEST_F(TempoSendTest, EscapeRestoresTempoAndOffsets) {
    // Taken before the edits. The restore brings back the tempo, the offsets and which offset is
    // current, and sends 100 and 64 again. The refused 310 never reaches the port.
    const TempoSettingsSnapshot entry = captureTempoSettings(0);
    EXPECT_TRUE(stepTempoInForce(0, 10));
    EXPECT_TRUE(stepTempoOffset(2, -28));
    EXPECT_FALSE(stepTempoInForce(0, 200));  // 310
    restoreTempoSettings(entry, 0);
    EXPECT_EQ(tempoAtTick(0), 100);
    EXPECT_EQ(currentTempoOffsetValue(), 64);
    EXPECT_EQ(port.dataOf(0xE0), (std::vector<std::uint8_t>{110, 100}));
    EXPECT_EQ(port.dataOf(0xE1), (std::vector<std::uint8_t>{100, 64}));
}

}  // namespace
}  // namespace tram::time
