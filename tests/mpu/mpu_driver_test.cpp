// The driver against the virtual interface on the manual clock with synchronous delivery:
// the interface's byte-level examples through the real driver, and the driver's own rules.
#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <poll.h>

#include "mpu/mpu_port.h"
#include "platform/exit_handlers.h"
#include "platform/foreground_wake.h"
#include "platform/mpu_clock.h"
#include "platform/virtual_mpu.h"
#include "support/capture_sink.h"
#include "support/test_state.h"

namespace tram::mpu {
namespace {

using test::Bytes;
using test::CaptureSink;
using test::Sent;

// The virtual port, with every command and data byte the driver writes noted.
class RecordingPort final : public MpuPort {
  public:
    std::uint8_t readData() override { return virtualMpuPort().readData(); }
    void writeData(std::uint8_t b) override {
        written.push_back({false, b});
        virtualMpuPort().writeData(b);
    }
    std::uint8_t readStatus() override { return virtualMpuPort().readStatus(); }
    void writeCommand(std::uint8_t c) override {
        // Noted before it is passed on. Delivery is synchronous, so a start command can run the
        // interrupt service inside this call, and the data written there must be listed after the
        // command.
        written.push_back({true, c});
        virtualMpuPort().writeCommand(c);
    }
    void setInterruptService(void (*s)()) override { virtualMpuPort().setInterruptService(s); }
    void maskLine() override { virtualMpuPort().maskLine(); }
    void unmaskLine() override { virtualMpuPort().unmaskLine(); }

    struct Write {
        bool isCommand;
        std::uint8_t byte;
        // Lets whole lists of writes be compared, so a missing, extra or misplaced byte fails a
        // test.
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> written;
};

// What the interrupt service handed upwards.
struct Seen {
    std::vector<int> trackRequests;
    int conductorRequests = 0;
    int clocks = 0;
    int allEnds = 0;
    Bytes recorded;
    Bytes exclusive;
    std::vector<std::uint16_t> positions;
    std::deque<Bytes> answers[8];  // scripted answers per MPU track
};
// Global because the handlers get no context of their own: they are a plain function and lambdas
// without captures. SetUp() empties it for each test.
Seen seen;

void onTrackRequest(int track) {
    seen.trackRequests.push_back(track);
    auto& queue = seen.answers[track];
    // With no answer scripted the request is only noted, and the track is left waiting.
    if (queue.empty()) return;
    // Copied and taken off the queue before the first byte is written, so that a further request
    // raised by the writing would find the next answer and not this one again.
    Bytes answer = queue.front();
    queue.pop_front();
    for (std::uint8_t b : answer) mpuWriteData(b);
}

class MpuDriver : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // Counts and scripted answers of the previous test go first, before anything can call a
        // handler.
        seen = {};
        clearMpuHandlers();
        platform::VirtualMpuOptions options;
        options.out = &sink;
        // The sink must be in place before the reset and the first command, so that whatever the
        // interface sends out is captured.
        platform::configureVirtualMpu(options);
        platform::resetVirtualMpu();
        useMpuPort(port);
        ASSERT_TRUE(mpuInstall(2, 0x330));
        setTrackRequestHandler(onTrackRequest);
        setConductorRequestHandler([] { ++seen.conductorRequests; });
        setClockToHostHandler([] { ++seen.clocks; });
        setAllEndHandler([] { ++seen.allEnds; });
        setRecordByteHandler([](std::uint8_t b) { seen.recorded.push_back(b); });
        setSongPositionHandler([](std::uint16_t p) { seen.positions.push_back(p); });
        ASSERT_TRUE(mpuInit());
        // Installing and initialising write commands of their own. Both records are emptied here,
        // so a test sees only what it causes itself.
        sink.sent.clear();
        port.written.clear();
    }
    void TearDown() override {
        clearMpuHandlers();
        resetMpuDriver();
        // The port and the sink are members of this fixture and end with it. The driver is pointed
        // back at the shared virtual port and the interface loses its sink before that happens.
        useMpuPort(virtualMpuPort());
        platform::configureVirtualMpu({});
        StateTest::TearDown();
    }
    static void midiIn(Bytes bytes) { platform::manualMidiIn(bytes); }
    // Writes the start by hand, byte by byte. The mask 0x01 after 0xEC makes track 0 the only
    // active track, and 0xB8 then 0x0A are the same two commands mpuStartPlay(true) begins with.
    static void startTrackZero() {
        mpuCommandWithData(0xEC, 0x01);
        mpuCommand(0x8E);
        mpuCommand(0xB8);
        mpuCommand(0x0A);
    }

