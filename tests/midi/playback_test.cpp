// Playing songs through the driver and the virtual interface on the manual clock: what
// reaches MIDI Out at which tick, Now following the clock, All End and the auto-shuttle,
// the MIDI clock's standby, and the controller chase.
#include "midi/playback.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "midi/controller_chase.h"
#include "midi/play_fixture.h"
#include "platform/foreground_hooks.h"
#include "store/heapmem.h"
#include "store/song_settings.h"
#include "time/markers.h"
#include "time/tempo_map.h"
#include "workfile/byte_stream.h"
#include "workfile/load_song.h"
#include "workfile/work_file_writer.h"

namespace tram::midi {
namespace {

using test::Bytes;
using test::Ev;
using test::Sent;
using test::setTrack;

// Adds nothing to the shared fixture; it gives the tests on the internal clock a suite name apart
// from the MIDI clock and chase suites below.
class Playback : public test::PlayTest {};

// An event reads time, status, two data bytes, duration. A note ends as a note-on with velocity 0
// at time plus duration: the note at 480 lasting 60 ends at 540. At tick 120 an ending and a new
// note from another track meet, and the ending is expected first.
TEST_F(Playback, NotesReachMidiOutAtTheirTicksAndNowFollows) {
    setTrack(0, {{0, 0x90, 60, 100, 120}, {480, 0x90, 62, 90, 60}});
    setTrack(8, {{120, 0x91, 64, 80, 240}});
    ASSERT_TRUE(startPlayback(false));
    EXPECT_TRUE(isPlaying());
    // Stops between events, so Now must follow the ticks themselves: no message is due at 300.
    platform::manualAdvanceTicks(300);
    EXPECT_EQ(time::nowTick(), 300u);
    playToEnd();
    EXPECT_EQ(channelMessages(), (std::vector<Sent>{{{0x90, 60, 100}, 0},
                                                    {{0x90, 60, 0}, 120},
                                                    {{0x91, 64, 80}, 120},
                                                    {{0x91, 64, 0}, 360},
                                                    {{0x90, 62, 90}, 480},
                                                    {{0x90, 62, 0}, 540}}));
    playbackIdle();
    EXPECT_FALSE(isPlaying()) << "All End stops playback";
}

// Eight MPU tracks with eight messages each at tick 10: on each, a note-off of a note from
// tick 0, then three notes of its first song track, then four controllers of its second. One
// item at a time, the tick plays each track's waiting item first (the note-offs, tracks 0-7),
// then each track's remaining items in track order; read ahead, the same 64 messages must
// leave in that order in one hand-over.
TEST_F(Playback, BusyTickLeavesInOrderInOneHandOver) {
    std::vector<Sent> expected;
    for (int k = 0; k < 8; ++k) {
        const auto note = static_cast<std::uint8_t>(0x90 | k);
        const auto controller = static_cast<std::uint8_t>(0xB0 | k);
        // Lasts 10 ticks from tick 0, so its note-off falls due exactly at tick 10, together with
        // everything else.
        setTrack(k, {{0, note, static_cast<std::uint8_t>(40 + k), 100, 10},
                     {10, note, 50, 90, 5},
                     {10, note, 51, 91, 5},
                     {10, note, 52, 92, 5}});
        setTrack(k + 8, {{10, controller, 1, 11},
                         {10, controller, 2, 12},
                         {10, controller, 3, 13},
                         {10, controller, 4, 14}});
        // The eight note-offs fill the front of the list here; the second loop appends the other
        // 56 messages, seven for each MPU track.
        expected.push_back({{note, static_cast<std::uint8_t>(40 + k), 0}, 10});
    }
    for (int k = 0; k < 8; ++k) {
        const auto note = static_cast<std::uint8_t>(0x90 | k);
        const auto controller = static_cast<std::uint8_t>(0xB0 | k);
        // The second data byte follows from the first, as set up above: key 50 has velocity 90, 51
        // has 91, 52 has 92.
        for (std::uint8_t key : {50, 51, 52})
            expected.push_back({{note, key, static_cast<std::uint8_t>(key + 40)}, 10});
        for (std::uint8_t number : {1, 2, 3, 4})
            expected.push_back({{controller, number, static_cast<std::uint8_t>(number + 10)}, 10});
    }
    ASSERT_TRUE(startPlayback(false));
    // Far enough to pass tick 10, but short of tick 15, where the notes of length 5 end.
    platform::manualAdvanceTicks(12);
    // Whole batches are kept, not just their tick 10 messages, so a batch that also carried
    // another tick's message would fail the comparison.
    std::vector<std::vector<Sent>> atTen;
    for (const auto& batch : sink.batches)
        if (std::any_of(batch.begin(), batch.end(), [](const Sent& s) { return s.tick == 10; }))
            atTen.push_back(batch);
    // Must be an ASSERT: with no such batch, the atTen[0] below would read past an empty vector.
    ASSERT_EQ(atTen.size(), 1u) << "tick 10 came in more than one hand-over";
    EXPECT_EQ(atTen[0], expected);
}

// Heap blocks can move while unlocked, so playback holds one lock on each track's events and on
// the tempo map, and gives each back at the stop. A count left at 1 would pin the block; a count
// of 0 during play would let it move under the reader.
TEST_F(Playback, BlocksStayLockedWhilePlaying) {
    setTrack(0, {{0, 0x90, 60, 100, 10}});
    setTrack(3, {{0, 0x93, 60, 100, 10}});
    store::Handle a = store::trackTable.tracks[0].events.handle;
    store::Handle b = store::trackTable.tracks[3].events.handle;
    ASSERT_TRUE(startPlayback(false));
    EXPECT_EQ(store::lockCount(a), 1);
    EXPECT_EQ(store::lockCount(b), 1);
    EXPECT_EQ(store::lockCount(time::tempoMap.block), 1);
    stopPlayback(false);
    EXPECT_EQ(store::lockCount(a), 0);
    EXPECT_EQ(store::lockCount(b), 0);
    EXPECT_EQ(store::lockCount(time::tempoMap.block), 0);
}

// At 120 ticks a quarter a sixteenth is 30 ticks: 1000 / 30 gives 33, and 33 * 30 is 990. The
// pointer carries 33 as low seven bits, then high seven bits, and must come before the Continue.
TEST_F(Playback, StartInsideTheSongSendsASongPositionAndContinue) {
    setTrack(0, {{0, 0x90, 60, 100, 10}, {2000, 0x90, 62, 100, 10}});
    time::setNow(1000);
    port.commands.clear();
    ASSERT_TRUE(startPlayback(false));
    EXPECT_EQ(time::nowTick(), 990u) << "rounded down to a sixteenth";
    const auto& out = sink.sent;
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, (Bytes{0xF2, 33, 0}));
    EXPECT_EQ(out[1].bytes, (Bytes{0xFB}));
    playToEnd();
    // Sent ticks count from the start of play, not from the song's start: 2000 - 990 = 1010. The
    // note at tick 0 lies behind the start and is not played.
    EXPECT_EQ(channelMessages().front(), (Sent{{0x90, 62, 100}, 1010}));
}

TEST_F(Playback, NoSongPositionBeyondFourteenBits) {
    // Sixteenth 16,384 is tick 491,520: the pointer cannot say it.
    setTrack(0, {{0, 0x90, 60, 100, 10}, {500000, 0x90, 62, 100, 10}});
    // One sixteenth past the last that fits: fourteen bits end at 16,383, and 16,384 * 30 is
    // 491,520.
    time::setNow(491520);
    ASSERT_TRUE(startPlayback(false));
    for (const Sent& s : sink.sent) EXPECT_NE(s.bytes[0], 0xF2);
    stopPlayback(false);
    // Drops the first run's messages, so that index 0 below is the first message of the second
    // run.
    sink.sent.clear();
    time::setNow(491490);  // sixteenth 16,383: 7F 7F
    ASSERT_TRUE(startPlayback(false));
    ASSERT_FALSE(sink.sent.empty());
    EXPECT_EQ(sink.sent[0].bytes, (Bytes{0xF2, 0x7F, 0x7F}));
}

// No track holds an event, so one tick is enough for all of them to end. The restart flag is set
// on purpose: if it were honoured here, an empty song would start over at every idle call.
TEST_F(Playback, EmptySongEndsAtOnceAndDoesNotRestart) {
    store::trackTable.shuttleFlags = store::kShuttleRestart;
    ASSERT_TRUE(startPlayback(false));
    platform::manualAdvanceTicks(1);
    EXPECT_TRUE(mpu::allEnded());
    playbackIdle();
    EXPECT_FALSE(isPlaying());
}

// X is 480 and Y is 1200. The note at 4000 keeps the song from ending by itself before Y, so the
// stop can be put down to the shuttle.
TEST_F(Playback, AutoShuttleStopsAtYAndRestartsFromX) {
    setTrack(0, {{0, 0x90, 60, 100, 10}, {960, 0x90, 62, 100, 10}, {4000, 0x90, 64, 100, 10}});
    store::trackTable.shuttleFlags =
        store::kShuttleRewind | store::kShuttleStop | store::kShuttleRestart;
    store::trackTable.shuttleRewindTime = 480;
    store::trackTable.shuttleStopTime = 1200;
    // Prepared for the same tick that Now is set to next; startPlayback(true) offers this state
    // for use, and the test after this one covers a mismatch.
    preparePreparedState(480);
    time::setNow(480);
    ASSERT_TRUE(startPlayback(true));
    platform::manualAdvanceTicks(720);
    EXPECT_EQ(time::nowTick(), 1200u);
    // Cleared before the restart, so front() below belongs to the second pass.
    sink.sent.clear();
    playbackIdle();  // Y reached: stop, Now back to X, and play again
    EXPECT_TRUE(isPlaying());
    EXPECT_EQ(time::nowTick(), 480u);
    // From 480 to 960, where the second note lies. Its sent tick is 480 because the count begins
    // again with each start.
    platform::manualAdvanceTicks(480);
    EXPECT_EQ(channelMessages().front(), (Sent{{0x90, 62, 100}, 480}));
}

// The state is prepared for tick 0 while Now is 960. Had it been used, note 60 would come first;
// instead note 62 leaves at 960 - 960 = 0.
TEST_F(Playback, PreparedStateOfAnotherTimeIsNotUsed) {
    setTrack(0, {{0, 0x90, 60, 100, 10}, {960, 0x90, 62, 100, 10}, {2000, 0x90, 64, 1, 1}});
    preparePreparedState(0);
    time::setNow(960);
    ASSERT_TRUE(startPlayback(true));
    playToEnd();
    EXPECT_EQ(channelMessages().front(), (Sent{{0x90, 62, 100}, 0}));
}

TEST_F(Playback, TempoChangesFollowTheMap) {
    ASSERT_EQ(time::insertTempoChange(240, 200, false), time::MapEditResult::Done);
    setTrack(0, {{0, 0x90, 60, 100, 10}, {480, 0x90, 62, 100, 10}});
    ASSERT_TRUE(startPlayback(false));
    // One tick past the change at 240, so the new period is already in force when it is read.
    platform::manualAdvanceTicks(241);
    // 200 quarters a minute at 120 ticks: 2.5 ms a tick.
    platform::TickPeriod p = platform::vmpuTickPeriod();
    EXPECT_EQ(p.numeratorNanos / p.denominator, 2'500'000);
    playbackIdle();
    stopPlayback(false);
    EXPECT_EQ(time::tempoMap.sentTempo, 255) << "the conductor's tempos are not remembered";
}

// Sixteen channels with four messages each make 64: pitch bend to its centre (0, 64), then
// controllers 1, 64 and 121 at zero. The clock never advances, so neither note sounds and no
// note-off adds to the count.
TEST_F(Playback, ZeroControllersAtStop) {
    store::songSettings.zeroControllers = 1;
    setTrack(0, {{100, 0x90, 60, 100, 10}, {2000, 0x90, 60, 100, 10}});
    ASSERT_TRUE(startPlayback(false));
    sink.sent.clear();
    stopPlayback(false);
    std::vector<Sent> m = channelMessages();
    ASSERT_EQ(m.size(), 64u);
    EXPECT_EQ(m[0].bytes, (Bytes{0xE0, 0, 64}));
    EXPECT_EQ(m[1].bytes, (Bytes{0xB0, 1, 0}));
    EXPECT_EQ(m[2].bytes, (Bytes{0xB0, 64, 0}));
    EXPECT_EQ(m[3].bytes, (Bytes{0xB0, 121, 0}));
    EXPECT_EQ(m[63].bytes, (Bytes{0xBF, 121, 0}));
}

// Three events have statuses that are not channel messages and must vanish. The fourth has a valid
// status but data bytes with the top bit set; they come out with seven bits, 0x90 as 0x10, and its
// note-off at 45 uses the same key.
TEST_F(Playback, ForeignStatusesFromAWorkFileNeverReachTheWire) {
    setTrack(0, {{10, 0x30, 0x31, 0x32},
                 {20, 0xF1, 0x01, 0x02},
                 {30, 0xFC, 0, 0},
                 {40, 0x90, 0x90, 0x90, 5},
                 {50, 0x90, 60, 100, 5}});
    // The song goes out to bytes and back through the loader, so the events are tested as a file
    // would deliver them. The bytes must be taken before the table is cleared.
    const std::vector<std::uint8_t> bytes = workfile::songBytes();
    store::clearTrackTable();
    workfile::SpanSource source(bytes);
    ASSERT_EQ(workfile::loadSong(source, "foreign.WRK").code, workfile::LoadCode::Loaded);
    ASSERT_TRUE(startPlayback(false));
    playToEnd();
    // Looks at every byte of everything sent, not just at the channel messages compared below.
    for (const Sent& m : sink.sent)
        for (std::uint8_t b : m.bytes) EXPECT_TRUE(b != 0x30 && b != 0xF1 && b != 0xFC) << int{b};
    EXPECT_EQ(channelMessages(), (std::vector<Sent>{{{0x90, 0x10, 0x10}, 40},
                                                    {{0x90, 0x10, 0}, 45},
                                                    {{0x90, 60, 100}, 50},
                                                    {{0x90, 60, 0}, 55}}));
}

// ---- MIDI clock ------------------------------------------------------------------------

// What the clock master does while the standby waits, one step per wait.
std::vector<Bytes> masterScript;
// Index of the next script entry. It is shared by the wait hook, which advances it, and the key
// hook, which compares it with the script's length; SetUp() resets it along with the script.
std::size_t masterStep = 0;
void masterWait() {
    if (masterStep >= masterScript.size()) return;
    // An empty entry is a wait in which the master sends nothing.
    platform::manualMidiIn(masterScript[masterStep++]);
    // Clock messages grant ticks; they have to be spent here before their effect on the song can
    // show.
    platform::manualSpendGrantedTicks();
}

// Puts both the song setting and the driver on the MIDI clock and plays the master from a script.
// Under this clock manualAdvanceTicks() is not used: time passes through clocks(), where one 0xF8
// is worth 5 ticks (24 clocks to a quarter of 120).
class MidiClockPlayback : public test::PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        store::songSettings.clockSource = 1;
        ASSERT_TRUE(mpu::mpuSetClockSource(1));
        masterScript.clear();
        masterStep = 0;
        platform::ForegroundHooks hooks;
        hooks.waitBriefly = masterWait;
        // Once the script is used up a key is reported, so a standby that got neither Start nor
        // Continue ends instead of waiting forever.
        hooks.takeKey = [] { return masterStep >= masterScript.size() ? 27 : 0; };
        platform::setForegroundHooks(hooks);
    }
    void TearDown() override {
        // Hooks outlive the fixture object, so they are taken out again before the next test.
        platform::setForegroundHooks({});
        PlayTest::TearDown();
    }
    static void clocks(int n) {
        platform::manualMidiIn(Bytes(static_cast<std::size_t>(n), 0xF8));
        platform::manualSpendGrantedTicks();
    }
};

