// The virtual interface at the byte level, driven as a scripted host would drive the card:
// port operations, the manual clock and MIDI input, no driver in between.
#include "platform/virtual_mpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/capture_sink.h"
#include "support/test_state.h"

namespace tram::platform {
namespace {

using test::Bytes;
using test::CaptureSink;
using test::Sent;

// Each test drives the virtual interface through its two ports, its manual clock and its MIDI
// input, and compares the bytes the host reads and the MIDI messages in the capture sink with
// exact lists. The interface is shared state behind free functions, so the fixture configures and
// resets it before each test, and table-driven tests reset it again wherever one row would disturb
// the next. Time moves when a test advances ticks, which lets one tick separate "not yet" from
// "now". Bytes for the host stay queued until read, so a read that is skipped or added changes
// what the next expectation sees. The later tests also check the plan of quiet ticks that lets a
// clock sleep.
class VirtualMpu : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        VirtualMpuOptions options;
        options.out = &sink;
        // The interface gets a pointer to this fixture's sink, so the sink must outlive its use.
        // TearDown replaces these options before the fixture is destroyed.
        configureVirtualMpu(options);
        resetVirtualMpu();
    }
    void TearDown() override {
        configureVirtualMpu({});
        StateTest::TearDown();
    }

    // Bit 7 of the status is low while a byte waits (0x3F) and high when the queue is empty
    // (0xBF). The loop must test it before each read, because reading an empty port returns the
    // previous byte again instead of signalling an end.
    static Bytes readAll() {
        Bytes got;
        while ((vmpuReadStatus() & 0x80) == 0) got.push_back(vmpuReadData());
        return got;
    }
    // A command, its acknowledge read, then its data bytes: what the driver does.
    static Bytes command(std::uint8_t c, std::initializer_list<std::uint8_t> data = {}) {
        // The result holds everything readable between the command and its data: bytes queued
        // earlier, the acknowledge, and whatever the command brings at once. Bytes caused by the
        // data stay queued for the next read.
        vmpuWriteCommand(c);
        Bytes got = readAll();
        for (std::uint8_t d : data) vmpuWriteData(d);
        return got;
    }
    static void write(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) vmpuWriteData(b);
    }
    static Bytes midiIn(std::initializer_list<std::uint8_t> bytes) {
        vmpuMidiIn(Bytes(bytes));
        return readAll();
    }
    // Starts play of track 0 (conductor off): returns what the host reads after the start.
    static Bytes startTrackZero() {
        // The data byte is a bit mask of tracks: 0x01 enables track 0, 0x03 tracks 0 and 1. The
        // request F0 is read here but not answered, so the caller's next data bytes are taken as
        // track 0's answer.
        command(0xEC, {0x01});
        command(0x8E);
        command(0xB8);
        return command(0x0A);
    }

    CaptureSink sink;
};

TEST_F(VirtualMpu, ResetAnswersAcknowledgeAndStatusShowsWaitingByte) {
    EXPECT_EQ(vmpuReadStatus(), 0xBF);
    vmpuWriteCommand(0xFF);
    EXPECT_EQ(vmpuReadStatus(), 0x3F);
    EXPECT_EQ(vmpuReadData(), 0xFE);
    EXPECT_EQ(vmpuReadStatus(), 0xBF);
    // Nothing waiting: the previous byte again, with no side effect.
    EXPECT_EQ(vmpuReadData(), 0xFE);
    EXPECT_EQ(vmpuReadStatus(), 0xBF);
}

// A reply is the acknowledge followed by the value, if there is one. The rows share a single
// reset, so the tempo row holds because no row before it sets a tempo.
TEST_F(VirtualMpu, ReplyCommands) {
    struct Case {
        const char* label;
        std::uint8_t command;
        Bytes reply;
    };
    const Case cases[] = {
        {"version", 0xAC, {0xFE, 0x15}},
        {"revision", 0xAD, {0xFE, 0x01}},
        {"tempo after reset", 0xAF, {0xFE, 100}},
        {"unknown command is acknowledged", 0xF5, {0xFE}},
    };
    for (const Case& c : cases) EXPECT_EQ(command(c.command), c.reply) << c.label;
}

TEST_F(VirtualMpu, StartPlaySendsMidiStartAtTickZeroThenRequestsTrack) {
    Bytes host = startTrackZero();
    EXPECT_EQ(host, (Bytes{0xFE, 0xF0}));
    // Looks at the first message alone, because a MIDI clock also goes out at tick 0, behind the
    // start.
    ASSERT_FALSE(sink.sent.empty());
    EXPECT_EQ(sink.sent[0], (Sent{{0xFA}, 0}));
}

