// Takes on the paths a plain take never walks: the punch region spread over the channel
// table's tracks, an interface that never sends the data end, a clock master's Start after a
// pointer, and a kept take that finds no memory to land in. Expected tracks are worked out by
// hand from the notes played and the events set up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "midi/recording.h"
#include "mpu/mpu_driver.h"
#include "platform/error_report.h"
#include "recording_fixture.h"
#include "store/heapmem.h"
#include "time/markers.h"

namespace tram::midi {
namespace {

using test::Bytes;
using test::Rec;
using test::RecordingTest;
using test::script;

void useChannelTable() {
    store::songSettings.useChannelTable = 1;
    store::songSettings.channelTable[0] = 3;
    store::songSettings.channelTable[1] = 5;  // track 0 gets no channel now
}

void setPunch(store::Tick in, store::Tick out) {
    store::songSettings.punchEnabled = 1;
    store::songSettings.punchIn = in;
    store::songSettings.punchOut = out;
}

TEST_F(RecordingTest, PunchWithTheChannelTableClearsTheTablesTracksAndNoRestoresThem) {
    useChannelTable();
    setPunch(480, 960);
    const std::vector<Rec> track0{{500, 0x90, 1, 1, 10}};
    const std::vector<Rec> track3{
        {100, 0x90, 2, 1, 10}, {500, 0x90, 3, 1, 10}, {960, 0x90, 4, 1, 10}};
    const std::vector<Rec> track5{{600, 0x91, 5, 1, 10}};
    struct Case {
        int answer;
        std::vector<Rec> track3, track5;
    };
    const std::vector<Case> cases = {
        {0, track3, track5},
        {1,
         {{100, 0x90, 2, 1, 10}, {600, 0x90, 60, 100, 10}, {960, 0x90, 4, 1, 10}},
         {{700, 0x91, 62, 100, 20}}},
    };
    for (const Case& c : cases) {
        test::setTrack(0, {{500, 0x90, 1, 1, 10}});
        test::setTrack(3, {{100, 0x90, 2, 1, 10}, {500, 0x90, 3, 1, 10}, {960, 0x90, 4, 1, 10}});
        test::setTrack(5, {{600, 0x91, 5, 1, 10}});
        script.keepAnswers = {c.answer};
        time::setNow(0);
        ASSERT_TRUE(startRecording());
        EXPECT_EQ(trackEvents(0), track0) << "the record track is not the take's place";
        EXPECT_EQ(trackEvents(3), (std::vector<Rec>{track3[0], track3[2]})) << c.answer;
        EXPECT_TRUE(trackEvents(5).empty()) << c.answer;
        at(470, {0x90, 61, 100});  // before In: trimmed away
        at(5, {0x80, 61, 0});
        at(125, {0x90, 60, 100});
        at(10, {0x80, 60, 0});
        at(90, {0x91, 62, 100});
        at(20, {0x81, 62, 0});
        at(10, {});
        stopRecording(false);
        EXPECT_EQ(trackEvents(0), track0) << c.answer;
        EXPECT_EQ(trackEvents(3), c.track3) << c.answer;
        EXPECT_EQ(trackEvents(5), c.track5) << c.answer;
    }
}

// The virtual interface with the data end that answers Stop Record swallowed.
class NoDataEndPort final : public mpu::MpuPort {
  public:
    std::uint8_t readData() override {
        const std::uint8_t b = mpu::virtualMpuPort().readData();
        if (!isStopped_ || b != 0xFC) return b;
        isStopped_ = false;
        return 0xF8;  // the timing unit ends as a no-op instead
    }
    void writeData(std::uint8_t b) override { mpu::virtualMpuPort().writeData(b); }
    std::uint8_t readStatus() override { return mpu::virtualMpuPort().readStatus(); }
    void writeCommand(std::uint8_t c) override {
        if (c == 0x15) isStopped_ = true;  // Stop Record on the internal clock
        mpu::virtualMpuPort().writeCommand(c);
    }
    void setInterruptService(void (*s)()) override { mpu::virtualMpuPort().setInterruptService(s); }
    void maskLine() override { mpu::virtualMpuPort().maskLine(); }
    void unmaskLine() override { mpu::virtualMpuPort().unmaskLine(); }

  private:
    bool isStopped_ = false;
};

TEST_F(RecordingTest, MissingDataEndGivesUpAfterOneSecondAndClosesTheTake) {
    NoDataEndPort silent;
    mpu::mpuDriver.port = &silent;  // the interface as installed, with its data end lost
    ASSERT_TRUE(startRecording());
    at(10, {0x90, 60, 100});
    at(20, {0x90, 62, 100});  // held at the stop
    at(10, {0x80, 60, 0});
    at(10, {});
    script.ticksPerWait = 0;
    const auto before = std::chrono::steady_clock::now();
    stopRecording(false);
    const auto waited = std::chrono::steady_clock::now() - before;
    mpu::mpuDriver.port = &port;
    EXPECT_GE(waited, std::chrono::milliseconds(950)) << "the wait must last its second";
    EXPECT_LT(waited, std::chrono::seconds(5)) << "and then give up";
    EXPECT_FALSE(isRecording());
    EXPECT_EQ(script.questions, 1);
    EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{10, 0x90, 60, 100, 30}, {30, 0x90, 62, 100, 20}}));
}

