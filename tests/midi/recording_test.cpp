// Takes recorded on the manual clock through the real driver and the virtual interface:
// notes played at MIDI In at chosen ticks, then the track as the kept (or dropped) take
// leaves it. Expected events are worked out by hand from when the notes were played.
#include "midi/recording.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "midi/live_record.h"
#include "platform/foreground_hooks.h"
#include "recording_fixture.h"
#include "store/song_settings.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "time/markers.h"

namespace tram::midi {
namespace {

using test::Bytes;
using test::Rec;
using test::RecordingTest;
using test::script;

// Drives startRecording(), recordingIdle() and stopRecording() on a manual clock and compares the
// tracks they leave with lists of expected events. A test puts its settings in the store, starts a
// take, plays into it with at(), which first moves the clock on and then delivers the bytes, and
// ends it by a stop or through recordingIdle(). The script object supplies answers to the keep
// question and counts questions, beeps and waits. A Rec reads as time, status, two data bytes and
// length, so a note-on and its release come out as one entry.
TEST_F(RecordingTest, NotesLandAtTheTicksTheyWerePlayed) {
    time::setNow(240);
    ASSERT_TRUE(startRecording());
    EXPECT_TRUE(isRecording());
    EXPECT_FALSE(isPlaying()) << "recording is a transport state of its own";
    // The steps add up from the start at 240: the note-on falls at 340, its release at 390, which
    // gives length 50, and the program change at 690.
    at(100, {0x90, 60, 100});
    at(50, {0x80, 60, 0});
    at(300, {0xC0, 5});
    at(10, {0x90, 62, 90});  // held at the stop
    // No bytes, so only the clock moves. The stop falls at 720 and closes the note held since 700
    // with length 20.
    at(20, {});
    stopRecording(false);
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(script.questions, 1);
    EXPECT_EQ(trackEvents(0),
              (std::vector<Rec>{
                  {340, 0x90, 60, 100, 50}, {690, 0xC0, 5, 0, 0}, {700, 0x90, 62, 90, 20}}));
    EXPECT_FALSE(store::trackTable.tracks[0].flags & store::kTrackMuted);
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_TRUE(time::markers.moved) << "the chase runs at the next start";
}

TEST_F(RecordingTest, StartRoundedForTheSongPositionPointerTakesTheTakeAlong) {
    store::songSettings.sendSongPosition = 1;
    // A song position pointer counts sixteenths, which are 30 ticks here, so the start can only be
    // a multiple of 30: 8 x 30 = 240. The note is then timed from there, at 270 and not 275.
    time::setNow(245);  // rounds down to 240
    ASSERT_TRUE(startRecording());
    EXPECT_EQ(time::nowTick(), 240u);
    at(30, {0x90, 60, 100});
    at(30, {0x80, 60, 0});
    stopRecording(false);
    EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{270, 0x90, 60, 100, 30}}));
}

TEST_F(RecordingTest, AnswersDecideTheTake) {
    struct Case {
        const char* name;
        std::deque<int> answers;
        int questions;
        bool kept;
    };
    // An answer of 1 keeps the take, 0 drops it, and -1 repeats the question, so the last row
    // needs three questions before its 0 counts.
    const std::vector<Case> cases = {
        {"yes keeps", {1}, 1, true},
        {"no drops", {0}, 1, false},
        {"cancel asks again", {-1, -1, 0}, 3, false},
    };
    for (const Case& c : cases) {
        // Empties the track so that the take kept by the first row is not counted in the next
        // ones.
        store::releaseEventList(store::trackTable.tracks[0].events);
        script.keepAnswers = c.answers;
        script.questions = 0;
        ASSERT_TRUE(startRecording());
        at(10, {0x90, 60, 100});
        at(10, {0x80, 60, 0});
        stopRecording(false);
        EXPECT_EQ(script.questions, c.questions) << c.name;
        EXPECT_EQ(trackEvents(0).size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST_F(RecordingTest, KeptTakeComesFirstAmongEqualTimesAndClearsUndo) {
    // The old controller sits at tick 100, exactly where the new one will land, so only the merge
    // order decides which comes first. The data byte tells them apart: 2 is the take, 1 the old
    // event.
    test::setTrack(0, {{100, 0xB0, 7, 1, 0}});
    // A saved undo step is faked here so that its loss can be seen after the take is kept.
    store::undoStore.label = "Quantize";
    store::undoStore.phase = store::UndoPhase::Saved;
    ASSERT_TRUE(startRecording());
    at(100, {0xB0, 7, 2});
    stopRecording(false);
    EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{100, 0xB0, 7, 2, 0}, {100, 0xB0, 7, 1, 0}}));
    EXPECT_FALSE(store::isUndoAvailable());
}