TEST_F(MidiClockPlayback, StartFromTheMasterPlaysFromZero) {
    setTrack(0, {{0, 0x90, 60, 100, 10}, {60, 0x90, 62, 100, 10}, {1000, 0x90, 64, 1, 1}});
    // Somewhere other than zero, so the check after the start proves that the master's Start moved
    // Now.
    time::setNow(500);
    masterScript = {{}, {0xFA}};
    ASSERT_TRUE(startPlayback(false));
    EXPECT_EQ(time::nowTick(), 0u);
    clocks(12);  // 60 ticks
    EXPECT_EQ(time::nowTick(), 60u);
    EXPECT_EQ(
        channelMessages(),
        (std::vector<Sent>{{{0x90, 60, 100}, 0}, {{0x90, 60, 0}, 10}, {{0x90, 62, 100}, 60}}));
    platform::manualMidiIn(Bytes{0xFC});
    playbackIdle();
    EXPECT_FALSE(isPlaying()) << "MIDI Stop ends playback";
}

// A second Start arrives while the song is still playing. Sixteen clocks reach tick 80, inside
// note 62, which lasts from 60 to 160; its note-off must come first, then the song from tick 0
// with sent ticks counted afresh.
TEST_F(MidiClockPlayback, EveryStartFromTheMasterPlaysFromZeroAgain) {
    setTrack(0, {{0, 0x90, 60, 100, 10}, {60, 0x90, 62, 100, 100}, {1000, 0x90, 64, 1, 1}});
    masterScript = {{}, {0xFA}};
    ASSERT_TRUE(startPlayback(false));
    clocks(16);  // 80 ticks: note 62 is sounding
    playbackIdle();
    sink.sent.clear();
    platform::manualMidiIn(Bytes{0xFA});
    platform::manualSpendGrantedTicks();
    EXPECT_EQ(time::nowTick(), 0u);
    clocks(12);
    playbackIdle();
    EXPECT_TRUE(isPlaying());
    EXPECT_EQ(time::nowTick(), 60u);
    const std::vector<Sent> m = channelMessages();
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m[0].bytes, (Bytes{0x90, 62, 0})) << "the note sounding at the Start is ended";
    EXPECT_EQ(
        std::vector<Sent>(m.begin() + 1, m.begin() + 4),
        (std::vector<Sent>{{{0x90, 60, 100}, 0}, {{0x90, 60, 0}, 10}, {{0x90, 62, 100}, 60}}));
}