TEST_F(VirtualMpu, NoteAnswersPlayAtTheirTicksThenAllEnd) {
    startTrackZero();
    sink.sent.clear();
    // An answer is a timing byte and then the event. With timing 0 the note plays at tick 0 and
    // the next request is queued at once, without a tick passing.
    write({0x00, 0x90, 0x3C, 0x64});
    EXPECT_EQ(readAll(), Bytes{0xF0});
    write({0x78, 0x3C, 0x00});  // running status
    // Tick 120 matches neither branch, so what it brings is left for the read after the loop. That
    // byte is FC, because the answer given at tick 119 ends the only active track.
    for (int t = 1; t <= 120; ++t) {
        vmpuAdvanceTicks(1);
        if (t < 119) {
            EXPECT_EQ(readAll(), Bytes{}) << "tick " << t;
        } else if (t == 119) {
            // Read-ahead: what follows the item due at 120 is asked for a tick before it.
            EXPECT_EQ(readAll(), Bytes{0xF0});
            write({0x00, 0xFC});
        }
    }
    EXPECT_EQ(readAll(), Bytes{0xFC});
    std::vector<Sent> notes;
    // Three-byte messages are the notes; the filter drops the one-byte MIDI clocks that play sends
    // in between.
    for (const Sent& s : sink.sent)
        if (s.bytes.size() == 3) notes.push_back(s);
    EXPECT_EQ(notes, (std::vector<Sent>{{{0x90, 0x3C, 0x64}, 0}, {{0x90, 0x3C, 0x00}, 120}}));
}

TEST_F(VirtualMpu, OverflowAnswerWaits240Ticks) {
    startTrackZero();
    // F8 is a complete answer with no event behind it: it lets 240 ticks pass and then the track
    // is asked again. The next timing byte counts from there, so 0x3C (60) makes the note due at
    // 240 + 60 = 300.
    write({0xF8});  // a 300-tick gap: 240 first
    EXPECT_EQ(readAll(), Bytes{});
    vmpuAdvanceTicks(240);
    EXPECT_EQ(readAll(), Bytes{0xF0});
    sink.sent.clear();
    write({0x3C, 0x90, 0x40, 0x50});
    vmpuAdvanceTicks(59);
    // A MIDI clock may be the last message here, so the check is that no note came by tick 299,
    // not that the sink is empty.
    EXPECT_TRUE(sink.sent.empty() || sink.sent.back().bytes.size() != 3);
    vmpuAdvanceTicks(1);
    ASSERT_FALSE(sink.sent.empty());
    // Tick 300 is also due a MIDI clock, one in every five ticks, so taking the last message
    // requires the note to leave after the clock.
    EXPECT_EQ(sink.sent.back(), (Sent{{0x90, 0x40, 0x50}, 300}));
}

// Each timing byte counts from the tick at which the previous event was due, not from when it was
// played. Counting from the late playing would let one slow answer shift the rest of the track.
TEST_F(VirtualMpu, LateAnswerKeepsNominalReference) {
    startTrackZero();
    vmpuAdvanceTicks(10);  // the request at tick 0 goes unanswered for 10 ticks
    sink.sent.clear();
    // Filters the sink afresh at each call, so the same lambda serves before and after the clock
    // moves.
    auto notes = [&] {
        std::vector<Sent> n;
        for (const Sent& s : sink.sent)
            if (s.bytes.size() == 3) n.push_back(s);
        return n;
    };
    write({0x05, 0x90, 0x3C, 0x64});  // due at 5: played at once
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].tick, 10u);
    EXPECT_EQ(readAll(), Bytes{0xF0});
    write({0x0A, 0x3C, 0x00});  // due at 5 + 10 = 15, not 20
    vmpuAdvanceTicks(5);
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes()[1], (Sent{{0x90, 0x3C, 0x00}, 15}));
}