TEST_F(RecordingTest, EmptyTakeAsksNothing) {
    ASSERT_TRUE(startRecording());
    // Time passes but nothing is played. The stop then has nothing to ask about and must leave the
    // work unchanged.
    at(100, {});
    stopRecording(false);
    EXPECT_EQ(script.questions, 0);
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(RecordingTest, PunchKeepsOnlyTheRegionAndNoRestoresIt) {
    store::songSettings.punchEnabled = 1;
    // The region includes its first tick and excludes its last: 480 to 959 belongs to the take,
    // while 960 already belongs to the old events.
    store::songSettings.punchIn = 480;
    store::songSettings.punchOut = 960;
    const std::vector<Rec> old{
        {100, 0x90, 1, 1, 10}, {500, 0x90, 2, 1, 10}, {959, 0x90, 3, 1, 1}, {960, 0x90, 4, 1, 10}};
    for (int answer : {0, 1}) {
        // Set afresh for each answer, because the take changes the track it is recorded on.
        test::setTrack(0, {{100, 0x90, 1, 1, 10},
                           {500, 0x90, 2, 1, 10},
                           {959, 0x90, 3, 1, 1},
                           {960, 0x90, 4, 1, 10}});
        script.keepAnswers = {answer};
        time::setNow(0);
        ASSERT_TRUE(startRecording());
        // Clearing happens at the start of the take, not at the stop. The events at 500 and 959
        // are gone, those at 100 and 960 remain.
        EXPECT_EQ(trackEvents(0).size(), 2u) << "the region is backed up and cleared";
        // These four notes fall at 479, 480, 959 and 960, one on either side of each edge, so only
        // the second and third are kept.
        at(479, {0x90, 10, 1});
        at(1, {0x90, 11, 1});
        at(479, {0x90, 12, 1});
        at(1, {0x90, 13, 1});
        // Puts the stop at 961. Lengths run to the stop and are not cut at the punch-out: 961 -
        // 480 = 481 and 961 - 959 = 2.
        at(1, {});
        stopRecording(false);
        if (answer == 0) {
            EXPECT_EQ(trackEvents(0), old) << "No puts the region back";
        } else {
            EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{100, 0x90, 1, 1, 10},
                                                        {480, 0x90, 11, 1, 481},
                                                        {959, 0x90, 12, 1, 2},
                                                        {960, 0x90, 4, 1, 10}}));
        }
    }
}

TEST_F(RecordingTest, RefusedPunchValuesBeepAndRecordNothing) {
    store::songSettings.punchEnabled = 1;
    // In and out at the same tick leave an empty region, which refuses the start before any
    // recording begins.
    store::songSettings.punchIn = 960;
    store::songSettings.punchOut = 960;
    EXPECT_FALSE(startRecording());
    EXPECT_EQ(script.beeps, 1);
    EXPECT_FALSE(isRecording());
}

TEST_F(RecordingTest, CountInWaitsItsMeasuresThenRecordsFromTheStart) {
    store::songSettings.countIn = 1;  // 4/4: 480 ticks
    time::setNow(960);
    ASSERT_TRUE(startRecording());
    // The 480 ticks of the measure are spent in 48 waits, 10 ticks to each. Afterwards the
    // position is still 960, so the counted measure does not shift the take.
    EXPECT_EQ(script.waits, 48);
    EXPECT_EQ(time::nowTick(), 960u);
    at(30, {0x90, 60, 100});
    at(30, {0x80, 60, 0});
    stopRecording(false);
    EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{990, 0x90, 60, 100, 30}}));
}