TEST_F(MidiClockPlayback, SongPositionThenContinuePlaysFromThere) {
    setTrack(0, {{0, 0x90, 60, 100, 10}, {8160, 0x90, 62, 100, 10}, {8400, 0x90, 64, 1, 10}});
    // The pointer's low seven bits come first: 0x10 + 2 * 128 = 272.
    masterScript = {{0xF2, 0x10, 0x02}, {0xFB}};  // sixteenth 272: tick 8160
    ASSERT_TRUE(startPlayback(false));
    EXPECT_EQ(time::nowTick(), 8160u);
    clocks(1);
    EXPECT_EQ(time::nowTick(), 8165u) << "no clock-to-host message skipped after the move";
    std::vector<Sent> m = channelMessages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.front(), (Sent{{0x90, 62, 100}, 0}));
}

// The script stays empty, so the key hook reports a key at its first call and the start fails
// without leaving playback on.
TEST_F(MidiClockPlayback, KeyEndsTheStandby) {
    setTrack(0, {{0, 0x90, 60, 100, 10}});
    EXPECT_FALSE(startPlayback(false));
    EXPECT_FALSE(isPlaying());
}

TEST_F(MidiClockPlayback, ClocksBeforeStartDoNotMoveNow) {
    setTrack(0, {{0, 0x90, 60, 100, 10}, {600, 0x90, 60, 100, 10}});
    // Two clocks, then a Continue. A Start would put Now at zero anyway and hide a Now that had
    // crept forward.
    masterScript = {{0xF8, 0xF8}, {0xFB}};
    ASSERT_TRUE(startPlayback(false));
    EXPECT_EQ(time::nowTick(), 0u) << "ten ticks passed before the Continue";
}