// The interval is the value divided by four in ticks, with 0 counting as 256: 0x04 gives 1 tick,
// 0x00 gives 64. A fraction is rounded up to the next whole tick without losing the remainder: for
// 0x05 the marks fall at 1.25, 2.5, 3.75, 5 and 6.25, so FD arrives at 2, 3, 4, 5 and 7.
TEST_F(VirtualMpu, ClockToHostIntervals) {
    struct Case {
        const char* label;
        std::uint8_t value;
        std::uint32_t ticks;
        std::vector<std::uint32_t> fdTicks;  // ticks at which an FD arrives
    };
    const Case cases[] = {
        {"04: every tick", 0x04, 3, {1, 2, 3}},
        {"00: every 64 ticks", 0x00, 130, {64, 128}},
        {"05: 1.25 ticks, spread 2,1,1,1", 0x05, 10, {2, 3, 4, 5, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        resetVirtualMpu();
        command(0xE7, {c.value});
        // This read also removes the FD sent on switching on, so the list below starts with tick
        // 1.
        EXPECT_EQ(command(0x95), (Bytes{0xFE, 0xFD})) << c.label << ": one at once";
        std::vector<std::uint32_t> at;
        for (std::uint32_t t = 1; t <= c.ticks; ++t) {
            vmpuAdvanceTicks(1);
            for (std::uint8_t b : readAll())
                if (b == 0xFD) at.push_back(t);
        }
        EXPECT_EQ(at, c.fdTicks) << c.label;
    }
}

// Recorded data carries the ticks since the previous stamp: 30 ticks give 0x1E. Stamps stay below
// 240; when 240 ticks pass without an event, F8 goes to the host and the count restarts, which is
// why the stop 7 ticks later is stamped 0x07.
TEST_F(VirtualMpu, RecordingStampsAndMarks) {
    EXPECT_EQ(command(0x22), Bytes{0xFE});
    EXPECT_EQ(sink.sent.at(0).bytes, Bytes{0xFA});
    vmpuAdvanceTicks(30);
    EXPECT_EQ(midiIn({0x90, 0x3C, 0x64}), (Bytes{0x1E, 0x90, 0x3C, 0x64}));
    vmpuAdvanceTicks(239);
    EXPECT_EQ(readAll(), Bytes{});
    vmpuAdvanceTicks(1);
    EXPECT_EQ(readAll(), Bytes{0xF8});
    vmpuAdvanceTicks(7);
    EXPECT_EQ(command(0x15), (Bytes{0xFE, 0x07, 0xFC}));
    // Stop record again: the data end still comes, so the host's wait always ends.
    EXPECT_EQ(command(0x11), (Bytes{0xFE, 0x00, 0xFC}));
}

TEST_F(VirtualMpu, MeasureEndWhileRecording) {
    command(0xE6, {0x02});  // two beats of 60 ticks
    command(0x22);
    vmpuAdvanceTicks(119);
    EXPECT_EQ(readAll(), Bytes{});
    vmpuAdvanceTicks(1);
    // The measure end is stamped like an event: 2 beats x 60 ticks = 120 = 0x78.
    EXPECT_EQ(readAll(), (Bytes{0x78, 0xF9}));
    command(0x8C);
    // 120 ticks after the last stamp is still short of the 240 that would bring F8, so an empty
    // read can be put down to 8C alone.
    vmpuAdvanceTicks(120);
    EXPECT_EQ(readAll(), Bytes{}) << "8C: no measure end";
}

// After DF the bytes written between two ticks are collected and leave together when the tick
// ends, so a slow host sends the message in pieces. F7 completes it and sends the rest at once,
// with no further tick. The pieces carry tick 0 although two ticks pass, since play was never
// started.
TEST_F(VirtualMpu, PacedExclusiveLeavesPieceByPiece) {
    command(0x95);  // the clock runs
    readAll();
    vmpuWriteCommand(0xDF);
    readAll();
    write({0xF0, 0x41});
    EXPECT_TRUE(sink.sent.empty()) << "nothing before the tick ends";
    vmpuAdvanceTicks(1);
    write({0x42});
    vmpuAdvanceTicks(1);
    write({0xF7});
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0xF0, 0x41}, 0}, {{0x42}, 0}, {{0xF7}, 0}}));
}

// Without play or record, incoming MIDI reaches the host after 8B. With 34 each message gets a
// timing byte, which is 0 even after 50 ticks because there is no running count to measure from.
TEST_F(VirtualMpu, StopModeData) {
    struct Case {
        const char* label;
        bool timingByte;
        Bytes expected;
    };
    const Case cases[] = {
        {"with 34: zero timing byte", true, {0x00, 0x90, 0x3C, 0x64}},
        {"without 34: the bare message", false, {0x90, 0x3C, 0x64}},
    };
    for (const Case& c : cases) {
        resetVirtualMpu();
        EXPECT_EQ(midiIn({0x90, 0x3C, 0x64}), Bytes{}) << c.label << ": no 8B, nothing";
        if (c.timingByte) command(0x34);
        command(0x8B);
        vmpuAdvanceTicks(50);
        EXPECT_EQ(midiIn({0x90, 0x3C, 0x64}), c.expected) << c.label;
    }
}