TEST_F(RecordingTest, CountInOutsideItsRangeActsAsOne) {
    // A value out of range does not refuse the start. The 48 waits are those of a single 4/4
    // measure.
    store::songSettings.countIn = 200;
    ASSERT_TRUE(startRecording());
    EXPECT_EQ(script.waits, 48);
}

TEST_F(RecordingTest, KeyAbortsTheCountIn) {
    store::songSettings.countIn = 2;
    // Two measures would need 96 waits, so the key comes well inside the count. The start then
    // reports failure, and with no take there is no question to ask.
    script.keyAfterWaits = 3;
    EXPECT_FALSE(startRecording());
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(script.questions, 0);
}

TEST_F(RecordingTest, AllEndOfTheSongNeverEndsTheTake) {
    // The only other track is over by tick 5, so the song has long ended when recordingIdle() runs
    // at 200. The release at 210 must still be recorded.
    test::setTrack(1, {{0, 0x90, 30, 1, 5}});
    ASSERT_TRUE(startRecording());
    at(200, {0x90, 60, 100});
    recordingIdle();
    EXPECT_TRUE(isRecording());
    at(10, {0x80, 60, 0});
    stopRecording(false);
    EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{200, 0x90, 60, 100, 10}}));
}

TEST_F(RecordingTest, AutoShuttleStopEndsTheTakeButNeverCyclesBeforeTheStart) {
    store::trackTable.shuttleFlags = store::kShuttleStop | store::kShuttleRestart;
    store::trackTable.shuttleStopTime = 100;
    time::setNow(500);  // already past Y: stopping at once must not start again
    ASSERT_TRUE(startRecording());
    // The position 500 is beyond the stop time of 100 from the outset. Restarting here would stop
    // and start again without end, so the take ends although the restart flag is set.
    recordingIdle();
    EXPECT_FALSE(isRecording());
    time::setNow(0);
    ASSERT_TRUE(startRecording());
    at(50, {0x90, 60, 1});
    // Brings the position to 110, past the stop time, in a take that began before it. Now the
    // restart flag applies.
    at(60, {});
    recordingIdle();
    EXPECT_TRUE(isRecording()) << "stopped at Y after the start: the take starts again";
}

TEST_F(RecordingTest, FullTakeBeepsTwiceAndStops) {
    store::Track& t = store::trackTable.tracks[0];
    // 65000 events leave room for 535 more before the limit of 65535. They are controllers, so the
    // recorded note-ons can be counted by status afterwards.
    store::Event* e = store::allocateEventList(t.events, 65000);
    ASSERT_NE(e, nullptr);
    for (std::uint32_t i = 0; i < 65000; ++i)
        e[i] = {i / 10, 0xB0, 1, static_cast<std::uint8_t>(i & 0x7F), 0};
    store::computeSongEnd();
    ASSERT_TRUE(startRecording());
    // The limit of 600 is above the 535 that fit, and it ends the loop even if the take never
    // stops itself.
    for (int i = 0; i < 600 && isRecording(); ++i) {
        at(1, {0x90, static_cast<std::uint8_t>(i % 128), 1});
        recordingIdle();
    }
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(script.beeps, 2);
    ASSERT_EQ(t.events.count, 65535);
    const store::Event* kept = store::eventAddress(t.events);
    int recorded = 0;
    for (std::uint32_t i = 0; i < 65535; ++i) recorded += kept[i].status == 0x90 ? 1 : 0;
    EXPECT_EQ(recorded, 535);
}