// ---- Controller chase ------------------------------------------------------------------

class Chase : public test::PlayTest {
  protected:
    // Returns the channel messages sent by starting at t, without their ticks. The clock does not
    // advance, so the song's later events stay out. setNow() is needed on each call, since a start
    // without a move of Now chases nothing.
    std::vector<Bytes> chasedFrom(store::Tick t) {
        store::songSettings.searchBack = 1;
        time::setNow(t);
        PlayState s;
        preparePlay(s, t);
        sink.sent.clear();
        startPlayState(s);
        std::vector<Bytes> out;
        for (const Sent& m : channelMessages()) out.push_back(m.bytes);
        return out;
    }
};

TEST_F(Chase, LatestProgramBeforeTheStartIsSent) {
    setTrack(0, {{0, 0xC0, 5, 0}, {960, 0xC0, 9, 0}});
    EXPECT_EQ(chasedFrom(1000), (std::vector<Bytes>{{0xC0, 9}})) << "all events before T";
    EXPECT_EQ(chasedFrom(900), (std::vector<Bytes>{{0xC0, 5}}));
    // The event at tick 0 is not before a start at 0, so it is left to normal playing.
    EXPECT_EQ(chasedFrom(0), (std::vector<Bytes>{}));
}

// Volume 60 at tick 20 beats 100 at tick 10, although they lie on different tracks. The muted and
// archived tracks hold still later events, at 25, which must not count.
TEST_F(Chase, LaterEventAcrossTracksWinsAndMutedTracksDoNot) {
    setTrack(0, {{10, 0xB0, 7, 100}});
    setTrack(1, {{20, 0xB0, 7, 60}});
    setTrack(2, {{25, 0xB0, 7, 30}}, store::kTrackMuted);
    setTrack(3, {{25, 0xC0, 3, 0}}, store::kTrackArchived);
    EXPECT_EQ(chasedFrom(30), (std::vector<Bytes>{{0xB0, 7, 60}}));
}