TEST_F(VirtualMpu, MidiClockGrantsTicks) {
    command(0x82);
    command(0xEC, {0x01});
    command(0x8E);
    command(0xB8);
    command(0x0A);
    write({0x78, 0x90, 0x3C, 0x64});  // due at 120
    // Each incoming MIDI clock grants 5 ticks: 23 clocks make 115, short of the note at 120, and
    // the 24th supplies the last 5.
    std::vector<std::uint8_t> clocks(23, 0xF8);
    vmpuMidiIn(clocks);
    vmpuAdvanceTicks(1000);  // never runs ahead of the granted ticks
    // All 115 granted ticks are used up by now; the rest of the 1000 asked for is dropped, not
    // saved up for the next clock.
    EXPECT_EQ(vmpuGrantedTicks(), 0u);
    auto notes = [&] {
        int n = 0;
        for (const Sent& s : sink.sent) n += s.bytes.size() == 3 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(notes(), 0);
    vmpuMidiIn(Bytes{0xF8});
    vmpuAdvanceTicks(5);
    ASSERT_EQ(notes(), 1);
    EXPECT_EQ(sink.sent.back().tick, 120u);
}

// The incoming FA starts play by itself, with no 0A from the host. The host must see the start,
// marked by FF, before F0, so that it knows play has begun when the first request arrives.
TEST_F(VirtualMpu, IncomingStartReachesHostAheadOfRequests) {
    command(0x39);
    command(0xEC, {0x01});
    command(0x8E);
    EXPECT_EQ(midiIn({0xFA}), (Bytes{0xFF, 0xFA, 0xF0}));
}

// The byte at the head already stands in the data port and cannot be overtaken. The acknowledge
// and its value go in right behind it, ahead of the second FD, so a host waiting for FE must be
// ready to handle one other byte first.
TEST_F(VirtualMpu, AcknowledgeGoesBehindTheHeadByte) {
    command(0xE7, {0x04});
    command(0x95);
    vmpuAdvanceTicks(2);  // two FD waiting
    EXPECT_EQ(command(0xAC), (Bytes{0xFD, 0xFE, 0x15, 0xFD}));
}

// The acknowledge goes behind the head byte, here the stamp 03, and so lands inside the first
// recorded event. The data end must instead follow all recorded events, or the host would stop
// before reading them. Its stamp is 00 because no tick passed after the note-off.
TEST_F(VirtualMpu, RecordDataEndGoesToTheTail) {
    command(0x22);
    vmpuAdvanceTicks(3);
    vmpuMidiIn(Bytes{0x90, 0x3C, 0x64});
    vmpuAdvanceTicks(2);
    vmpuMidiIn(Bytes{0x80, 0x3C, 0x40});
    EXPECT_EQ(command(0x15),
              (Bytes{0x03, 0xFE, 0x90, 0x3C, 0x64, 0x02, 0x80, 0x3C, 0x40, 0x00, 0xFC}));
}

// While the host sends a system message, its data bytes must not be mistaken for a track's answer.
// A request still queued behind the head is therefore taken back at DF and issued again after F7.
// The acknowledge slips in behind the head byte 00.
TEST_F(VirtualMpu, SystemMessageHoldWithdrawsTheUnreadRequest) {
    command(0x34);
    command(0x8B);
    startTrackZero();
    midiIn({});
    vmpuMidiIn(Bytes{0x90, 0x3C, 0x64});  // a stop-mode unit waits at the head
    write({0x00, 0x90, 0x3C, 0x64});      // answered; the next request F0 waits behind it
    vmpuWriteCommand(0xDF);
    EXPECT_EQ(readAll(), (Bytes{0x00, 0xFE, 0x90, 0x3C, 0x64})) << "the request was withdrawn";
    sink.sent.clear();
    write({0xF0, 0x41, 0x10, 0xF7});
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0xF0, 0x41, 0x10, 0xF7}, 0}}));
    EXPECT_EQ(readAll(), Bytes{0xF0}) << "re-queued once the message is complete";
}

// Here F0 is itself the head byte, so it can't be withdrawn and the host reads it before the
// acknowledge. The request stays open during the message: data goes to the message until F7, and
// what follows counts as the track's answer, with the running status 0x90 intact.
TEST_F(VirtualMpu, RequestReadAheadOfTheAcknowledgeStaysARequest) {
    startTrackZero();
    write({0x00, 0x90, 0x3C, 0x64});
    vmpuWriteCommand(0xDF);
    EXPECT_EQ(readAll(), (Bytes{0xF0, 0xFE}));
    sink.sent.clear();
    write({0xF0, 0x41, 0xF7});  // message data: the hold comes first
    write({0x00, 0x3C, 0x00});  // then the answer
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0xF0, 0x41, 0xF7}, 0}, {{0x90, 0x3C, 0x00}, 0}}));
}

// The second message omits its status, and the interface adds the 0x91 kept from the first one.
// What goes out is complete again, so the receiver needs no running status of its own.
TEST_F(VirtualMpu, ChannelMessageHoldUsesItsTracksRunningStatus) {
    command(0xD0, {0x91, 0x40, 0x7F});
    command(0xD0, {0x41, 0x7F});
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0x91, 0x40, 0x7F}, 0}, {{0x91, 0x41, 0x7F}, 0}}));
}

// The conductor is served until its data for the tick is done, so a tempo it sets applies before
// any track is asked. Each data end (00 FC) hands over to the next: F9, F0, F1, and FC once all
// have ended. No tick passes in the whole exchange.
TEST_F(VirtualMpu, RequestsConductorFirstThenTracksInOrder) {
    command(0xEC, {0x03});
    command(0x8F);
    command(0xB8);
    EXPECT_EQ(command(0x0A), (Bytes{0xFE, 0xF9}));
    write({0x00, 0xE0, 120});  // conductor: tempo 120 at tick 0
    EXPECT_EQ(readAll(), Bytes{0xF9});
    write({0x00, 0xFC});
    EXPECT_EQ(readAll(), Bytes{0xF0});
    write({0x00, 0xFC});
    EXPECT_EQ(readAll(), Bytes{0xF1});
    write({0x00, 0xFC});
    EXPECT_EQ(readAll(), Bytes{0xFC});
    // Reading the tempo back shows that the conductor's E0 was carried out and not just consumed:
    // it was 100 after the reset.
    EXPECT_EQ(command(0xAF), (Bytes{0xFE, 120}));
}

