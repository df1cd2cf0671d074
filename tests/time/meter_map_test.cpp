/*
 * Checks the map of meter changes: turning ticks into measure, beat and tick and back, editing
 * entries, loading and saving them, and telling the metronome. An entry is set by its measure,
 * numerator and denominator exponent; its start tick and lengths are derived from these and from
 * the entries before it, so one edit can shift everything later. Most tests build a small map
 * through setMeterAtMeasure and compare the derived numbers. MeterSendTest adds a logging port to
 * see the commands sent.
 */
#include "time/meter_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "command_log_port.h"
#include "store/heapmem.h"
#include "support/test_state.h"
#include "time/markers.h"

namespace tram::time {
namespace {

class MeterMapTest : public test::StateTest {};

// A work-file image of meter entries written by hand: only measure, numerator and
// exponent matter, the derived fields are filled with garbage to show they are recomputed.
std::vector<std::uint8_t> image(std::initializer_list<std::array<unsigned, 3>> entries) {
    std::vector<std::uint8_t> bytes;
    for (const auto& [measure, numerator, exponent] : entries) {
        // The measure takes two bytes, low byte first: 300 would be 0x2C, 0x01. Numerator and
        // exponent follow in one byte each.
        const std::uint8_t entry[12] = {0xEE,
                                        0xEE,
                                        0xEE,
                                        0xEE,
                                        std::uint8_t(measure & 0xFF),
                                        std::uint8_t(measure >> 8),
                                        std::uint8_t(numerator),
                                        std::uint8_t(exponent),
                                        0,
                                        0,
                                        0,
                                        0};
        bytes.insert(bytes.end(), entry, entry + 12);
    }
    return bytes;
}

// 4/4 from measure 1, 3/4 from measure 3.
void buildFourThenThree() {
    // The exponent is a power of two, so 3, 2 means 3/4. A failed ASSERT here returns only from
    // this helper; the calling test runs on with the failure recorded.
    ASSERT_EQ(setMeterAtMeasure(3, 3, 2), MapEditResult::Done);
}

struct MbtCase {
    const char* label;
    Tick t;
    MbtTime want;
};

TEST_F(MeterMapTest, DefaultMapReadsFourFour) {
    // Measures and beats count from 1, ticks from 0. A beat is 120 ticks and a measure 480, so 480
    // * 1000 + 121 is a thousand whole measures, one beat and one tick: 1001:2:1.
    const MbtCase cases[] = {
        {"song start", 0, {1, 1, 0}},
        {"last tick of measure 1", 479, {1, 4, 119}},
        {"measure 2", 480, {2, 1, 0}},
        {"far out", 480 * 1000 + 121, {1001, 2, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(tickToMbt(c.t), c.want) << c.label;
    EXPECT_EQ(meterCount(), 1u);
}

TEST_F(MeterMapTest, MeterChangeAtMeasureThree) {
    buildFourThenThree();
    EXPECT_EQ(meterEntry(1).startTick, 960u);
    // Measure 3 starts at 2 * 480 = 960 and lasts 3 * 120 = 360 ticks, so its last tick is 1319
    // and measure 4 starts at 1320.
    const MbtCase cases[] = {
        {"start of measure 3", 960, {3, 1, 0}},
        {"last tick of measure 3", 1319, {3, 3, 119}},
        {"measure 4 in 3/4", 1320, {4, 1, 0}},
        {"measure 2 still 4/4", 959, {2, 4, 119}},
    };
    for (const auto& c : cases) EXPECT_EQ(tickToMbt(c.t), c.want) << c.label;
}

TEST_F(MeterMapTest, DerivedFieldsFollowTheMeter) {
    ASSERT_EQ(setMeterAtMeasure(2, 6, 3), MapEditResult::Done);
    ASSERT_EQ(setMeterAtMeasure(4, 4, 0), MapEditResult::Done);
    ASSERT_EQ(setMeterAtMeasure(6, 7, 5), MapEditResult::Done);
    // A whole note is 480 ticks, divided by two to the power of the exponent: 480 / 8 = 60 for
    // 6/8, 480 / 1 for 4/1 and 480 / 32 = 15 for 7/32.
    EXPECT_EQ(meterEntry(1).ticksPerBeat, 60);  // 6/8
    EXPECT_EQ(meterEntry(1).ticksPerMeasure, 360);
    EXPECT_EQ(meterEntry(2).ticksPerBeat, 480);  // 4/1
    EXPECT_EQ(meterEntry(2).ticksPerMeasure, 1920);
    EXPECT_EQ(meterEntry(3).ticksPerBeat, 15);  // 7/32
    // Measure 2 at 480, two 6/8 measures to 1200, two 4/1 measures to 5040.
    EXPECT_EQ(meterEntry(2).startTick, 1200u);
    EXPECT_EQ(meterEntry(3).startTick, 5040u);
}

TEST_F(MeterMapTest, BeatsAndTicksCarryAndZeroReadsAsOne) {
    // Input need not be normalised. 5:7:000 is 4 * 480 + 6 * 120 = 2640, the same tick as 6:3:000.
    // Results too large for 32 bits stop at the highest tick, because wrapping would turn a far
    // position into an early one.
    const struct {
        const char* label;
        MbtTime time;
        Tick want;
    } cases[] = {
        {"5:7:000 in 4/4 is 6:3:000", {5, 7, 0}, 5 * 480 + 2 * 120},
        {"tick beyond the beat", {1, 1, 250}, 250},
        {"measure 0 is measure 1", {0, 2, 0}, 120},
        {"beat 0 is beat 1", {2, 0, 5}, 485},
        {"huge measure saturates", {0xFFFFFFFF, 1, 0}, 0xFFFFFFFF},
        {"huge tick saturates", {0xFFFFFFF, 99, 0xFFFFFFFF}, 0xFFFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(mbtToTick(c.time), c.want) << c.label;
}

TEST_F(MeterMapTest, RoundTripUnderSeveralMeterChanges) {
    ASSERT_EQ(setMeterAtMeasure(3, 3, 2), MapEditResult::Done);
    ASSERT_EQ(setMeterAtMeasure(7, 7, 3), MapEditResult::Done);
    ASSERT_EQ(setMeterAtMeasure(9, 5, 5), MapEditResult::Done);
    // A 99/1 measure lasts 47520 ticks, so the 59980 measures up to the next change take about
    // 2.85 billion ticks. That change therefore still starts within the 32-bit range, and random
    // ticks fall on both sides of it.
    ASSERT_EQ(setMeterAtMeasure(20, 99, 0), MapEditResult::Done);
    ASSERT_EQ(setMeterAtMeasure(60000, 1, 4), MapEditResult::Done);
    // The fixed seed makes a failing tick come up again on the next run.
    std::mt19937 random(12345);
    std::uniform_int_distribution<Tick> anyTick;
    std::uniform_int_distribution<Tick> early(0, 100000);
    for (int i = 0; i < 200000; ++i) {
        // Every second tick comes from the first 100000. The changes up to measure 20 all start by
        // tick 4065, where ticks drawn from the full range would hardly ever land.
        const Tick t = (i % 2) ? anyTick(random) : early(random);
        const MbtTime mbt = tickToMbt(t);
        ASSERT_EQ(mbtToTick(mbt), t) << "tick " << t;
        const MeterEntry entry = meterAtTick(t);
        // A round trip alone would also pass with beats or ticks left uncarried, so the parts are
        // held to their ranges: beat from 1 to the numerator, tick below the beat's length.
        ASSERT_GE(mbt.beat, 1u);
        ASSERT_LE(mbt.beat, entry.numerator);
        ASSERT_LT(mbt.tick, entry.ticksPerBeat);
    }
    EXPECT_EQ(mbtToTick(tickToMbt(0xFFFFFFFF)), 0xFFFFFFFFu);
}

TEST_F(MeterMapTest, Navigation) {
    ASSERT_EQ(setMeterAtMeasure(4, 3, 2), MapEditResult::Done);  // measure 4 in 3/4 from 1440
    const Tick m5 = 1440 + 360;                                  // 5:1:000
    // From inside a beat or measure, going back reaches its start: m5 + 125 gives m5 + 120. From
    // exactly on a start it goes one further, and at tick 0 it stays. Unlike the Now commands,
    // nextMeasure gives the first tick of the next measure, so 500 gives 960; endOfMeasure gives
    // the last tick, 1440 + 360 - 1 = 1799.
    const struct {
        const char* label;
        Tick (*op)(Tick);
        Tick from;
        Tick want;
    } cases[] = {
        {"previous beat crosses into 3/4", previousBeat, m5, 1440 + 240},
        {"previous beat inside a beat", previousBeat, m5 + 125, m5 + 120},
        {"previous beat on a beat", previousBeat, m5 + 240, m5 + 120},
        {"previous beat at the start", previousBeat, 0, 0},
        {"previous beat in beat 1", previousBeat, 7, 0},
        {"previous measure on a measure start", previousMeasure, m5, 1440},
        {"previous measure off a measure start", previousMeasure, m5 + 1, m5},
        {"previous measure at the start", previousMeasure, 0, 0},
        {"next beat", nextBeat, 130, 240},
        {"next measure", nextMeasure, 500, 960},
        {"end of measure", endOfMeasure, 1440, 1799},
        {"start of measure", startOfMeasure, 1500, 1440},
    };
    for (const auto& c : cases) EXPECT_EQ(c.op(c.from), c.want) << c.label;
}

TEST_F(MeterMapTest, AddingAtAnExistingMeasureChangesThatEntry) {
    buildFourThenThree();
    // A measure holds at most one entry, so setting it again overwrites the 3/4 and the count
    // stays at 2.
    ASSERT_EQ(setMeterAtMeasure(3, 5, 3), MapEditResult::Done);
    EXPECT_EQ(meterCount(), 2u);
    EXPECT_EQ(meterEntry(1).numerator, 5);
    ASSERT_EQ(setMeterAtMeasure(1, 2, 2), MapEditResult::Done);
    EXPECT_EQ(meterCount(), 2u);
    EXPECT_EQ(meterEntry(0).numerator, 2);
    // Measure 3 now starts after two 2/4 measures.
    EXPECT_EQ(meterEntry(1).startTick, 480u);
}

TEST_F(MeterMapTest, InsertingBetweenEntriesKeepsOrderAndRecomputes) {
    ASSERT_EQ(setMeterAtMeasure(5, 3, 2), MapEditResult::Done);
    // Measure 5 was added first, so this entry has to go in before it and move its start tick.
    ASSERT_EQ(setMeterAtMeasure(3, 2, 2), MapEditResult::Done);
    ASSERT_EQ(meterCount(), 3u);
    EXPECT_EQ(meterEntry(1).measure, 3);
    EXPECT_EQ(meterEntry(2).measure, 5);
    // Two 4/4 measures (960), two 2/4 measures (480): measure 5 at 1440.
    EXPECT_EQ(meterEntry(2).startTick, 1440u);
    // Measure 5 is in 3/4 and lasts 360 ticks, so 360 after its start is the first tick of measure
    // 6.
    EXPECT_EQ(tickToMbt(1440 + 360), (MbtTime{6, 1, 0}));
}

TEST_F(MeterMapTest, SetMeterInForceChangesWithoutAdding) {
    buildFourThenThree();
    // Tick 100 lies under the first entry, so that entry itself becomes 2/4. Two measures of 240
    // ticks then put the second entry at 480.
    ASSERT_EQ(setMeterInForce(100, 2, 2, false), MapEditResult::Done);
    EXPECT_EQ(meterCount(), 2u);
    EXPECT_EQ(meterEntry(0).numerator, 2);
    EXPECT_EQ(meterEntry(1).startTick, 480u);
}

TEST_F(MeterMapTest, OutOfRangeMetersAreRefused) {
    // Numerators run from 1 to 99, exponents from 0 to 5 and measures from 1. A refused edit must
    // leave the map as it was, which the last two checks confirm.
    EXPECT_EQ(setMeterAtMeasure(2, 0, 2), MapEditResult::Refused);
    EXPECT_EQ(setMeterAtMeasure(2, 100, 2), MapEditResult::Refused);
    EXPECT_EQ(setMeterAtMeasure(2, 4, 6), MapEditResult::Refused);
    EXPECT_EQ(setMeterAtMeasure(0, 4, 2), MapEditResult::Refused);
    EXPECT_EQ(setMeterInForce(0, 0, 2, true), MapEditResult::Refused);
    EXPECT_EQ(meterCount(), 1u);
    EXPECT_EQ(meterEntry(0).numerator, 4);
}

TEST_F(MeterMapTest, DeletingEntries) {
    buildFourThenThree();
    ASSERT_EQ(setMeterAtMeasure(6, 6, 3), MapEditResult::Done);
    EXPECT_EQ(deleteMeterEntry(7), MapDeleteResult::NoSuchEntry);
    // Deleting entry 0 makes the 3/4 entry first, moved to measure 1 and tick 0.
    ASSERT_EQ(deleteMeterEntry(0), MapDeleteResult::Deleted);
    ASSERT_EQ(meterCount(), 2u);
    EXPECT_EQ(meterEntry(0).measure, 1);
    EXPECT_EQ(meterEntry(0).startTick, 0u);
    EXPECT_EQ(meterEntry(0).numerator, 3);
    // Only the new first entry changes its measure. The 6/8 entry stays at measure 6, now after
    // five 3/4 measures: 5 * 360 = 1800.
    EXPECT_EQ(meterEntry(1).startTick, 5 * 360u);
    ASSERT_EQ(deleteMeterEntry(1), MapDeleteResult::Deleted);
    // The map keeps at least one entry, so that every tick has a meter in force.
    EXPECT_EQ(deleteMeterEntry(0), MapDeleteResult::LastEntry);
    EXPECT_EQ(meterCount(), 1u);
    EXPECT_EQ(meterEntry(0).numerator, 3);
}

TEST_F(MeterMapTest, ResetGivesTheBlockBack) {
    buildFourThenThree();
    // Copied before the reset so the old handle can still be tested afterwards.
    const store::Handle block = meterMap.block;
    ASSERT_TRUE(store::isLiveHandle(block));
    resetMeterMap();
    EXPECT_FALSE(store::isLiveHandle(block));
    EXPECT_EQ(meterCount(), 1u);
    // The default 4/4 answers again although the block is gone.
    EXPECT_EQ(tickToMbt(480), (MbtTime{2, 1, 0}));
}

TEST_F(MeterMapTest, ImageHoldsTwelveBytesPerEntry) {
    buildFourThenThree();
    // Numbers are stored low byte first: start tick in four bytes, measure in two, numerator and
    // exponent in one each, then ticks per beat and per measure in two each. 960 is 0x3C0, hence
    // 0xC0, 3; the measure lengths 480 and 360 are 0x1E0 and 0x168.
    const std::vector<std::uint8_t> want = {
        0,    0, 0, 0, 1, 0, 4, 2, 120, 0, 0xE0, 0x01,  // 4/4 at measure 1, tick 0
        0xC0, 3, 0, 0, 3, 0, 3, 2, 120, 0, 0x68, 0x01,  // 3/4 at measure 3, tick 960
    };
    EXPECT_EQ(meterMapImage(), want);
}

TEST_F(MeterMapTest, LoadingMendsUntrustedEntries) {
    // Bad entries are mended or dropped, and the load still reports Done. Moving the first entry
    // from measure 5 to 1 puts measure 7 at 6 * 360 = 2160. An entry whose measure is not after
    // the last one kept is dropped: after measure 4 at 1080, the second 4 and the 3 go, and
    // measure 9 starts at 1080 + 5 * 240 = 2280.
    const struct {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::vector<std::array<unsigned, 4>> want;  // measure, numerator, exponent, startTick
    } cases[] = {
        {"entry 0 moves to measure 1",
         image({{5, 3, 2}, {7, 2, 2}}),
         {{1, 3, 2, 0}, {7, 2, 2, 2160}}},
        {"numerator 0 takes 4/4", image({{1, 0, 2}, {2, 3, 2}}), {{1, 4, 2, 0}, {2, 3, 2, 480}}},
        {"numerator 100 takes 4/4",
         image({{1, 3, 2}, {2, 100, 2}}),
         {{1, 3, 2, 0}, {2, 4, 2, 360}}},
        {"exponent 6 takes 4/4", image({{1, 3, 9}}), {{1, 4, 2, 0}}},
        {"repeated measure dropped",
         image({{1, 3, 2}, {4, 2, 2}, {4, 5, 2}, {3, 6, 2}, {9, 1, 2}}),
         {{1, 3, 2, 0}, {4, 2, 2, 1080}, {9, 1, 2, 2280}}},
        {"measure 1 after entry 0 dropped", image({{0, 3, 2}, {1, 2, 2}}), {{1, 3, 2, 0}}},
        {"no entries: default map", {}, {{1, 4, 2, 0}}},
        {"partial entry ignored", {1, 2, 3}, {{1, 4, 2, 0}}},
    };
    for (const auto& c : cases) {
        // Each load replaces the whole map, so the cases need no reset between them.
        ASSERT_EQ(loadMeterMap(c.bytes), MapEditResult::Done) << c.label;
        ASSERT_EQ(meterCount(), c.want.size()) << c.label;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const MeterEntry e = meterEntry(i);
            EXPECT_EQ((std::array<unsigned, 4>{e.measure, e.numerator, e.denominatorExponent,
                                               e.startTick}),
                      c.want[i])
                << c.label << " entry " << i;
        }
        // Whatever came in, conversions stay sound.
        EXPECT_EQ(mbtToTick(tickToMbt(123456)), 123456u) << c.label;
    }
}

TEST_F(MeterMapTest, ListLine) {
    ASSERT_EQ(setMeterAtMeasure(12, 6, 3), MapEditResult::Done);
    // The measure is right-aligned in five columns, and the exponent is shown as the denominator,
    // 3 as 8.
    EXPECT_EQ(meterListLine(meterEntry(0)), "    1  4/4  ");
    EXPECT_EQ(meterListLine(meterEntry(1)), "   12  6/8  ");
}

TEST_F(MeterMapTest, TimebaseIsFixed) {
    EXPECT_TRUE(setTimebase(120));
    EXPECT_FALSE(setTimebase(96));
}

class MeterSendTest : public MeterMapTest {
  protected:
    void SetUp() override {
        MeterMapTest::SetUp();
        // Attaching comes after the state reset and leaves the log empty, so a test sees only its
        // own commands.
        test::attachPort(port);
    }
    void TearDown() override {
        MeterMapTest::TearDown();
        // The port is a member of this fixture, so the driver must drop it before the fixture
        // goes.
        test::detachPort();
    }
    test::CommandLogPort port;
};

TEST_F(MeterSendTest, MetronomeFollowsTheMeterAndSkipsRepeats) {
    // An eighth is half a quarter, so each beat gets 12 clocks instead of 24.
    ASSERT_EQ(setMeterAtMeasure(3, 6, 3), MapEditResult::Done);  // sends 6 beats of 12 clocks
    EXPECT_EQ(port.dataOf(0xE6), (std::vector<std::uint8_t>{6}));
    EXPECT_EQ(port.dataOf(0xE4), (std::vector<std::uint8_t>{12}));
    port.clear();
    sendMeterAt(0, false);  // 4/4: 4 beats of 24 clocks
    // Tick 100 is under the same 4/4 entry, so this unforced call must add nothing to the log.
    sendMeterAt(100, false);
    EXPECT_EQ(port.dataOf(0xE6), (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(port.dataOf(0xE4), (std::vector<std::uint8_t>{24}));
    // Forcing sends the same meter once more, which brings the count to 2.
    sendMeterAt(200, true);
    EXPECT_EQ(port.dataOf(0xE6).size(), 2u);
}

TEST_F(MeterSendTest, FocusMovesNowAndForcesTheMetronome) {
    ASSERT_EQ(setMeterAtMeasure(3, 6, 3), MapEditResult::Done);
    port.clear();
    // Entry 1 starts at measure 3, tick 960, which becomes Now.
    focusMeterEntry(1);
    focusMeterEntry(1);  // forced: sent again though nothing changed
    EXPECT_EQ(nowTick(), 960u);
    EXPECT_EQ(port.dataOf(0xE6), (std::vector<std::uint8_t>{6, 6}));
}

TEST_F(MeterMapTest, SendsFailQuietlyWithoutAnInterface) {
    sendMeterAt(0, true);
    // With no port attached the edit still succeeds, and the metronome command that cannot go out
    // is not reported as an error.
    EXPECT_EQ(setMeterAtMeasure(2, 3, 2), MapEditResult::Done);
    EXPECT_TRUE(test::capturedMessages().empty());
}

}  // namespace
}  // namespace tram::time
