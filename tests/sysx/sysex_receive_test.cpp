// Receiving a dump through the driver into a bank: complete, cut short, overflowing, too
// long for the interface, the time-code messages the driver keeps to itself, and the
// memory a receive needs.
#include "sysx/sysex_receive.h"

#include <gtest/gtest.h>

#include <vector>

#include "midi/play_fixture.h"
#include "store/heapmem.h"
#include "sysx/sysx_banks.h"

namespace tram::sysx {
namespace {

using midi::test::Bytes;

Bytes bankBytes(int bank) {
    auto data = bankData(bank);
    return Bytes(data.begin(), data.end());
}

// A dump of `length` bytes: F0, data bytes counting up, F7.
Bytes dump(std::size_t length) {
    Bytes b(length);
    for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(i & 0x7F);
    b.front() = 0xF0;
    b.back() = 0xF7;
    return b;
}

// Bytes as the interface hands exclusive data to the host: 0xFF, then the message.
void fromInterface(const Bytes& message) {
    mpu::mpuInputByte(0xFF);
    for (std::uint8_t b : message) mpu::mpuInputByte(b);
}

class SysexReceive : public midi::test::PlayTest {
  protected:
    void TearDown() override {
        resetSysexReceive();
        PlayTest::TearDown();
    }
    // MIDI In of the virtual interface, with exclusive data going to the host.
    void midiIn(const Bytes& bytes) {
        ASSERT_TRUE(mpu::mpuExclusiveToHost(true));
        platform::manualMidiIn(bytes);
    }
};

TEST_F(SysexReceive, ACompleteDumpFromMidiInIsKept) {
    ASSERT_TRUE(startSysexReceive());
    const Bytes two{0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0x01, 0xF7};
    midiIn(two);
    EXPECT_EQ(sysexBytesReceived(), two.size());
    EXPECT_EQ(endSysexReceive(3), ReceiveOutcome::Kept);
    EXPECT_EQ(bankBytes(3), two);
    EXPECT_EQ(store::lockCount(sysexBanks.banks[3].data), 0);
    EXPECT_EQ(store::blockBytes(sysexBanks.banks[3].data), 16u);  // shrunk to the bytes
}

TEST_F(SysexReceive, TheBlockStaysLockedWhileTheReceiveIsOpen) {
    ASSERT_TRUE(startSysexReceive());
    EXPECT_EQ(store::lockCount(sysexReceive.block), 1);
    EXPECT_EQ(sysexReceive.capacity, kReceiveCapacityLimit);
    midiIn({0xF0, 0x01, 0xF7});
    store::compactHeap();
    EXPECT_EQ(store::lockCount(sysexReceive.block), 1);
    EXPECT_EQ(endSysexReceive(0), ReceiveOutcome::Kept);
}

struct OutcomeCase {
    const char* label;
    std::vector<Bytes> units;  // as the interface hands them over
    ReceiveOutcome outcome;
};
const OutcomeCase kOutcomes[] = {
    {"nothing came", {}, ReceiveOutcome::Nothing},
    {"the dump stops in the middle", {{0xF0, 0x41, 0x10, 0x42}}, ReceiveOutcome::Incomplete},
    {"a message cut short, then a whole one",
     {{0xF0, 0x41, 0x10}, {0xF0, 0x43, 0xF7}},
     ReceiveOutcome::Incomplete},
    {"a time-code message never reaches the buffer",
     {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7}},
     ReceiveOutcome::Nothing},
    {"F0 F7 alone is a message", {{0xF0, 0xF7}}, ReceiveOutcome::Kept},
};

TEST_F(SysexReceive, WhatArrivedDecidesTheOutcome) {
    for (const OutcomeCase& c : kOutcomes) {
        clearBank(0);
        ASSERT_TRUE(startSysexReceive()) << c.label;
        for (const Bytes& unit : c.units) fromInterface(unit);
        EXPECT_EQ(endSysexReceive(0), c.outcome) << c.label;
        if (c.outcome != ReceiveOutcome::Kept) {
            EXPECT_TRUE(bankBytes(0).empty()) << c.label;
        }
    }
}

TEST_F(SysexReceive, TimeCodeIsSkippedAndTheDumpAfterItKept) {
    ASSERT_TRUE(startSysexReceive());
    fromInterface({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7});
    fromInterface({0xF0, 0x43, 0x00, 0xF7});
    EXPECT_EQ(endSysexReceive(1), ReceiveOutcome::Kept);
    EXPECT_EQ(bankBytes(1), (Bytes{0xF0, 0x43, 0x00, 0xF7}));
}

// Exactly the capacity, ending on F7, and then more: the last byte is F7, but what came
// after was dropped.
TEST_F(SysexReceive, BytesBeyondTheCapacityOverflowEvenAfterAnF7) {
    ASSERT_TRUE(startSysexReceive());
    ASSERT_EQ(sysexReceive.capacity, 61440u);
    fromInterface(dump(61440));
    EXPECT_EQ(sysexBytesReceived(), 61440u);
    fromInterface({0xF0, 0x01, 0xF7});
    EXPECT_EQ(endSysexReceive(0), ReceiveOutcome::Overflowed);
    EXPECT_TRUE(bankBytes(0).empty());
    EXPECT_EQ(store::handlesInUse(), 0);
}

TEST_F(SysexReceive, ExactlyTheCapacityIsKept) {
    ASSERT_TRUE(startSysexReceive());
    fromInterface(dump(61440));
    EXPECT_EQ(endSysexReceive(0), ReceiveOutcome::Kept);
    EXPECT_EQ(bankBytes(0), dump(61440));
}

// The interface hands over no message longer than 65,536 bytes; the host still learns that
// one was lost, so the complete dump before it is not taken for the whole.
TEST_F(SysexReceive, AMessageTheInterfaceDroppedForItsLengthOverflows) {
    ASSERT_TRUE(startSysexReceive());
    midiIn(dump(200));
    midiIn(dump(70000));
    EXPECT_EQ(sysexBytesReceived(), 200u);
    EXPECT_EQ(endSysexReceive(0), ReceiveOutcome::Overflowed);
    EXPECT_TRUE(bankBytes(0).empty());
}

// Takes blocks until the largest free one is `left` bytes or a little less.
void fillHeapLeaving(std::uint32_t left) {
    while (store::largestFree(true) > left + 64) {
        const std::uint32_t take = std::min<std::uint32_t>(store::largestFree(true) - left,
                                                           store::kMaxBlockParagraphs * 8);
        ASSERT_NE(store::allocateBlock(take), store::kNoHandle);
    }
}

TEST_F(SysexReceive, CapacityLeavesTheReserveFree) {
    fillHeapLeaving(4096 + 1000);
    const std::uint32_t largest = store::largestFree(true);
    EXPECT_EQ(receiveCapacity(), largest - 4096);
    ASSERT_TRUE(startSysexReceive());
    EXPECT_EQ(sysexReceive.capacity, largest - 4096);
    EXPECT_GE(store::largestFree(true), 4096u - 64);
}

TEST_F(SysexReceive, TooLittleMemoryIsRefusedAndTakesNothing) {
    fillHeapLeaving(4096 + 90);
    ASSERT_LT(receiveCapacity(), kSmallestReceive);
    const int handles = store::handlesInUse();
    EXPECT_FALSE(startSysexReceive());
    EXPECT_EQ(store::handlesInUse(), handles);
    fromInterface({0xF0, 0x01, 0xF7});  // no receive open: dropped by the driver
    EXPECT_EQ(sysexBytesReceived(), 0u);
}

}  // namespace
}  // namespace tram::sysx