// The interface remembers which notes it has started, so a stop in mid-note can silence them. The
// note 0x3C on 0x92 gets a note-on with velocity 0, and by default its channel also gets All Notes
// Off. The stop message FC goes first.
TEST_F(VirtualMpu, PlayMapSilencesAtStop) {
    struct Case {
        const char* label;
        bool noAllNotesOff;
        std::vector<Sent> atStop;
    };
    const Case cases[] = {
        {"default: note-off and All Notes Off",
         false,
         {{{0xFC}, 0}, {{0x92, 0x3C, 0x00}, 0}, {{0xB2, 0x7B, 0x00}, 0}}},
        {"with 30: the note-off only", true, {{{0xFC}, 0}, {{0x92, 0x3C, 0x00}, 0}}},
    };
    for (const Case& c : cases) {
        resetVirtualMpu();
        if (c.noAllNotesOff) command(0x30);
        startTrackZero();
        write({0x00, 0x92, 0x3C, 0x64});
        sink.sent.clear();
        command(0x05);
        std::vector<Sent> atStop;
        for (const Sent& s : sink.sent)
            if (s.bytes != Bytes{0xF8}) atStop.push_back(s);
        EXPECT_EQ(atStop, c.atStop) << c.label;
    }
}

// B9 silences the notes and also forgets them; otherwise the stop would send the note-off a second
// time. 30 keeps All Notes Off out of both lists.
TEST_F(VirtualMpu, ClearPlayMapSilencesWhilePlaying) {
    command(0x30);
    startTrackZero();
    write({0x00, 0x92, 0x3C, 0x64});
    sink.sent.clear();
    command(0xB9);
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0x92, 0x3C, 0x00}, 0}}));
    sink.sent.clear();
    command(0x05);
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0xFC}, 0}})) << "nothing left sounding at stop";
}

// Over these ten ticks the default options would send clocks at 0, 5 and 10, so a sink holding
// nothing but the start shows the option at work.
TEST_F(VirtualMpu, MidiClockOutCanBeBuiltOff) {
    VirtualMpuOptions options;
    options.out = &sink;
    options.sendsMidiClock = false;
    configureVirtualMpu(options);
    startTrackZero();
    vmpuAdvanceTicks(10);
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0xFA}, 0}}));
}

TEST_F(VirtualMpu, MidiClockOutEveryFiveTicksWhilePlaying) {
    startTrackZero();
    vmpuAdvanceTicks(10);
    std::vector<std::uint32_t> at;
    for (const Sent& s : sink.sent)
        if (s.bytes == Bytes{0xF8}) at.push_back(s.tick);
    EXPECT_EQ(at, (std::vector<std::uint32_t>{0, 5, 10}));

    // Play from the first half is still running. The sink is cleared after the reset, so anything
    // the reset itself sends is not counted against 0x32.
    resetVirtualMpu();
    sink.sent.clear();
    command(0x32);
    startTrackZero();
    vmpuAdvanceTicks(10);
    EXPECT_TRUE(sink.sent.empty()) << "0x32: no real-time bytes at all";
}

// An exclusive can be passed on whole only if it is held until F7 arrives, since any status byte
// other than a real-time one cuts it. The inner F8 is left out of what the host reads, and a cut
// message leaves no fragment and no FF mark behind.
TEST_F(VirtualMpu, ExclusiveToHostOnlyWhole) {
    command(0x97);
    EXPECT_EQ(midiIn({0xF0, 0x41, 0xF8, 0x42, 0xF7}), (Bytes{0xFF, 0xF0, 0x41, 0x42, 0xF7}))
        << "a real-time byte inside does not cut it";
    EXPECT_EQ(midiIn({0xF0, 0x41, 0x42, 0x90, 0x3C, 0x64}), Bytes{}) << "cut: nothing";
    command(0x96);
    EXPECT_EQ(midiIn({0xF0, 0x41, 0xF7}), Bytes{});
}

// FF marks a system message, and the whole message follows it with its data bytes. 38 lets song
// position and song select through; the list below holds bytes that stay out even so.
TEST_F(VirtualMpu, SystemMessagesToHost) {
    command(0x38);
    EXPECT_EQ(midiIn({0xF2, 0x10, 0x02}), (Bytes{0xFF, 0xF2, 0x10, 0x02}));
    EXPECT_EQ(midiIn({0xF3, 0x05}), (Bytes{0xFF, 0xF3, 0x05}));
    EXPECT_EQ(midiIn({0xF1, 0x10, 0xF4, 0xF5, 0xF9, 0xFD, 0xFE, 0xFF}), Bytes{})
        << "never to the host";
}

// A dropped message leaves no trace, not even a timing byte. Controller 0x07 is below the limit of
// 64, 0x40 is the first one to pass, and 0x7B is high enough but counts as a mode message.
TEST_F(VirtualMpu, RecordFilterOfTheCard) {
    command(0x22);
    EXPECT_EQ(midiIn({0xD0, 0x40}), Bytes{}) << "bender off drops after-touch";
    EXPECT_EQ(midiIn({0xB0, 0x07, 0x40}), Bytes{}) << "and controllers 0-63";
    EXPECT_EQ(midiIn({0xB0, 0x40, 0x7F}), (Bytes{0x00, 0xB0, 0x40, 0x7F}));
    EXPECT_EQ(midiIn({0xB0, 0x7B, 0x00}), Bytes{}) << "mode messages only with 35";
    command(0x87);
    EXPECT_EQ(midiIn({0xD0, 0x40}), (Bytes{0x00, 0xD0, 0x40}));
    // The mask has one bit for each channel, the lowest for channel 1: 0xFE clears just that bit.
    command(0xEE, {0xFE});  // channel 1 no longer accepted
    EXPECT_EQ(midiIn({0x90, 0x3C, 0x64}), Bytes{});
}

