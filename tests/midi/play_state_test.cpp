// The answers the engine gives the interface, request by request, for hand-built songs:
// timing overflows, merging, note-offs, loops, offsets, the per-track settings, running
// status, file data that must not reach the wire, placeholders and the conductor.
#include "midi/play_state.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "midi/play_fixture.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"

namespace tram::midi {
namespace {

using test::answersOf;
using test::Bytes;
using test::Ev;
using test::setTrack;

// Asks for answers directly, without the interface playing, so each expected list is exactly what
// the engine writes per request. The first byte of an answer is the ticks since the one before; a
// lone 0xF8 stands for 240 ticks.
class PlayAnswers : public test::PlayTest {
  protected:
    // Preparing fills the state for a start at tick t; activating makes it the one that requests
    // are answered from. Settings that a test wants to take effect must be made before this call.
    void prepareAt(store::Tick t) {
        preparePlay(state, t);
        activatePlayState(state);
    }
    PlayState state;
};

// The data end mark with no time before it. answersOf stops at any two-byte answer ending in 0xFC.
const Bytes kEnd = {0x00, 0xFC};

TEST_F(PlayAnswers, GapOfThreeHundredTicksIsAnOverflowThenSixty) {
    // 300 = 240 + 60. The second controller leaves out its status byte, since the overflow between
    // them does not break running status.
    setTrack(0, {{0, 0xB0, 7, 100}, {300, 0xB0, 7, 80}});
    prepareAt(0);
    EXPECT_EQ(answersOf(port, 0),
              (std::vector<Bytes>{{0x00, 0xB0, 7, 100}, {0xF8}, {60, 7, 80}, kEnd}));
}

TEST_F(PlayAnswers, TracksOfOneInterfaceTrackMergeAndNoteOffGoesFirst) {
    // Tracks 1 and 9 on screen share interface track 0.
    setTrack(0, {{0, 0x90, 60, 100, 120}});
    // Key 64 ends at 60 + 100 = 160 and key 67 at 120 + 10 = 130, so the note-offs go out by end
    // time, not in the order the notes began. Key 60 ends at 120, just where key 67 starts.
    setTrack(8, {{60, 0x91, 64, 90, 100}, {120, 0x91, 67, 90, 10}});
    prepareAt(0);
    EXPECT_EQ(answersOf(port, 0), (std::vector<Bytes>{{0, 0x90, 60, 100},
                                                      {60, 0x91, 64, 90},
                                                      {60, 0x90, 60, 0},  // the note-off first
                                                      {0, 0x91, 67, 90},
                                                      {10, 67, 0},  // running status 91
                                                      {30, 64, 0},
                                                      kEnd}));
}

TEST_F(PlayAnswers, LoopingTrackRepeatsEveryMeasureAfterItsLast) {
    // Last event in measure 2 of 4/4: one pass is 960 ticks. Track 2 makes the song long.
    setTrack(0, {{80, 0xC0, 1, 0}, {500, 0xC0, 2, 0}}, store::kTrackLoop);
    setTrack(1, {{3000, 0xC1, 9, 0}});
    // The third pass begins at 1920, so its first event falls on the start tick. Its second, at
    // 1920 + 500 = 2420, is 420 ticks on: one overflow and 180. The fourth pass begins at 2880,
    // before the song end, and plays out in full, so its last event sounds at 3380, past 3000.
    prepareAt(2000);
    EXPECT_EQ(answersOf(port, 0), (std::vector<Bytes>{{0, 0xC0, 1},  // 1920 + 80, the third pass
                                                      {0xF8},
                                                      {180, 2},
                                                      {0xF8},
                                                      {0xF8},
                                                      {60, 1},  // 2880 + 80, the fourth
                                                      {0xF8},
                                                      {180, 2},
                                                      kEnd}))
        << "a fifth pass would begin at 3840, after the song end 3000";
}

TEST_F(PlayAnswers, StartAfterTheLastEventOfAPassBeginsTheNextPass) {
    setTrack(0, {{80, 0xC0, 1, 0}, {500, 0xC0, 2, 0}}, store::kTrackLoop);
    setTrack(1, {{3000, 0xC1, 9, 0}});
    // Tick 600 lies inside the first pass but after its last event at 500, so nothing is left of
    // that pass. The 440 ticks to the next event are one overflow and 200.
    prepareAt(600);
    // 960 + 80 is 440 ticks away.
    EXPECT_EQ(answersOf(port, 0, 2), (std::vector<Bytes>{{0xF8}, {200, 0xC0, 1}}));
}

TEST_F(PlayAnswers, LoopSwitchedOnAfterPreparingChangesNothing) {
    setTrack(0, {{10, 0xC0, 1, 0}});
    setTrack(1, {{2000, 0xC1, 9, 0}});
    prepareAt(0);
    // Whether a track loops is settled when play is prepared. Track 2 stretches the song to tick
    // 2000, so a loop taken up now would show as repeats of the event.
    store::trackTable.tracks[0].flags |= store::kTrackLoop;
    EXPECT_EQ(answersOf(port, 0), (std::vector<Bytes>{{10, 0xC0, 1}, kEnd}));
}

TEST_F(PlayAnswers, OffsetsMoveEventsAndNegativeOnesNeverWrap) {
    setTrack(0, {{50, 0xC0, 1, 0}, {200, 0xC0, 2, 0}});
    // The second event moves from 200 to 100 and keeps its place in the answers, while the first
    // falls at -50. Tick is unsigned here, so the sum has to be judged before it is used as a
    // time.
    store::trackTable.tracks[0].offset = -100;
    setTrack(1, {{0, 0xC1, 3, 0}});
    store::trackTable.tracks[1].offset = 30;
    prepareAt(0);
    // 50 - 100 would sound before the start: it is skipped, not placed 2^32 ticks away.
    EXPECT_EQ(answersOf(port, 0), (std::vector<Bytes>{{100, 0xC0, 2}, kEnd}));
    EXPECT_EQ(answersOf(port, 1), (std::vector<Bytes>{{30, 0xC1, 3}, kEnd}));
}

TEST_F(PlayAnswers, StartInsideTheSongUsesTheOffsetBasis) {
    // Sounds at 1100 (1000 + 100): a start at 1050 must still play it.
    setTrack(0, {{1000, 0xC0, 1, 0}});
    // Comparing the stored time 1000 with the start 1050 would drop the event. With the offset it
    // sounds at 1100, 50 ticks after the start.
    store::trackTable.tracks[0].offset = 100;
    prepareAt(1050);
    EXPECT_EQ(answersOf(port, 0), (std::vector<Bytes>{{50, 0xC0, 1}, kEnd}));
}

// Settings for one track, its single event, and the note-on expected on the wire without the
// leading time byte. A channel of -1 leaves the event's own channel in place.
struct TrackSettingCase {
    const char* label;
    std::int8_t channel;
    std::int8_t keyPlus;
    std::int8_t velPlus;
    Ev event;
    Bytes noteOn;
};
// Key+ moves by octaves to get back in range: 120 + 24 = 144 becomes 108, and 10 - 24 = -14
// becomes 10. Vel+ stops at the ends: 100 + 50 gives 127, and 100 - 120 gives 1 rather than 0,
// because velocity 0 would turn the note-on into a note-off. Masking to 7 bits turns 0xBC into
// 0x3C and 0xE4 into 0x64.
const TrackSettingCase kTrackSettingCases[] = {
    {"Key+ 24 on key 120 wraps into the top octave",
     -1,
     24,
     0,
     {0, 0x90, 120, 64, 5},
     {0x90, 108, 64}},
    {"Key+ -24 on key 10 keeps its pitch class", -1, -24, 0, {0, 0x90, 10, 64, 5}, {0x90, 10, 64}},
    {"Key+ within range", -1, 5, 0, {0, 0x92, 60, 64, 5}, {0x92, 65, 64}},
    {"Vel+ clamps at 127", -1, 0, 50, {0, 0x90, 60, 100, 5}, {0x90, 60, 127}},
    {"Vel+ clamps at 1", -1, 0, -120, {0, 0x90, 60, 100, 5}, {0x90, 60, 1}},
    {"forced channel", 5, 0, 0, {0, 0x90, 60, 100, 5}, {0x95, 60, 100}},
    {"forced channel out of range counts as none",
     20,
     0,
     0,
     {0, 0x93, 60, 100, 5},
     {0x93, 60, 100}},
    {"stored 8n note plays as a note-on", -1, 0, 0, {0, 0x81, 60, 100, 5}, {0x91, 60, 100}},
    {"data bytes masked to 7 bits", -1, 0, 0, {0, 0x90, 0xBC, 0xE4, 5}, {0x90, 0x3C, 0x64}},
};

TEST_F(PlayAnswers, TrackSettingsShapeNotes) {
    for (const auto& c : kTrackSettingCases) {
        // Clears the case before, so that neither its events nor its settings carry over.
        store::clearTrackTable();
        setTrack(0, {c.event});
        store::Track& t = store::trackTable.tracks[0];
        t.channel = c.channel;
        t.keyPlus = c.keyPlus;
        t.velPlus = c.velPlus;
        prepareAt(0);
        std::vector<Bytes> a = answersOf(port, 0);
        // Note-on, note-off and data end.
        ASSERT_EQ(a.size(), 3u) << c.label;
        Bytes on = c.noteOn;
        on.insert(on.begin(), 0);
        EXPECT_EQ(a[0], on) << c.label;
        // The note-off must carry the key as it was sent, after Key+ and masking. With the stored
        // key the sounding note would never end.
        EXPECT_EQ(a[1], (Bytes{5, c.noteOn[1], 0})) << c.label << ": note-off, running status";
    }
}

TEST_F(PlayAnswers, RunningStatusAndTheOptions) {
    // Both notes end at tick 10, and the one that started later is ended first: 64, then 60.
    setTrack(0, {{0, 0x90, 60, 100, 10}, {0, 0x90, 64, 100, 10}});
    prepareAt(0);
    EXPECT_EQ(
        answersOf(port, 0),
        (std::vector<Bytes>{{0, 0x90, 60, 100}, {0, 64, 100}, {10, 64, 0}, {0, 60, 0}, kEnd}));
    // Without running status each message repeats its status byte, and note-offs go out as 8n
    // instead of a note-on with velocity 0.
    setPlayOptions({.noRunningStatus = true, .noteOffAs8n = true});
    prepareAt(0);
    EXPECT_EQ(
        answersOf(port, 0),
        (std::vector<Bytes>{
            {0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {10, 0x80, 64, 0}, {0, 0x80, 60, 0}, kEnd}));
}

// A muted track's event still takes up its time, as an 0xF8 message, but leaves no note-off
// behind; an archived track gives its end at once. The stored 0xFC must not go out as it is, since
// the interface would take it for the end of the data. Each foreign status keeps its 10 ticks, so
// the controller after them stays at tick 40.
TEST_F(PlayAnswers, MutedArchivedAndForeignStatusesSendNothing) {
    setTrack(0, {{10, 0x90, 60, 100, 5}}, store::kTrackMuted);
    setTrack(1, {{10, 0x91, 60, 100, 5}}, store::kTrackArchived);
    setTrack(2, {{10, 0x30, 1, 2}, {20, 0xF1, 1, 2}, {30, 0xFC, 0, 0}, {40, 0xB2, 0x90, 0x90}});
    prepareAt(0);
    EXPECT_EQ(answersOf(port, 0), (std::vector<Bytes>{{10, 0xF8}, kEnd}));
    EXPECT_EQ(answersOf(port, 1), (std::vector<Bytes>{kEnd}));
    EXPECT_EQ(
        answersOf(port, 2),
        (std::vector<Bytes>{{10, 0xF8}, {10, 0xF8}, {10, 0xF8}, {10, 0xB2, 0x10, 0x10}, kEnd}));
}

// The first data byte of an 0xF0 event is a bank number. On the wire the event is only an 0xF8
// message that keeps the time; the bank waits aside until Now reaches its tick.
TEST_F(PlayAnswers, PlaceholderQueuesItsBankWhenItFallsDue) {
    setTrack(0, {{100, 0xF0, 3, 0}, {110, 0xF0, 64, 0}, {120, 0xF0, 7, 0}});
    prepareAt(0);
    port.data.clear();
    answerTrackRequest(0);
    EXPECT_EQ(port.data, (Bytes{100, 0xF8}));
    // The interface reads ahead: the next request comes before tick 100, and Now tells.
    answerTrackRequest(0);
    time::setNow(98);
    // Each call moves Now on by one tick: to 99 here, where bank 3 is not yet due, and to 100 with
    // the next.
    onClockToHost();
    EXPECT_EQ(takeQueuedBank(), -1) << "not before tick 100";
    onClockToHost();
    EXPECT_EQ(takeQueuedBank(), 3);
    // This request reads the event at 120. The one at 110 was read by the request before and
    // queued nothing, so bank 7 is the next to come out.
    answerTrackRequest(0);
    time::setNow(119);
    onClockToHost();
    EXPECT_EQ(takeQueuedBank(), 7) << "bank 64 is no bank";
    EXPECT_EQ(takeQueuedBank(), -1);
}

// The ring holds 16 banks. Of the 18 placeholders, 0 to 15 are kept in order and 16 and 17 are
// lost, leaving the older ones untouched. All are due at the start tick, so no clock call is
// needed before taking them.
TEST_F(PlayAnswers, FullBankRingDropsTheNewestOnce) {
    std::vector<Ev> events;
    for (std::uint8_t i = 0; i < 18; ++i) events.push_back({0, 0xF0, i, 0});
    store::Track& t = store::trackTable.tracks[0];
    store::Event* e = store::allocateEventList(t.events, 18);
    for (const Ev& ev : events) *e++ = store::Event{ev.time, ev.status, ev.data1, ev.data2, 0};
    t.flags = 0;
    prepareAt(0);
    // 18 events and the data end.
    for (int i = 0; i < 19; ++i) answerTrackRequest(0);
    EXPECT_TRUE(takeRingOverflow());
    // Reading the overflow clears it, so one loss is reported once.
    EXPECT_FALSE(takeRingOverflow());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(takeQueuedBank(), i);
    EXPECT_EQ(takeQueuedBank(), -1);
}

TEST_F(PlayAnswers, ConductorSendsMeterBeforeTempoAtTheSameTick) {
    // The last argument is the power of two of the beat unit: 2 means quarters, 3 means eighths.
    // Measure 2 begins at 480 after one measure of 4/4.
    ASSERT_EQ(time::setMeterAtMeasure(2, 3, 2), time::MapEditResult::Done);  // 3/4 from 480
    ASSERT_EQ(time::insertTempoChange(480, 150, false), time::MapEditResult::Done);
    ASSERT_EQ(time::insertTempoChange(600, 90, false), time::MapEditResult::Done);
    prepareAt(0);
    EXPECT_EQ(state.conductor.startTempo, 100);
    EXPECT_EQ(state.conductor.startNumerator, 4);
    EXPECT_EQ(state.conductor.startClocksPerBeat, 24);
    // Two overflows reach 480. There the new beats per measure (E6) and clocks per beat (E4) go
    // out, then the measure end, then the tempo (E0). The 120 ticks to the next tempo change are
    // spent by an 0xF8 message, and the tempo itself follows at time 0.
    EXPECT_EQ(answersOf(port, -1), (std::vector<Bytes>{{0xF8},
                                                       {0xF8},
                                                       {0, 0xE6, 3},
                                                       {0, 0xE4, 24},
                                                       {0, 0xF9},
                                                       {0, 0xE0, 150},
                                                       {120, 0xF8},
                                                       {0, 0xE0, 90},
                                                       kEnd}));
    EXPECT_TRUE(takeConductorChanged());
}

TEST_F(PlayAnswers, ConductorStartsWithWhatIsInForce) {
    ASSERT_EQ(time::setMeterAtMeasure(2, 6, 3), time::MapEditResult::Done);  // 6/8 from 480
    ASSERT_EQ(time::insertTempoChange(480, 140, false), time::MapEditResult::Done);
    // Both changes lie at 480, before the start, so they show up in the start values and the
    // conductor has nothing left to send but its end.
    prepareAt(500);
    EXPECT_EQ(state.conductor.startTempo, 140);
    EXPECT_EQ(state.conductor.startNumerator, 6);
    EXPECT_EQ(state.conductor.startClocksPerBeat, 12);  // an eighth is 12 MIDI clocks
    EXPECT_EQ(answersOf(port, -1), (std::vector<Bytes>{kEnd}));
}

// ---- Note-off queue sizing -------------------------------------------------------------

struct CapacityCase {
    // The notes may be listed across tracks, but those of one track must stand in time order. The
    // loop flag is applied to each track that has events.
    const char* label;
    std::vector<std::pair<int, Ev>> notes;  // track, event
    std::uint8_t loopFlag;
    std::uint32_t want;  // counted by hand: the most notes sounding at one tick
};
const CapacityCase kCapacityCases[] = {
    {"no notes", {{0, {0, 0xC0, 1, 0}}}, 0, 0},
    {"one after another", {{0, {0, 0x90, 60, 1, 10}}, {0, {10, 0x90, 61, 1, 10}}}, 0, 1},
    {"chord of three",
     {{0, {0, 0x90, 60, 1, 10}}, {0, {0, 0x90, 64, 1, 10}}, {0, {5, 0x90, 67, 1, 1}}},
     0,
     3},
    {"duration 0 counts as 1",
     {{0, {0, 0x90, 60, 1, 0}}, {0, {0, 0x90, 61, 1, 0}}, {0, {1, 0x90, 62, 1, 0}}},
     0,
     2},
    {"across tracks 1 and 9", {{0, {0, 0x90, 60, 1, 100}}, {8, {50, 0x90, 61, 1, 100}}}, 0, 2},
    {"other interface tracks do not count",
     {{0, {0, 0x90, 60, 1, 100}}, {1, {50, 0x90, 61, 1, 100}}},
     0,
     1},
    // One 4/4 pass (480) and a note of 1200 ticks: at tick 1000 the copies started at 0, 480
    // and 960 sound.
    {"looping note longer than two passes", {{0, {0, 0x90, 60, 1, 1200}}}, store::kTrackLoop, 3},
};

// A queue needs one entry for each note sounding at once. Notes that end on the tick where another
// begins free their entry first: with starts at 0 and 10 and durations of 10, one entry is enough.
TEST_F(PlayAnswers, QueueCapacityIsTheMostOverlappingNotes) {
    for (const auto& c : kCapacityCases) {
        store::clearTrackTable();
        // A track's event list is allocated in one piece, so the notes are sorted by track first
        // to know each count.
        std::array<std::vector<Ev>, 16> byTrack;
        for (const auto& [track, ev] : c.notes)
            byTrack[static_cast<std::size_t>(track)].push_back(ev);
        for (int t = 0; t < 16; ++t) {
            const auto& evs = byTrack[static_cast<std::size_t>(t)];
            if (evs.empty()) continue;
            store::Track& tr = store::trackTable.tracks[static_cast<std::size_t>(t)];
            store::Event* e =
                store::allocateEventList(tr.events, static_cast<std::uint32_t>(evs.size()));
            for (const Ev& ev : evs)
                *e++ = store::Event{ev.time, ev.status, ev.data1, ev.data2, ev.duration};
            tr.flags = c.loopFlag;
        }
        store::computeSongEnd();
        // Preparing alone sizes the queues, so the state is not activated. The song end has to be
        // computed before, as it bounds how many passes a loop makes.
        preparePlay(state, 0);
        EXPECT_EQ(state.queues[0].entries.size(), c.want) << c.label;
    }
}

TEST_F(PlayAnswers, HundredSimultaneousNotesAllEnd) {
    store::Track& t = store::trackTable.tracks[0];
    store::Event* e = store::allocateEventList(t.events, 100);
    for (std::uint8_t i = 0; i < 100; ++i) *e++ = store::Event{0, 0x90, i, 100, 50};
    t.flags = 0;
    store::computeSongEnd();
    prepareAt(0);
    std::vector<Bytes> a = answersOf(port, 0, 300);
    // 100 note-ons, 100 note-offs and the data end. The limit of 300 leaves room for more, so
    // surplus answers would be seen.
    ASSERT_EQ(a.size(), 201u);
    std::array<int, 128> sounding{};
    for (const Bytes& b : a) {
        if (b.size() < 3) continue;
        // Counted from the back, the key is found whether or not running status left the status
        // byte out.
        std::uint8_t key = b[b.size() - 2];
        sounding[key] += b.back() > 0 ? 1 : -1;
    }
    for (int k = 0; k < 100; ++k) EXPECT_EQ(sounding[static_cast<std::size_t>(k)], 0) << k;
    EXPECT_EQ(playEngine.queueRefusals, 0u);
}

// Random songs on one interface track (loops, offsets, long notes, chords, starts inside
// the song): the queue sized when prepared never refuses a note, and every note that
// sounds is ended.
TEST_F(PlayAnswers, QueuesNeverOverflowAndEveryNoteEnds) {
    // A fixed seed, so a failing song number can be run again with the same standard library.
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int song = 0; song < 60; ++song) {
        store::clearTrackTable();
        // Tracks 0, 8, 16 and 24 all feed interface track 0, so its one queue carries the load of
        // four.
        for (int t = 0; t < 32; t += 8) {
            const int n = pick(1, 40);
            store::Track& tr = store::trackTable.tracks[static_cast<std::size_t>(t)];
            store::Event* e = store::allocateEventList(tr.events, static_cast<std::uint32_t>(n));
            store::Tick time = 0;
            for (int i = 0; i < n; ++i, ++e) {
                // Time never goes back, which keeps the list in order; about one event in four
                // adds nothing and forms a chord.
                time += static_cast<store::Tick>(pick(0, 3) == 0 ? 0 : pick(0, 200));
                *e = store::Event{
                    time, static_cast<std::uint8_t>(0x90 | pick(0, 1)),
                    static_cast<std::uint8_t>(pick(40, 50)), 90,
                    static_cast<std::uint16_t>(pick(0, 3) == 0 ? pick(500, 3000) : pick(0, 100))};
            }
            tr.flags = pick(0, 2) == 0 ? store::kTrackLoop : 0;
            // A negative offset can push early events before the start, where they are skipped and
            // must not leave a note-off behind.
            tr.offset = static_cast<std::int16_t>(pick(-300, 300));
        }
        store::computeSongEnd();
        prepareAt(static_cast<store::Tick>(pick(0, static_cast<int>(store::songEnd()))));
        std::map<std::pair<int, int>, int> sounding;
        std::vector<Bytes> a = answersOf(port, 0, 20000);
        // Ending on the data end mark shows that the song finished and was not cut off by the
        // limit of 20,000 answers.
        ASSERT_EQ(a.back(), kEnd) << song;
        // Carried from answer to answer, because under running status the channel is known only
        // from an earlier one.
        std::uint8_t status = 0;
        for (const Bytes& b : a) {
            if (b.size() < 3) continue;
            std::size_t at = 1;
            // A first byte of 0x80 or more is a new status; otherwise the key already stands
            // there. Both {60, 0x91, 64, 90} and {10, 67, 0} are read this way.
            if (b[1] >= 0x80) status = b[at++];
            // Counted by channel and key, since the same key may sound on both channels, and
            // several times over on one.
            sounding[{status & 0x0F, b[at]}] += b[at + 1] > 0 ? 1 : -1;
        }
        EXPECT_EQ(playEngine.queueRefusals, 0u) << song;
        for (const auto& [note, count] : sounding) EXPECT_EQ(count, 0) << song;
    }
}

TEST_F(PlayAnswers, EmptySongEndsEveryTrackAtOnce) {
    prepareAt(0);
    // -1 stands for no track with anything to play. The interface still asks, so each track and
    // the conductor must answer with an end.
    EXPECT_EQ(state.highestTrack, -1);
    for (int k = 0; k < kMpuTracks; ++k) EXPECT_EQ(answersOf(port, k), (std::vector<Bytes>{kEnd}));
    EXPECT_EQ(answersOf(port, -1), (std::vector<Bytes>{kEnd}));
}

}  // namespace
}  // namespace tram::midi