// Events are set up in an order unlike the one expected, which goes by kind: program, pitch bend,
// then controllers 1, 64 and 7. Controller 10 is not chased.
TEST_F(Chase, EveryKindInSendingOrderOnTheForcedChannel) {
    setTrack(0, {{0, 0xB1, 7, 90},
                 {1, 0xB1, 64, 127},
                 {2, 0xB1, 1, 20},
                 {3, 0xE1, 0, 70},
                 {4, 0xC1, 12, 0},
                 {5, 0xB1, 10, 64}});
    // The track's channel replaces the one in the events, so status 0xB1 leaves as 0xB3.
    store::trackTable.tracks[0].channel = 3;
    EXPECT_EQ(chasedFrom(100),
              (std::vector<Bytes>{
                  {0xC3, 12}, {0xE3, 0, 70}, {0xB3, 1, 20}, {0xB3, 64, 127}, {0xB3, 7, 90}}));
}

TEST_F(Chase, RunsOnlyWhenNowMoved) {
    setTrack(0, {{0, 0xC0, 5, 0}, {960, 0xC0, 9, 0}});
    EXPECT_EQ(chasedFrom(1000).size(), 1u);
    // Starts again at the same tick without setNow(), so the program sent by the first start must
    // not be repeated.
    PlayState s;
    preparePlay(s, 1000);
    sink.sent.clear();
    startPlayState(s);
    EXPECT_TRUE(channelMessages().empty());
}

}  // namespace
}  // namespace tram::midi