// Thru is on after a reset, and 88 turns it off. The song position and the exclusive in the same
// input are skipped without disturbing the note before them.
TEST_F(VirtualMpu, ThruEchoesChannelMessagesOnly) {
    midiIn({0x95, 0x3C, 0x64, 0xF2, 0x01, 0x02, 0xF0, 0x01, 0xF7});
    EXPECT_EQ(sink.sent, (std::vector<Sent>{{{0x95, 0x3C, 0x64}, 0}}));
    sink.sent.clear();
    command(0x88);
    midiIn({0x95, 0x3C, 0x64});
    EXPECT_TRUE(sink.sent.empty());
}

// With 120 ticks to a beat, a tick lasts 60,000,000 / (tempo x 120) microseconds: 5000 at tempo
// 100. The relative value scales the tempo in 64ths, so 0x80 doubles it; 250 x 2 is held at 250,
// and a relative 0 is held at tempo 8, giving 62500 instead of a division by zero.
TEST_F(VirtualMpu, TickPeriodFollowsTempoAndClampsRelativeZero) {
    struct Case {
        const char* label;
        std::uint8_t tempo;
        std::uint8_t relative;
        double micros;
    };
    const Case cases[] = {
        {"tempo 100, x1.00", 100, 0x40, 5000.0},
        {"tempo 250", 250, 0x40, 2000.0},
        {"x2.00 over 250 clamps", 250, 0x80, 2000.0},
        {"relative 0 counts as tempo 8", 100, 0x00, 62500.0},
    };
    for (const Case& c : cases) {
        resetVirtualMpu();
        command(0xE0, {c.tempo});
        command(0xE1, {c.relative});
        TickPeriod p = vmpuTickPeriod();
        // The period is a fraction, so that periods which are no whole number of nanoseconds can
        // be exact. The divisor is checked before it is used.
        ASSERT_GT(p.denominator, 0) << c.label;
        EXPECT_DOUBLE_EQ(static_cast<double>(p.numeratorNanos) / p.denominator / 1000.0, c.micros)
            << c.label;
    }
}

// The metronome runs without play. Each click is a note-on with its note-off 4 ticks later: clicks
// at ticks 0, 60 and 120, note-offs at 4 and 64. The accented first beat uses note 76 at velocity
// 120, the other beat note 77 at 90.
TEST_F(VirtualMpu, MetronomeClicksAccentTheFirstBeat) {
    command(0xE6, {0x02});  // two beats per measure
    command(0x85);          // 12 MIDI clocks per beat: an eighth note, 60 ticks
    ASSERT_EQ(sink.sent.size(), 1u) << "the first click at once";
    EXPECT_EQ(sink.sent[0].bytes, (Bytes{0x99, 76, 120}));
    vmpuAdvanceTicks(3);
    EXPECT_EQ(sink.sent.size(), 1u);
    vmpuAdvanceTicks(1);  // 20 ms at 5 ms a tick
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[1].bytes, (Bytes{0x99, 76, 0x00}));
    vmpuAdvanceTicks(56);
    ASSERT_EQ(sink.sent.size(), 3u);
    EXPECT_EQ(sink.sent[2].bytes, (Bytes{0x99, 77, 90}));
    vmpuAdvanceTicks(60);
    // The count rises by two because both the note-off at tick 64 and the click at 120 fall within
    // these 60 ticks.
    ASSERT_EQ(sink.sent.size(), 5u);
    EXPECT_EQ(sink.sent[4].bytes, (Bytes{0x99, 76, 120}));
}

// The clock sleeps over the ticks the plan calls quiet: each of them must produce nothing (no
// MIDI, no byte for the host), and in these cases the tick after them does produce something.
// The host answers each request from its script, as the driver would within the tick.
struct QuietCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> commands;  // command byte, then its data
    std::vector<Bytes> answers;                       // track 0's answers, in order
};