    CaptureSink sink;
    RecordingPort port;
};

TEST_F(MpuDriver, StartPlaySendsMidiStartThenRequestsTrackZero) {
    startTrackZero();
    ASSERT_FALSE(sink.sent.empty());
    EXPECT_EQ(sink.sent[0], (Sent{{0xFA}, 0}));
    // The answer queue is empty, so this first request stays the only one.
    EXPECT_EQ(seen.trackRequests, std::vector<int>{0});
}

TEST_F(MpuDriver, AnsweredNotePlaysThenAllEndWakesTheForeground) {
    // Removes wakes left from earlier, so that the poll below can only see one caused by this
    // play.
    platform::drainForegroundWake();
    // Each answer opens with a timing byte counted from the event before. The second waits 0x78 =
    // 120 ticks and omits its status, so 0x90 still applies and velocity 0 makes it a release. The
    // third, 0xFC at once, ends the track.
    seen.answers[0] = {{0x00, 0x90, 0x3C, 0x64}, {0x78, 0x3C, 0x00}, {0x00, 0xFC}};
    startTrackZero();
    platform::manualAdvanceTicks(120);
    EXPECT_EQ(sink.notes(),
              (std::vector<Sent>{{{0x90, 0x3C, 0x64}, 0}, {{0x90, 0x3C, 0x00}, 120}}));
    EXPECT_TRUE(allEnded());
    EXPECT_EQ(seen.allEnds, 1);
    // A timeout of 0 makes poll() report only what is already there, so the wake must have been
    // raised during the advance.
    pollfd fd{platform::foregroundWakeFd(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 0), 1) << "All End is seen at once";
    clearAllEnded();
    EXPECT_FALSE(allEnded());
}

TEST_F(MpuDriver, MidiClockTicksFollowIncomingClocks) {
    ASSERT_TRUE(mpuSetClockSource(1));
    seen.answers[0] = {{0x78, 0x90, 0x3C, 0x64}};
    startTrackZero();
    // At 5 ticks to a clock, 23 clocks give 115 ticks, short of the 120 the note waits for. One
    // more reaches it exactly.
    midiIn(Bytes(23, 0xF8));
    platform::manualSpendGrantedTicks();
    EXPECT_TRUE(sink.notes().empty());
    midiIn(Bytes{0xF8});
    platform::manualSpendGrantedTicks();
    EXPECT_EQ(sink.notes(), (std::vector<Sent>{{{0x90, 0x3C, 0x64}, 120}}));
}

TEST_F(MpuDriver, NoInterfaceFailsEveryCommandAtOnce) {
    // SetUp() has already installed the driver on a working port, so that state has to go before
    // the absent one is tried.
    resetMpuDriver();
    useMpuPort(absentMpuPort());
    // Installing only fails on a bad interrupt line. That nothing answers is found by mpuInit().
    ASSERT_TRUE(mpuInstall(2, 0x330));
    EXPECT_FALSE(mpuInit());
    EXPECT_FALSE(mpuPresent());
    EXPECT_FALSE(mpuReinit());
    const std::pair<const char*, std::function<bool()>> commands[] = {
        {"command", [] { return mpuCommand(0xAC); }},
        {"write data", [] { return mpuWriteData(0x00); }},
        {"start play", [] { return mpuStartPlay(true); }},
        {"stop play", [] { return mpuStopPlay(); }},
        {"start record", [] { return mpuStartRecord(true); }},
        {"tempo", [] { return mpuSetTempo(120); }},
        {"relative tempo", [] { return mpuSetRelativeTempo(64); }},
        {"thru", [] { return mpuMidiThru(true); }},
        {"channel message",
         [] {
             return mpuSendChannelMessage(Bytes{0x90, 0x3C, 0x64});
         }},
        {"resync", [] { return mpuResync(); }},
    };
    for (const auto& [label, run] : commands) EXPECT_FALSE(run()) << label;
    // Reading has no true or false to return, so -1 stands for no byte; it can't be mistaken for
    // data, which is 0 to 255.
    EXPECT_EQ(mpuReadData(), -1);
}

TEST_F(MpuDriver, ByteBeforeTheAcknowledgeIsRouted) {
    mpuSetClockToHostInterval(1);
    mpuClockToHost(true);
    int before = seen.clocks;
    // With the service held off, the clock byte stays in the interface and is the first thing
    // mpuCommand() reads while looking for its acknowledge. It has to be handed to the clock
    // handler, or that clock would be lost.
    mpuMaskSave();
    platform::manualAdvanceTicks(1);  // an FD waits; the service is held off
    EXPECT_EQ(seen.clocks, before);
    EXPECT_TRUE(mpuCommand(0xAC));  // reads FD, then the acknowledge
    EXPECT_EQ(seen.clocks, before + 1);
    mpuMaskRestore();
}

// Saves nest, so each needs its own restore. The Start byte waits in the interface after the first
// restore and is seen only after the second.
TEST_F(MpuDriver, MaskedInterruptIsDeliveredAtTheOutermostRestore) {
    mpuMaskSave();
    mpuMaskSave();
    midiIn({0xFA});
    EXPECT_EQ(realtimeReceived(), 0);
    mpuMaskRestore();
    EXPECT_EQ(realtimeReceived(), 0);
    mpuMaskRestore();
    EXPECT_EQ(realtimeReceived(), kRealtimeStart);
    clearRealtimeReceived();
    EXPECT_EQ(realtimeReceived(), 0);
}

TEST_F(MpuDriver, HeldNotesCountAndSaturate) {
    mpuStartRecord(true);
    struct Step {
        Bytes in;
        int held;
    };
    // A note-on with velocity 0 counts as a release, like 0x80. The last step releases a note that
    // is no longer held, and the count must stay at 0.
    const Step steps[] = {
        {{0x90, 0x3C, 0x64}, 1}, {{0x90, 0x3E, 0x64}, 2}, {{0x90, 0x3C, 0x00}, 1},
        {{0x80, 0x3E, 0x40}, 0}, {{0x80, 0x3E, 0x40}, 0},  // never below 0
    };
    for (const Step& s : steps) {
        midiIn(s.in);
        EXPECT_EQ(heldNotes(), s.held);
    }
    // A filter of 0 stores no channel message, yet the note still raises the count.
    setRecordFilter(0x00);  // counted from what was played, kept or not
    midiIn({0x90, 0x40, 0x64});
    EXPECT_EQ(heldNotes(), 1);
    mpuClearRecordCounter();
    EXPECT_EQ(heldNotes(), 0);
}

TEST_F(MpuDriver, RecordFilter) {
    struct Case {
        const char* label;
        std::uint8_t filter;
        Bytes in;
        Bytes recorded;
    };
    const Case cases[] = {
        {"default filter drops channel after-touch: timing, then F8",
         kDefaultRecordFilter,
         {0xD0, 0x40},
         {0x00, 0xF8}},
        {"and the note-on after it keeps both data bytes",
         kDefaultRecordFilter,
         {0xD0, 0x40, 0x90, 0x3C, 0x64},
         {0x00, 0xF8, 0x00, 0x90, 0x3C, 0x64}},
        {"note-ons not allowed arrive as timing-only", 0xD9, {0x90, 0x3C, 0x64}, {0x00, 0xF8}},
        {"everything allowed", 0xFF, {0xD0, 0x40}, {0x00, 0xD0, 0x40}},
    };
    // A refused message is not simply left out: its timing byte is stored with 0xF8 in place of
    // the message, so the time it carries is not lost to the events after it.
    for (const Case& c : cases) {
        mpuStartRecord(true);
        setRecordFilter(c.filter);
        // Emptied after the start, so only bytes caused by this row are compared.
        seen.recorded.clear();
        midiIn(c.in);
        EXPECT_EQ(seen.recorded, c.recorded) << c.label;
        // The data bytes of a refused message must be consumed too. Otherwise the input would
        // still be waiting for them and would misread the next message.
        EXPECT_EQ(mpuInputState(), MpuInputState::Idle) << c.label;
        mpuStopRecord();
    }
}

TEST_F(MpuDriver, TimeCodeFullMessageNeverReachesTheLibrarian) {
    mpuExclusiveToHost(true);
    openExclusiveReceive([](std::uint8_t b) { seen.exclusive.push_back(b); });
    // The second byte, 0x7F, marks this as one the driver takes for itself, so not even its
    // opening 0xF0 may be passed on. The 0x41 message below goes through whole, with both 0xF0 and
    // 0xF7.
    midiIn({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7});
    EXPECT_TRUE(seen.exclusive.empty());
    midiIn({0xF0, 0x41, 0x10, 0xF7});
    EXPECT_EQ(seen.exclusive, (Bytes{0xF0, 0x41, 0x10, 0xF7}));
    closeExclusiveReceive();
    seen.exclusive.clear();
    midiIn({0xF0, 0x41, 0x10, 0xF7});
    EXPECT_TRUE(seen.exclusive.empty()) << "no receive open: dropped";
}

TEST_F(MpuDriver, TimingByteFollowedByWhatCannotFollowIt) {
    struct Case {
        const char* label;
        Bytes bytes;
        Bytes recorded;
        int trackRequests;
    };
    const Case cases[] = {
        {"a request ends the unit as a no-op and is served", {0x05, 0xF2}, {0x05, 0xF8}, 1},
        {"data with no status ever seen", {0x05, 0x3C}, {0x05, 0xF8}, 0},
    };
    // The bytes go straight into mpuInputByte(), without the interface. In both rows a timing byte
    // of 5 gets no message, and the unit is closed as 0x05, 0xF8 so that its 5 ticks still count.
    for (const Case& c : cases) {
        mpuReset();
        seen.recorded.clear();
        seen.trackRequests.clear();
        for (std::uint8_t b : c.bytes) mpuInputByte(b);
        EXPECT_EQ(seen.recorded, c.recorded) << c.label;
        // The 0xF2 that cuts the first unit is also acted on as a track request. The stray data
        // byte of the second row causes none.
        EXPECT_EQ(static_cast<int>(seen.trackRequests.size()), c.trackRequests) << c.label;
        EXPECT_EQ(mpuInputState(), MpuInputState::Idle) << c.label;
    }
}

TEST_F(MpuDriver, SongPositionPointer) {
    // The low seven bits come first: 0x10 + 0x02 x 128 = 16 + 256 = 272.
    midiIn({0xF2, 0x10, 0x02});
    EXPECT_EQ(songPosition(), 272);
    EXPECT_EQ(seen.positions, std::vector<std::uint16_t>{272});
    // Taking the flag clears it, so one pointer is reported only once.
    EXPECT_TRUE(takeSongPositionReceived());
    EXPECT_FALSE(takeSongPositionReceived());
}

TEST_F(MpuDriver, InputStateTransitions) {
    struct Case {
        const char* label;
        Bytes bytes;
        MpuInputState state;
    };
    // A row feeds its bytes and names the state the last one leaves. In the running status row the
    // second 0x3C is taken as a key under the earlier 0x90, so a velocity is still due. In the
    // wait rows 0x42 changes nothing and only 0x00 or 0x01 can be the end, by the state's name;
    // the row shown uses 0x01.
    const Case cases[] = {
        {"timing byte", {0x05}, MpuInputState::AfterTiming},
        {"status after timing", {0x05, 0x90}, MpuInputState::MessageData},
        {"running status data", {0x05, 0x90, 0x3C, 0x64, 0x05, 0x3C}, MpuInputState::MessageData},
        {"whole message", {0x05, 0x90, 0x3C, 0x64}, MpuInputState::Idle},
        {"mark after timing", {0x05, 0xF9}, MpuInputState::Idle},
        {"system message", {0xFF}, MpuInputState::SystemMessage},
        {"exclusive", {0xFF, 0xF0}, MpuInputState::Exclusive},
        {"exclusive data", {0xFF, 0xF0, 0x41}, MpuInputState::ExclusiveData},
        {"empty exclusive", {0xFF, 0xF0, 0xF7}, MpuInputState::Idle},
        {"exclusive cut by a status byte", {0xFF, 0xF0, 0x41, 0x10, 0xFD}, MpuInputState::Idle},
        {"time code", {0xFF, 0xF0, 0x7F}, MpuInputState::TimeCode},
        {"time code cut", {0xFF, 0xF0, 0x7F, 0x7F, 0xF9}, MpuInputState::Idle},
        {"song position low", {0xFF, 0xF2}, MpuInputState::SongPositionLow},
        {"song position high", {0xFF, 0xF2, 0x10}, MpuInputState::SongPositionHigh},
        {"song select", {0xFF, 0xF3, 0x05}, MpuInputState::Idle},
        {"wait zero one keeps", {0xFF, 0xFF, 0x42}, MpuInputState::WaitZeroOne},
        {"wait zero one ends", {0xFF, 0xFF, 0x42, 0x01}, MpuInputState::Idle},
        {"other system byte", {0xFF, 0xF6}, MpuInputState::Idle},
    };
    for (const Case& c : cases) {
        mpuReset();  // back to Idle
        for (std::uint8_t b : c.bytes) mpuInputByte(b);
        EXPECT_EQ(mpuInputState(), c.state) << c.label;
    }
    // The handler's count is kept from before, because the rows above may already have raised it.
    int clocks = seen.clocks;
    mpuReset();
    for (std::uint8_t b : Bytes{0xFF, 0xF0, 0x41, 0xFD}) mpuInputByte(b);
    EXPECT_EQ(seen.clocks, clocks + 1) << "the byte that cut the unit is taken as itself";
}

TEST_F(MpuDriver, RelativeTempoStartsAtOneAndStartPlaySendsIt) {
    // 0x40, or 64, stands for a relative tempo of 1.00, so the 32 used in the resync test is half
    // speed.
    EXPECT_EQ(lastRelativeTempo(), 0x40);
    mpuStartPlay(true);
    const std::vector<RecordingPort::Write> expected = {
        {true, 0xB8}, {true, 0x0A}, {true, 0xE1}, {false, 0x40}};
    EXPECT_EQ(port.written, expected);
    platform::TickPeriod p = platform::vmpuTickPeriod();
    // At 100 beats a minute a beat lasts 600 ms, and 120 ticks to the beat make 5 ms each.
    EXPECT_EQ(p.numeratorNanos / p.denominator, 5'000'000) << "tempo 100 at x1.00: 5 ms";
}

TEST_F(MpuDriver, ResyncSendsTheWholeList) {
    // The hook supplies tempo and meter for the current position. Its four writes must come ahead
    // of the rest of the list.
    setTempoMeterResyncHook([] {
        mpuSetTempo(120);
        mpuSetBeatsPerMeasure(4);
    });
    mpuSetRelativeTempo(32);
    mpuMidiThru(false);
    // The mask goes out as two commands, the low byte with 0xEE and the high byte with 0xEF, so
    // 0x00FF becomes 0xFF and 0x00.
    mpuSetAcceptableChannels(0x00FF);
    // The three settings above have written their own bytes. Only what mpuResync() sends again is
    // to be compared.
    port.written.clear();
    ASSERT_TRUE(mpuResync());
    const std::vector<RecordingPort::Write> expected = {
        {true, 0xE0}, {false, 120},  {true, 0xE6}, {false, 4},     // tempo and meter at Now
        {true, 0xE1}, {false, 32},                                 // the current tempo offset
        {true, 0x88},                                              // MIDI thru
        {true, 0xEE}, {false, 0xFF}, {true, 0xEF}, {false, 0x00},  // acceptable channels
        {true, 0xC5},                                              // timebase 120
        {true, 0x80},                                              // internal clock
        {true, 0xE7}, {false, 0x04},                               // clock to host every tick
    };
    EXPECT_EQ(port.written, expected);
}

TEST_F(MpuDriver, RefusedValuesSendNothing) {
    const std::pair<const char*, std::function<bool()>> refused[] = {
        {"tempo 7", [] { return mpuSetTempo(7); }},
        {"tempo 251", [] { return mpuSetTempo(251); }},
        {"SMPTE clock", [] { return mpuSetClockSource(3); }},
        {"timebase 96", [] { return mpuSetTimebase(96); }},
        {"beats 0", [] { return mpuSetBeatsPerMeasure(0); }},
        {"clocks 251", [] { return mpuSetClocksPerBeat(251); }},
        {"interval 65", [] { return mpuSetClockToHostInterval(65); }},
        {"one-byte message", [] { return mpuSendChannelMessage(Bytes{0x90}); }},
    };
    for (const auto& [label, run] : refused) {
        EXPECT_FALSE(run()) << label;
        // Checking must come before the first byte goes out, as a command without its data would
        // leave the interface waiting.
        EXPECT_TRUE(port.written.empty()) << label;
        port.written.clear();
    }
    // A refused tempo must not be remembered either: the last one is still the 100 set at
    // initialisation.
    EXPECT_EQ(lastTempo(), 100);
}

TEST_F(MpuDriver, CommandBytes) {
    struct Case {
        const char* label;
        std::function<bool()> run;
        std::vector<RecordingPort::Write> written;
    };
    // The order of the rows matters, since the clock source set by one stays for those after it.
    // Under the MIDI clock stop play is 0x04 and start record 0x20; after the change to FSK, start
    // record is 0x2B. In the first row an interval of 64 is sent as 0, while the resync list sends
    // an interval of one tick as 4: four times 64 is 256, which leaves 0 in a byte.
    const Case cases[] = {
        {"interval 64 is sent as 0",
         [] { return mpuSetClockToHostInterval(64); },
         {{true, 0xE7}, {false, 0x00}}},
        {"MIDI clock", [] { return mpuSetClockSource(1); }, {{true, 0x82}}},
        {"stop play under the MIDI clock", [] { return mpuStopPlay(); }, {{true, 0x04}}},
        {"start record under the MIDI clock", [] { return mpuStartRecord(true); }, {{true, 0x20}}},
        {"FSK clock", [] { return mpuSetClockSource(2); }, {{true, 0x81}}},
        {"start record, continue",
         [] { return mpuStartRecord(false); },
         {{true, 0xB8}, {true, 0x2B}}},
        {"stop record", [] { return mpuStopRecord(); }, {{true, 0x15}}},
        {"accented metronome",
         [] { return mpuMetronome(MetronomeMode::Accented); },
         {{true, 0x85}}},
        {"channel message",
         [] {
             return mpuSendChannelMessage(Bytes{0xC3, 0x05});
         },
         {{true, 0xD0}, {false, 0xC3}, {false, 0x05}}},
    };
    for (const Case& c : cases) {
        // Clears the list before each row, so that its bytes are compared alone.
        port.written.clear();
        EXPECT_TRUE(c.run()) << c.label;
        EXPECT_EQ(port.written, c.written) << c.label;
    }
    // Only one row sends a channel message; the commands around it must not add to the count.
    EXPECT_EQ(mpuOutputCount(), 1);
}

TEST_F(MpuDriver, InterruptLineMustBeZeroToSeven) {
    EXPECT_FALSE(mpuInstall(8, 0x330));
    EXPECT_FALSE(mpuInstall(-1, 0x330));
    // Both 7 and the different base address are accepted, so 7 is the last valid line and 8 the
    // first refused.
    EXPECT_TRUE(mpuInstall(7, 0x300));
}

TEST_F(MpuDriver, ExitHandlerLeavesNothingSounding) {
    // One note-on and nothing after it, so the note is still sounding when the exit handlers run.
    seen.answers[0] = {{0x00, 0x92, 0x3C, 0x64}};
    startTrackZero();
    ASSERT_EQ(sink.notes().size(), 1u);
    // Dropped so that the search below can't find anything sent before the exit.
    sink.sent.clear();
    runExitHandlers();
    Bytes noteOff{0x92, 0x3C, 0x00};
    int allNotesOff = 0;
    bool sawNoteOff = false;
    for (const Sent& s : sink.sent) {
        sawNoteOff = sawNoteOff || s.bytes == noteOff;
        // Controller 0x7B is All Notes Off. One is expected on each of the 16 channels, besides
        // the release of the note itself as a note-on with velocity 0.
        if (s.bytes.size() == 3 && (s.bytes[0] & 0xF0) == 0xB0 && s.bytes[1] == 0x7B) ++allNotesOff;
    }
    EXPECT_TRUE(sawNoteOff);
    EXPECT_EQ(allNotesOff, 16);
    EXPECT_FALSE(mpuPresent());
}

}  // namespace
}  // namespace tram::mpu
