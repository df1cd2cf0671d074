/*
 * Checks how ticks are written and read as measure:beat:tick or as SMPTE hours, minutes, seconds
 * and frames. Format 0 is musical and follows the meter map; the SMPTE formats depend on the tempo
 * map, the frame rate and the offset. Rate and offset changes recompute the start frames in the
 * tempo map, and changes to how a tick reads flag the marker displays for redrawing.
 */
#include "time/time_format.h"

#include <gtest/gtest.h>

#include "support/test_state.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/smpte.h"
#include "time/tempo_map.h"

namespace tram::time {
namespace {

class TimeFormatTest : public test::StateTest {};

TEST_F(TimeFormatTest, MusicalFormatWidths) {
    ASSERT_EQ(setMeterAtMeasure(3, 3, 2), MapEditResult::Done);
    // Two 480-tick measures come first, then measures of three 120-tick beats. Tick 1319 is 359
    // into measure 3, which is two beats and 119 ticks, so 3:03:119.
    const std::pair<Tick, const char*> cases[] = {
        {0, "    1:01:000"},
        {1319, "    3:03:119"},
        {1320, "    4:01:000"},
        {960 + 99996 * 360 + 359, "99999:03:119"},  // measure 3 on in 3/4
        // Measures beyond five digits widen the text instead of being cut.
        {0xFFFFFFFF, "11930465:01:015"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(formatTime(t), text) << t;
    EXPECT_EQ(formatTime(0).size(), kTimeTextWidth);
}

TEST_F(TimeFormatTest, MusicalParsing) {
    // Missing fields default to 1, 1 and 0, and a measure or beat below 1 is raised to 1. Reading
    // stops at the first field that is not a number, so 7::3 loses its 3.
    const struct {
        const char* text;
        MbtTime want;
    } cases[] = {
        {"7.2.15", {7, 2, 15}},
        {"7", {7, 1, 0}},
        {"12", {12, 1, 0}},
        {"", {1, 1, 0}},
        {"   ", {1, 1, 0}},
        {"7 2 15", {7, 2, 15}},
        {"  3:04:100", {3, 4, 100}},
        {"7::3", {7, 1, 0}},  // the second field is not a number: reading stops
        {"0:0:5", {1, 1, 5}},
        {"-3:2", {1, 2, 0}},
        {"99999999999:1:0", {0xFFFFFFFF, 1, 0}},
        {"x", {1, 1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseTime(c.text), c.want) << '"' << c.text << '"';
    EXPECT_EQ(parseTimeToTick("99999999999"), 0xFFFFFFFFu);  // saturates, never wraps
    EXPECT_EQ(parseTimeToTick("2:3:4"), 480u + 240 + 4);
}

TEST_F(TimeFormatTest, SmpteFormatAndParse) {
    ASSERT_TRUE(setTempoInForce(0, 120, false));
    setTimeFormat(4);
    EXPECT_EQ(formatTime(480), " 00:00:02:00");
    EXPECT_EQ(formatTime(480).size(), kTimeTextWidth);
    // 0:0:1 is one second (frame 30): 240 ticks at 120.
    EXPECT_EQ(parseTime("0:0:1"), (MbtTime{1, 3, 0}));
    // The offset is the time shown at tick 0, so an earlier typed time has no tick of its own.
    setSmpteOffset(hmsfToFrames(1, 0, 0, 0, false));
    EXPECT_EQ(formatTime(0), " 01:00:00:00");
    EXPECT_EQ(parseTime("00:59:00:00"), (MbtTime{1, 1, 0}));  // raised to the offset
    EXPECT_EQ(parseTime("01:00:01:00"), (MbtTime{1, 3, 0}));
}

TEST_F(TimeFormatTest, SmpteSplitsAtEachRate) {
    ASSERT_TRUE(setFrameRate(25));
    EXPECT_EQ(framesToHmsf(1500), (SmpteTime{0, 1, 0, 0}));
    // At 25 an hour is 90000 frames and a minute 1500.
    EXPECT_EQ(framesToHmsf(90000 + 1500 * 2 + 25 * 3 + 4), (SmpteTime{1, 2, 3, 4}));
    ASSERT_TRUE(setFrameRate(24));
    EXPECT_EQ(hmsfToFrames(0, 0, 1, 0, false), 24u);
    // Hours run past 99: the whole 32-bit frame range.
    EXPECT_EQ(framesToHmsf(0xFFFFFFFF), (SmpteTime{49710, 16, 10, 15}));
    EXPECT_EQ(hmsfToFrames(0xFFFFFFFF, 59, 59, 23, false), 0xFFFFFFFFu);
    // The slow tempo pushes the last tick past the frame range, so the text shows the saturated
    // frame.
    ASSERT_TRUE(setTempoInForce(0, 8, false));
    setTimeFormat(1);
    EXPECT_EQ(formatTime(0xFFFFFFFF), " 49710:16:10:15");
}

TEST_F(TimeFormatTest, FrameRatesAndFormats) {
    EXPECT_FALSE(setFrameRate(29));
    EXPECT_FALSE(setFrameRate(0));
    EXPECT_EQ(smpte.fps, 30u);
    setTimeFormat(2);
    EXPECT_EQ(smpte.fps, 25u);
    setTimeFormat(3);  // 29 is refused: the rate in force stays
    EXPECT_EQ(smpte.fps, 25u);
    // The format is taken even though its rate was refused.
    EXPECT_EQ(timeFormat.format, 3);
    setTimeFormat(0);
    EXPECT_EQ(formatTime(0), "    1:01:000");
    EXPECT_TRUE(test::capturedMessages().empty());
    setTimeFormat(5);
    EXPECT_TRUE(test::wasReported("Unknown time format"));
    EXPECT_EQ(timeFormat.format, 0);
}

TEST_F(TimeFormatTest, RateAndOffsetChangesRecomputeTheTempoMap) {
    ASSERT_EQ(insertTempoChange(480, 60, false), MapEditResult::Done);  // after 480 ticks at 100
    // 480 ticks at 100 last 2.4 s: 72 frames at 30, 60 at 25.
    EXPECT_EQ(tempoEntry(1).startFrame, 72u);
    ASSERT_TRUE(setFrameRate(25));
    EXPECT_EQ(tempoEntry(1).startFrame, 60u);
    setSmpteOffset(1000);
    EXPECT_EQ(tempoEntry(0).startFrame, 1000u);
    EXPECT_EQ(tempoEntry(1).startFrame, 1060u);
    EXPECT_EQ(tickToFrames(0), 1000u);
}

TEST_F(TimeFormatTest, DialogReadsTheOffsetAtTheChosenRate) {
    // The rate is applied before the text is read: one hour is 90000 frames at 25, but would be
    // 108000 at 30.
    applyTimeFormatSettings(2, "01:00:00:00");
    EXPECT_EQ(smpte.fps, 25u);
    EXPECT_EQ(smpte.smpteOffset, 90000u);
    EXPECT_EQ(smpteOffsetText(), "01:00:00:00");
    // The text is made at the old rate and then read at 30, so the hour stays while its frame
    // count changes.
    applyTimeFormatSettings(4, smpteOffsetText());  // unchanged text keeps the time
    EXPECT_EQ(smpte.smpteOffset, 108000u);
    applyTimeFormatSettings(4, "00:00:00:00");  // zero clears it
    EXPECT_EQ(smpte.smpteOffset, 0u);
    applyTimeFormatSettings(1, "0:0:2");  // missing fields are 0
    EXPECT_EQ(smpte.smpteOffset, 48u);
}

TEST_F(TimeFormatTest, FormatChangesRefreshTheMarkerDisplays) {
    takeMarkerDisplayChanges();
    // The take before this cleared the flags, so nothing may be left.
    const MarkerDisplayChanges none = takeMarkerDisplayChanges();
    EXPECT_FALSE(none.from || none.now || none.thru);
    setTimeFormat(4);
    const MarkerDisplayChanges all = takeMarkerDisplayChanges();
    EXPECT_TRUE(all.from && all.now && all.thru);
    takeMarkerDisplayChanges();
    ASSERT_EQ(insertTempoChange(100, 90, false), MapEditResult::Done);
    EXPECT_TRUE(takeMarkerDisplayChanges().now);
}

// Frame rate, SMPTE offset and meter map change how every marker reads, so each
// must redraw all three displays even when no marker moved.
TEST_F(TimeFormatTest, RateOffsetAndMeterChangesRefreshEveryMarkerDisplay) {
    setThru(960);
    // The cases run in order on one state: the last deletes the entry made by the third. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    const struct {
        const char* label;
        void (*change)();
    } cases[] = {
        {"frame rate", [] { ASSERT_TRUE(setFrameRate(25)); }},
        {"SMPTE offset", [] { setSmpteOffset(90000); }},
        {"meter at a measure", [] { ASSERT_EQ(setMeterAtMeasure(2, 3, 2), MapEditResult::Done); }},
        {"meter in force", [] { ASSERT_EQ(setMeterInForce(0, 6, 3, false), MapEditResult::Done); }},
        {"meter entry deleted", [] { ASSERT_EQ(deleteMeterEntry(1), MapDeleteResult::Deleted); }},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left, so the flags checked belong to this change alone.
        takeMarkerDisplayChanges();
        c.change();
        const MarkerDisplayChanges changes = takeMarkerDisplayChanges();
        EXPECT_TRUE(changes.from && changes.now && changes.thru) << c.label;
    }
}

}  // namespace
}  // namespace tram::time