TEST_F(VirtualMpu, PlannedQuietTicksProduceNothingAndTheNextOneWorks) {
    // The scripts must end before the loop's 700 ticks. In the third case the events are due at 0,
    // 30 and 110, the F8 gap ends at 350, and the last note and the data end fall at 366. The
    // fourth has two notes at 5 and the rest at 69, which covers several events in one tick.
    const std::vector<QuietCase> cases{
        {"metronome alone", {{0xE6, 0x02}, {0x85}}, {}},
        {"clock to host every 6 ticks", {{0xE7, 24}, {0x95}}, {}},
        {"notes and MIDI clock out",
         {{0xEC, 0x01}, {0x8E}, {0xB8}, {0x0A}},
         {{0x00, 0x90, 0x3C, 0x64},
          {0x1E, 0x3C, 0x00},
          {0x50, 0x40, 0x50},
          {0xF8},
          {0x10, 0x40, 0x00},
          {0x00, 0xFC}}},
        {"notes, no MIDI clock, clock to host every 64",
         {{0x32}, {0xE7, 0x00}, {0x95}, {0xEC, 0x01}, {0x8E}, {0xB8}, {0x0A}},
         {{0x05, 0x90, 0x3C, 0x64},
          {0x00, 0x3E, 0x64},
          {0x40, 0x3C, 0x00},
          {0x00, 0x3E, 0x00},
          {0x00, 0xFC}}},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetVirtualMpu();
        std::size_t next = 0;
        // Answers within the read loop, since an answer with timing 0 can bring the next request
        // at once; the loop then picks that up too.
        auto hostReads = [&] {  // as the interrupt service: until nothing waits
            Bytes got;
            while ((vmpuReadStatus() & 0x80) == 0) {
                const std::uint8_t b = vmpuReadData();
                got.push_back(b);
                if (b == 0xF0 && next < c.answers.size())
                    for (std::uint8_t a : c.answers[next++]) vmpuWriteData(a);
            }
            return got;
        };
        for (const auto& cmd : c.commands) {
            vmpuWriteCommand(cmd[0]);
            hostReads();
            for (std::size_t i = 1; i < cmd.size(); ++i) vmpuWriteData(cmd[i]);
        }
        hostReads();
        int worked = 0;
        // The inner loop moves t, so the last round may run past 700. It covers the planned quiet
        // ticks and one more: a plan of 4 means four silent ticks and a fifth that must work.
        for (int t = 1; t < 700;) {
            const std::uint32_t quiet = vmpuPlanQuietTicks(1000);
            for (std::uint32_t i = 0; i <= quiet; ++i, ++t) {
                sink.sent.clear();
                vmpuAdvanceTicks(1);
                const Bytes host = hostReads();
                const bool produced = !host.empty() || !sink.sent.empty();
                if (i < quiet) {
                    ASSERT_FALSE(produced)
                        << "tick " << t << " was planned quiet; host "
                        << testing::PrintToString(host) << " midi " << sink.sent.size();
                } else {
                    ASSERT_TRUE(produced) << "tick " << t << " was planned to work";
                }
            }
            // Guards against a plan that returns 0 every time, which would pass the checks above
            // without testing any sleep.
            worked += quiet > 0 ? 1 : 0;
        }
        EXPECT_GT(worked, 0) << "some quiet ticks were found";
        EXPECT_EQ(next, c.answers.size()) << "every answer was asked for";
    }
}