TEST_F(RecordingTest, MasterStartAfterAPointerRecordsFromZeroAndContinueFromThePointer) {
    struct Case {
        std::uint8_t realtime;
        store::Tick now;
        store::Tick noteAt;
    };
    for (const Case& c : {Case{0xFA, 0, 30}, Case{0xFB, 480, 510}}) {
        store::releaseEventList(store::trackTable.tracks[0].events);
        store::songSettings.clockSource = 1;
        ASSERT_TRUE(mpu::mpuSetClockSource(1));
        time::setNow(100);
        script.master = {{0xF2, 0x10, 0x00}, {c.realtime}};  // sixteenth 16 is tick 480
        ASSERT_TRUE(startRecording());
        EXPECT_EQ(time::nowTick(), c.now) << std::hex << int{c.realtime};
        platform::manualMidiIn(Bytes(6, 0xF8));  // 30 ticks
        platform::manualSpendGrantedTicks();
        platform::manualMidiIn(Bytes{0x90, 60, 100});
        platform::manualMidiIn(Bytes(2, 0xF8));
        platform::manualSpendGrantedTicks();
        platform::manualMidiIn(Bytes{0x80, 60, 0});
        platform::manualMidiIn(Bytes{0xFC});
        recordingIdle();
        EXPECT_FALSE(isRecording());
        EXPECT_EQ(trackEvents(0), (std::vector<Rec>{{c.noteAt, 0x90, 60, 100, 10}}))
            << std::hex << int{c.realtime};
    }
}

// ---- A kept take with no memory to land in ----------------------------------------------

std::vector<store::Handle> fillers;
std::vector<std::string> reports;

// Fills the heap with locked blocks, so nothing can move into the space a freed block leaves.
void fillHeapLocked() {
    for (const std::uint32_t bytes : {4096u, 16u}) {
        for (;;) {
            const store::Handle h = store::allocateBlock(bytes);
            if (!store::isLiveHandle(h)) break;
            store::lockBlock(h);
            fillers.push_back(h);
        }
    }
}

void setTrackFrom(int track, const std::vector<Rec>& events) {
    store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
    store::Event* e = store::allocateEventList(t.events, static_cast<std::uint32_t>(events.size()));
    ASSERT_NE(e, nullptr);
    for (const Rec& r : events) *e++ = {r.time, r.status, r.data1, r.data2, r.duration};
    store::computeSongEnd();
}

void releaseFillers() {
    for (const store::Handle h : fillers) {
        store::unlockBlock(h);
        store::releaseBlock(h);
    }
    fillers.clear();
}

class NoMemoryForTake : public RecordingTest {
  protected:
    void SetUp() override {
        RecordingTest::SetUp();
        reports.clear();
        ErrorSink errors;
        errors.report = [](std::string_view main, std::string_view detail) {
            reports.push_back(std::string(main) + " / " + std::string(detail));
        };
        setErrorSink(errors);
        platform::ForegroundHooks hooks = platform::foregroundHooks();
        hooks.askKeepTake = [] {  // the take is in its final size now
            ++script.questions;
            fillHeapLocked();
            return 1;
        };
        platform::setForegroundHooks(hooks);
    }
    void TearDown() override {
        releaseFillers();
        setErrorSink({});
        RecordingTest::TearDown();
    }
};

TEST_F(NoMemoryForTake, PunchBackupGoesBackTheTakeIsFreedAndTheLossReported) {
    struct Case {
        const char* name;
        bool isTable;
        int track;
    };
    for (const Case& c : {Case{"merge", false, 0}, Case{"table inserts", true, 3}}) {
        reports.clear();
        script.questions = 0;
        if (c.isTable) useChannelTable();
        setPunch(480, 960);
        std::vector<Rec> old;  // ten events before In, two inside the region, one at Out
        for (std::uint8_t i = 0; i < 10; ++i) old.push_back({i * 10u, 0x90, i, 1, 5});
        old.insert(old.end(),
                   {{500, 0x90, 20, 1, 10}, {600, 0x90, 21, 1, 10}, {960, 0x90, 22, 1, 10}});
        ASSERT_TRUE(startRecording());  // an empty take first: playback's own blocks now exist
        stopRecording(false);
        store::compactHeap();  // one free tail: the track, then the blocker, lie at its start
        setTrackFrom(c.track, old);
        // Locked behind the track, so the track cannot grow where it lies.
        const store::Handle blocker = store::allocateBlock(16);
        ASSERT_TRUE(store::isLiveHandle(blocker));
        store::lockBlock(blocker);
        const int handlesBefore = store::handlesInUse();
        time::setNow(0);
        ASSERT_TRUE(startRecording()) << c.name;
        at(470, {});  // the notes fall inside the region
        for (std::uint8_t k = 0; k < 40; ++k) {
            at(10, {0x90, static_cast<std::uint8_t>(40 + k), 100});
            at(2, {0x80, static_cast<std::uint8_t>(40 + k), 0});
        }
        stopRecording(false);
        EXPECT_EQ(script.questions, 1) << c.name;
        releaseFillers();
        const int handlesAfter = store::handlesInUse();
        EXPECT_EQ(
            reports,
            (std::vector<std::string>{"Not enough memory / Part or all of recorded material lost"}))
            << c.name;
        EXPECT_EQ(handlesAfter, handlesBefore) << c.name << ": take and backup freed";
        std::vector<Rec> kept = trackEvents(c.track);
        std::vector<Rec> oldSeen;
        for (const Rec& e : kept)
            if (e.data1 < 40) oldSeen.push_back(e);
        EXPECT_EQ(oldSeen, old) << c.name << ": the punch region is back";
        if (!c.isTable) {
            EXPECT_EQ(kept, old) << "nothing of the take in the track";
        }
        store::unlockBlock(blocker);
        store::releaseBlock(blocker);
    }
}

}  // namespace
}  // namespace tram::midi
