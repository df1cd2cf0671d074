// Sending banks through the driver to the virtual interface: messages behind their own
// 0xDF, the bounds of a bank's bytes, no interface, slow sending and its key, and the banks
// playback queues.
#include "sysx/sysex_send.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/song_files.h"
#include "midi/play_fixture.h"
#include "platform/foreground_hooks.h"
#include "support/temp_dir.h"
#include "sysx/sysx_banks.h"
#include "workfile/work_file_writer.h"

namespace tram::sysx {
namespace {

using midi::test::Bytes;

// Sends through the real driver into the recording port and sink of the base fixture. The
// foreground hooks are lambdas without captures, so what they count and the way back to the
// running test are static members.
class SysexSend : public midi::test::PlayTest {
  protected:
    // The static members outlive a single test, so each one is put back to its start value here,
    // before the hooks that use them are installed.
    void SetUp() override {
        PlayTest::SetUp();
        current = this;
        sentAtWaits.clear();
        waits = 0;
        keyAfterWaits = -1;
        beeps = 0;
        platform::ForegroundHooks hooks;
        // No time passes: the hook adds up the ticks asked for and notes how much had already
        // reached the sink. A test can so check both the number of waits and that a byte went out
        // before its wait.
        hooks.waitWholeTimerTicks = [](std::uint32_t n) {
            waits += static_cast<int>(n);
            sentAtWaits.push_back(sentSoFar());
        };
        // Reports a key from the moment the counted ticks reach keyAfterWaits, and again on later
        // calls, as nothing takes it away. The value -1 means that no key is ever pressed.
        hooks.takeKey = [] { return keyAfterWaits >= 0 && waits >= keyAfterWaits ? 'x' : 0; };
        hooks.beep = [] { ++beeps; };
        platform::setForegroundHooks(hooks);
    }
    void TearDown() override {
        // The hooks go first, while the fixture they refer to is still whole.
        platform::setForegroundHooks({});
        current = nullptr;
        PlayTest::TearDown();
    }
    // Everything system-exclusive that reached MIDI Out, joined.
    Bytes exclusiveOut() const {
        // Paced sending delivers a message in pieces, so a piece may begin with F0, with a data
        // byte below 0x80 or with the closing F7. Pieces that begin with other status bytes, such
        // as a note's 0x90, are left out.
        Bytes all;
        for (const auto& s : sink.sent)
            if (!s.bytes.empty() && (s.bytes[0] == 0xF0 || s.bytes[0] < 0x80 || s.bytes[0] == 0xF7))
                all.insert(all.end(), s.bytes.begin(), s.bytes.end());
        return all;
    }
    // Counts over all commands recorded so far, so a test that wants the number for one send
    // clears port.commands first.
    int announcements() const {
        return static_cast<int>(std::count(port.commands.begin(), port.commands.end(), 0xDF));
    }
    static std::size_t sentSoFar() { return current != nullptr ? current->sink.sent.size() : 0; }
    static inline SysexSend* current = nullptr;
    static inline std::vector<std::size_t> sentAtWaits;  // messages out when each wait began
    static inline int waits = 0;
    static inline int keyAfterWaits = -1;
    static inline int beeps = 0;
};

// The last field is the expected number of 0xDF commands, one for each message that is sent.
struct BoundsCase {
    const char* label;
    Bytes bank;
    Bytes sent;
    int messages;
};
// After a stray 00 even the whole message F0 43 F7 behind it stays unsent, because the send does
// not look for the next F0. A bank that yields no message at all still counts as a success.
const BoundsCase kBoundsCases[] = {
    {"two messages",
     {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7},
     {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7},
     2},
    {"a last message without F7 is skipped", {0xF0, 0x41, 0xF7, 0xF0, 0x43}, {0xF0, 0x41, 0xF7}, 1},
    {"a byte that starts no message ends the send",
     {0xF0, 0x41, 0xF7, 0x00, 0xF0, 0x43, 0xF7},
     {0xF0, 0x41, 0xF7},
     1},
    {"nothing without a first F0", {0x41, 0xF7}, {}, 0},
};

TEST_F(SysexSend, MessagesGoBehindTheirOwnAnnouncement) {
    for (const auto& c : kBoundsCases) {
        ASSERT_TRUE(setBankData(5, c.bank)) << c.label;
        sink.sent.clear();
        port.commands.clear();
        EXPECT_TRUE(sendSlot(5)) << c.label;
        EXPECT_EQ(exclusiveOut(), c.sent) << c.label;
        EXPECT_EQ(announcements(), c.messages) << c.label;
    }
}

// An empty bank succeeds without touching the interface. With the absent port mpuInstall still
// succeeds, so the missing interface only shows when a bank with data is sent: false and one beep.
TEST_F(SysexSend, NoInterfaceBeepsAndEmptyBankSendsNothing) {
    port.commands.clear();
    EXPECT_TRUE(sendSlot(9));
    EXPECT_EQ(announcements(), 0);
    mpu::resetMpuDriver();
    mpu::useMpuPort(mpu::absentMpuPort());
    ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
    ASSERT_TRUE(setBankData(1, Bytes{0xF0, 0x01, 0xF7}));
    EXPECT_FALSE(sendSlot(1));
    EXPECT_EQ(beeps, 1);
}

TEST_F(SysexSend, SlowSendingWaitsPerByteAndAKeyEndsIt) {
    setSlowSysexSending(true);
    ASSERT_TRUE(setBankData(2, Bytes{0xF0, 0x41, 0x42, 0xF7}));
    EXPECT_TRUE(sendSlot(2));
    // One tick for each of the four bytes, the closing F7 included.
    EXPECT_EQ(waits, 4);
    EXPECT_EQ(exclusiveOut(), (Bytes{0xF0, 0x41, 0x42, 0xF7}));
    sink.sent.clear();
    // The count stands at 4 from the first send; left there, it would already be past
    // keyAfterWaits and the key would be down before the first byte.
    waits = 0;
    keyAfterWaits = 2;
    EXPECT_FALSE(sendSlot(2));
    // The key shows up after the waits for F0 and 41. 42 is then dropped, but F7 still goes out so
    // that the receiver sees the message end.
    EXPECT_EQ(exclusiveOut(), (Bytes{0xF0, 0x41, 0xF7})) << "closed, not left open";
}

// Paced, the interface hands each byte over as it is written (before the wait that follows
// it), so the waits between them reach the wire; unpaced, the message leaves whole. The
// interface's clock is stopped.
TEST_F(SysexSend, SlowSendingHandsEachByteOverAsItsOwnPiece) {
    const Bytes bank{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
    ASSERT_TRUE(setBankData(6, bank));
    struct Case {
        const char* label;
        bool isSlow;
        std::vector<Bytes> pieces;
    };
    const Case cases[] = {
        {"paced", true, {{0xF0}, {0x41}, {0x10}, {0x42}, {0x12}, {0xF7}}},
        {"unpaced", false, {bank}},
    };
    for (const Case& c : cases) {
        setSlowSysexSending(c.isSlow);
        sink.sent.clear();
        EXPECT_TRUE(sendSlot(6)) << c.label;
        std::vector<Bytes> pieces;
        for (const auto& s : sink.sent) pieces.push_back(s.bytes);
        EXPECT_EQ(pieces, c.pieces) << c.label;
    }
    // All six entries come from the paced case, with one more byte out at each wait. The unpaced
    // case adds none, as it does not wait.
    EXPECT_EQ(sentAtWaits, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SysexSend, SendAllAndAutoSlots) {
    ASSERT_TRUE(setBankData(0, Bytes{0xF0, 0x01, 0xF7}));
    ASSERT_TRUE(setBankData(63, Bytes{0xF0, 0x02, 0xF7}));
    // Only bank 63 is marked, so sendAll sends both banks and sendAutoSlots leaves bank 0 out.
    setAuto(63, true);
    sendAll();
    EXPECT_EQ(exclusiveOut(), (Bytes{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}));
    sink.sent.clear();
    sendAutoSlots();
    EXPECT_EQ(exclusiveOut(), (Bytes{0xF0, 0x02, 0xF7}));
}

TEST_F(SysexSend, LoadingAWorkFileSendsTheAutoBanks) {
    ASSERT_TRUE(setBankData(3, Bytes{0xF0, 0x43, 0x10, 0xF7}));
    setAuto(3, true);
    ASSERT_TRUE(setBankData(4, Bytes{0xF0, 0x41, 0x10, 0xF7}));
    const std::vector<std::uint8_t> bytes = workfile::songBytes();
    // The banks are emptied once the song's bytes are taken, so whatever is sent later must have
    // come from the file. Bank 4 is in the file too but is not marked auto.
    resetSysexBanks();
    tram::test::TempDir dir;
    const std::string path = (dir.path() / "banks.WRK").string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before loadWorkFile opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    sink.sent.clear();
    ASSERT_TRUE(app::loadWorkFile(path));
    EXPECT_EQ(exclusiveOut(), (Bytes{0xF0, 0x43, 0x10, 0xF7}));
}

TEST_F(SysexSend, PlaceholderSendsItsBankWhilePlayingUnpaced) {
    setSlowSysexSending(true);
    ASSERT_TRUE(setBankData(4, Bytes{0xF0, 0x7D, 0x01, 0xF7}));
    // The event at tick 100 names bank 4. Ticks 99 and 100 are tried on either side of it, with
    // playbackIdle called after each advance.
    midi::test::setTrack(0, {{100, 0xF0, 4, 0}, {400, 0x90, 60, 1, 1}});
    ASSERT_TRUE(midi::startPlayback(false));
    platform::manualAdvanceTicks(99);
    midi::playbackIdle();
    EXPECT_TRUE(exclusiveOut().empty());
    platform::manualAdvanceTicks(1);
    midi::playbackIdle();
    EXPECT_EQ(exclusiveOut(), (Bytes{0xF0, 0x7D, 0x01, 0xF7}));
    EXPECT_EQ(waits, 0) << "no pacing while playing";
}

}  // namespace
}  // namespace tram::sysx