// Asking ahead at ticks that work anyway, as the sleeping clock has the interface do, must
// leave MIDI Out as it is (bytes, ticks, order); no request may be a tick's only work, and no
// tick the plan wakes for may be idle.
TEST_F(VirtualMpu, AskingAheadAtWorkTicksKeepsMidiOutAndNeverRequestsAlone) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> commands;  // command byte, then its data
    };
    const std::vector<Case> cases{
        {"MIDI clock out, clock to host every 6 ticks", {{0xE7, 24}, {0x95}}},
        {"no MIDI clock, clock to host every 64 ticks", {{0x32}, {0xE7, 0x00}, {0x95}}},
        {"notes alone", {{0x32}}},
    };
    // Two tracks of notes at uneven spacings, some in the same tick, then the data end.
    auto answersOf = [](int track) {
        std::vector<Bytes> answers;
        // The twelve spacings add up to 117 ticks, and each track goes through them three times
        // from its own starting point. Both tracks therefore end at tick 351, well inside the 800
        // ticks played, while their notes in between fall differently.
        const std::uint8_t deltas[] = {3, 17, 0, 9, 1, 1, 40, 0, 12, 25, 2, 7};
        for (int i = 0; i < 36; ++i) {
            const auto key = static_cast<std::uint8_t>(40 + track * 12 + i % 12);
            answers.push_back({deltas[(i + track * 5) % 12],
                               static_cast<std::uint8_t>(0x90 | track), key,
                               static_cast<std::uint8_t>(i % 2 ? 0 : 100)});
        }
        answers.push_back({0x00, 0xFC});
        return answers;
    };
    const std::vector<Bytes> script[2] = {answersOf(0), answersOf(1)};
    constexpr std::uint32_t kReach = 1000;  // of a plan

    struct Run {
        std::vector<Sent> midi;
        // Ticks at which a request went out and nothing else happened: each would wake a sleeping
        // clock just to ask for data.
        std::vector<int> requestOnlyTicks;
        std::vector<int> idleWorkTicks;  // planned to work, and did nothing: a wasted wake-up
        // Doubles as the index of the next answer in each track's script, so at the end it tells
        // whether the whole script was used.
        std::size_t answered[2] = {0, 0};
    };
    // Plays the same script in either mode, so that the two runs differ in nothing but when the
    // requests are made.
    auto play = [&](const Case& c, bool askAhead) {
        resetVirtualMpu();
        sink.sent.clear();
        vmpuRequestAtWorkTicks(askAhead);
        Run run;
        bool requested = false;
        bool otherWork = false;
        auto hostReads = [&] {
            while ((vmpuReadStatus() & 0x80) == 0) {
                const std::uint8_t b = vmpuReadData();
                const int track = b - 0xF0;
                // Requests for tracks 0 and 1 are F0 and F1. Any other byte, such as the clock FD
                // or the data end FC, counts as other work.
                if (track == 0 || track == 1) {
                    requested = true;
                    std::size_t& next = run.answered[track];
                    if (next < script[track].size())
                        for (std::uint8_t a : script[track][next++]) vmpuWriteData(a);
                } else {
                    otherWork = true;
                }
            }
        };
        for (const auto& cmd : c.commands) {
            vmpuWriteCommand(cmd[0]);
            hostReads();
            for (std::size_t i = 1; i < cmd.size(); ++i) vmpuWriteData(cmd[i]);
        }
        command(0xEC, {0x03});
        command(0x8E);
        command(0xB8);
        // Written directly and not through command(), which would read the first requests without
        // answering them.
        vmpuWriteCommand(0x0A);
        hostReads();
        for (int t = 1; t < 800;) {
            const std::uint32_t quiet = vmpuPlanQuietTicks(kReach);
            for (std::uint32_t i = 0; i <= quiet; ++i, ++t) {
                requested = otherWork = false;
                // The sink is not cleared from tick to tick, because the whole output is compared
                // between the runs; a growing size shows that this tick sent something.
                const std::size_t before = sink.sent.size();
                vmpuAdvanceTicks(1);
                hostReads();
                const bool midi = sink.sent.size() > before;
                if (i < quiet && (midi || requested || otherWork)) {
                    // A fatal assertion can't be used in a lambda that returns a value, so the
                    // failure is recorded and the run is ended by hand.
                    ADD_FAILURE() << "tick " << t << " was planned quiet";
                    return run;
                }
                if (requested && !midi && !otherWork) run.requestOnlyTicks.push_back(t);
                // (A plan that reached its limit wakes the clock with nothing to do.)
                if (i == quiet && quiet < kReach && !midi && !requested && !otherWork)
                    run.idleWorkTicks.push_back(t);
            }
        }
        run.midi = sink.sent;
        vmpuRequestAtWorkTicks(false);
        return run;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Run oneTickAhead = play(c, false);
        const Run atWork = play(c, true);
        // The baseline must show request-only ticks, otherwise finding none in the other mode
        // would prove nothing.
        ASSERT_FALSE(oneTickAhead.requestOnlyTicks.empty()) << "the case shows the difference";
        EXPECT_EQ(atWork.requestOnlyTicks, std::vector<int>{});
        EXPECT_EQ(atWork.idleWorkTicks, std::vector<int>{});
        // Compares bytes, ticks and order, so even two notes swapped within one tick count as a
        // difference.
        EXPECT_EQ(atWork.midi, oneTickAhead.midi);
        for (int track = 0; track < 2; ++track) {
            EXPECT_EQ(oneTickAhead.answered[track], script[track].size());
            EXPECT_EQ(atWork.answered[track], script[track].size());
        }
    }
}

// The hook is given as a lambda without captures, which can reach a variable of static storage but
// not a local one. The test sets it to zero before use.
int hookCalls = 0;

// An answer that brings work nearer than the plan wakes the clock, as does a new tempo; a
// write that changes neither does not.
TEST_F(VirtualMpu, AnAnswerBeforeThePlannedWorkCallsThePlanHook) {
    hookCalls = 0;
    setVmpuPlanHook([] { ++hookCalls; });
    command(0x32);  // no MIDI clock out: nothing else to do
    startTrackZero();
    // The request has been read but not answered, so no work is known and the plan returns its
    // limit.
    EXPECT_EQ(vmpuPlanQuietTicks(1000), 1000u) << "nothing to do until the answer comes";
    write({0x64, 0x90, 0x3C, 0x64});  // due at 100
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(readAll(), Bytes{});
    // With the note due at 100 and its follow-up asked for a tick earlier, ticks 1 to 98 are
    // quiet.
    EXPECT_EQ(vmpuPlanQuietTicks(1000), 98u) << "its request goes out at tick 99";
    command(0xE0, {0x78});  // a new tempo: the sleep was reckoned at the old one
    EXPECT_EQ(hookCalls, 2);
    // The plan counts ticks, not time, so it stays at 98 under the new tempo; what changes is how
    // long those ticks last.
    EXPECT_EQ(vmpuPlanQuietTicks(1000), 98u);
    write({0x05});  // nothing: no request is waiting for an answer
    EXPECT_EQ(hookCalls, 2);
    // The hook belongs to the shared interface and would otherwise stay in place for later tests.
    setVmpuPlanHook(nullptr);
}

// In UART mode the version request is ignored without even an acknowledge. FF ends the mode
// silently, so a host can't tell from the missing FE that it worked; the version reply afterwards
// shows that commands are accepted again.
TEST_F(VirtualMpu, UartModeAndItsOnlyCommand) {
    command(0x3F);
    vmpuWriteCommand(0xAC);
    EXPECT_EQ(readAll(), Bytes{});
    vmpuWriteCommand(0xFF);
    EXPECT_EQ(readAll(), Bytes{}) << "leaves UART mode without an acknowledge";
    EXPECT_EQ(command(0xAC), (Bytes{0xFE, 0x15}));
}

}  // namespace
}  // namespace tram::platform