TEST_F(RecordingTest, FilterAndChannelsDecideWhatIsStoredWhileThruEchoesAll) {
    // Clearing bit 1 refuses note-ons only. The time of the refused note still counts, so the
    // controller after it lands at 20, not 10.
    mpu::setRecordFilter(mpu::kDefaultRecordFilter & ~0x02);  // no note-ons
    ASSERT_TRUE(startRecording());
    at(10, {0x90, 60, 100});
    at(10, {0xB0, 7, 100});
    stopRecording(false);
    EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{20, 0xB0, 7, 100, 0}}));

    store::releaseEventList(store::trackTable.tracks[0].events);
    mpu::setRecordFilter(mpu::kDefaultRecordFilter);
    ASSERT_TRUE(mpu::mpuMidiThru(true));
    // Channel 9 is bit 8 of the mask and has status 0x98. Its note must stay out of the track but
    // still be echoed by the thru.
    ASSERT_TRUE(mpu::mpuSetAcceptableChannels(0xFFFF & ~(1u << 8)));  // not channel 9
    sink.sent.clear();
    time::setNow(0);
    ASSERT_TRUE(startRecording());
    at(10, {0x98, 60, 100});
    at(10, {0x90, 61, 100});
    stopRecording(false);
    EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{20, 0x90, 61, 100, 0}}));
    std::vector<test::Sent> echoed;
    for (const test::Sent& m : channelMessages())
        if (m.bytes[0] != 0x99) echoed.push_back(m);  // the metronome's clicks aside
    ASSERT_EQ(echoed.size(), 2u);
    EXPECT_EQ(echoed[0].bytes, (Bytes{0x98, 60, 100}));
}

TEST_F(RecordingTest, ChannelTableTakeUnderTheMidiClockLandsAtThePointer) {
    store::songSettings.clockSource = 1;
    ASSERT_TRUE(mpu::mpuSetClockSource(1));
    store::songSettings.useChannelTable = 1;
    // The table is indexed by MIDI channel from 0: status 0x90 goes to track 3 and 0x91 to track
    // 5.
    store::songSettings.channelTable[0] = 3;
    store::songSettings.channelTable[1] = 5;
    test::setTrack(3, {{0, 0xB0, 7, 1, 0}}, store::kTrackMuted);
    store::trackTable.tracks[5].flags = store::kTrackMuted;
    store::trackTable.tracks[6].flags = store::kTrackMuted;
    time::setNow(100);
    // The pointer's low seven bits come first: 16 + 0 x 128 = 16 sixteenths of 30 ticks, or 480.
    // It replaces the position 100 set above.
    script.master = {{0xF2, 0x10, 0x00}, {0xFB}};  // sixteenth 16 (tick 480), then Continue
    ASSERT_TRUE(startRecording());
    EXPECT_EQ(time::nowTick(), 480u);
    // A MIDI clock is worth 5 ticks, a beat being 24 clocks or 120 ticks. The granted ticks have
    // to be spent before the position moves.
    const auto clocks = [](int n) {
        platform::manualMidiIn(Bytes(static_cast<std::size_t>(n), 0xF8));
        platform::manualSpendGrantedTicks();
    };
    clocks(6);  // 30 ticks
    platform::manualMidiIn(Bytes{0x90, 60, 100});
    platform::manualMidiIn(Bytes{0x91, 62, 100});
    // Two clocks make 10 ticks, the length both notes get.
    clocks(2);
    platform::manualMidiIn(Bytes{0x80, 60, 0});
    platform::manualMidiIn(Bytes{0x81, 62, 0});
    platform::manualMidiIn(Bytes{0xFC});
    // The Stop byte is only noted on arrival; the take is ended when recordingIdle() runs.
    recordingIdle();
    EXPECT_FALSE(isRecording()) << "the master's Stop ends the take";
    EXPECT_EQ(trackEvents(3), (std::vector<Rec>{{0, 0xB0, 7, 1, 0}, {510, 0x90, 60, 100, 10}}));
    EXPECT_EQ(trackEvents(5), (std::vector<Rec>{{510, 0x91, 62, 100, 10}}));
    EXPECT_FALSE(store::trackTable.tracks[3].flags & store::kTrackMuted);
    EXPECT_FALSE(store::trackTable.tracks[5].flags & store::kTrackMuted);
    EXPECT_TRUE(store::trackTable.tracks[6].flags & store::kTrackMuted) << "no events, still muted";
    // With the channel table in use nothing falls to track 0.
    EXPECT_TRUE(isEmpty(store::trackTable.tracks[0].events));
}

}  // namespace
}  // namespace tram::midi
