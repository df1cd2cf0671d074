/*
 * Feeds raw MIDI In bytes to the key capture on the virtual interface and checks which note number
 * the next poll hands back. Delivery is synchronous, so a note can be taken straight after its
 * bytes are played in, with no waiting. The commands logged by the fixture's port show the input
 * being switched on and off, and the heap's handle count shows whether the capture's buffer is
 * held.
 */
#include "midi/key_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "midi/play_fixture.h"
#include "store/heapmem.h"

namespace tram::midi::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void playIn(const Bytes& bytes) {
    platform::manualMidiIn(bytes);
}

bool wasCommandSent(const DataLogPort& port, std::uint8_t command) {
    return std::find(port.commands.begin(), port.commands.end(), command) != port.commands.end();
}

class KeyCapture : public PlayTest {
  protected:
    void TearDown() override {
        // Runs before the base teardown resets the driver, and also after tests that stopped the
        // capture themselves or never got it started.
        stopKeyCapture();
        PlayTest::TearDown();
    }
};

TEST_F(KeyCapture, OnlyNotesPlayedWithAVelocityAreTaken) {
    ASSERT_TRUE(startKeyCapture());
    EXPECT_TRUE(wasCommandSent(port, 0x8B));  // data in stop mode on
    EXPECT_FALSE(takeCapturedNote().has_value());
    playIn({0x90, 64, 100});
    EXPECT_EQ(takeCapturedNote(), 64);
    EXPECT_FALSE(takeCapturedNote().has_value());  // taken: the buffer starts empty again
    // Clock, sensing, a controller and a note-off as velocity 0 do not count.
    playIn({0xF8, 0xFE, 0xB0, 1, 64, 0x90, 64, 0});
    EXPECT_FALSE(takeCapturedNote().has_value());
    // Under running status, the last note played wins.
    playIn({0x91, 60, 90, 62, 80, 0x80, 62, 0});
    EXPECT_EQ(takeCapturedNote(), 62);
}

TEST_F(KeyCapture, StoppingSwitchesTheInputOffAndGivesTheBufferBack) {
    const int handles = store::handlesInUse();
    ASSERT_TRUE(startKeyCapture());
    EXPECT_EQ(store::handlesInUse(), handles + 1);
    stopKeyCapture();
    EXPECT_TRUE(wasCommandSent(port, 0x8A));
    EXPECT_EQ(store::handlesInUse(), handles);
    playIn({0x90, 64, 100});
    EXPECT_FALSE(takeCapturedNote().has_value());
}

TEST_F(KeyCapture, WithTheBufferFullTheLastKeyPlayedStillCounts) {
    ASSERT_TRUE(startKeyCapture());
    Bytes many;
    // 100 note-ons of three bytes, keys 0 to 99, so the last key played is 99.
    for (int i = 0; i < 100; ++i) many.insert(many.end(), {0x90, static_cast<std::uint8_t>(i), 1});
    playIn(many);
    EXPECT_EQ(takeCapturedNote(), 99);
    playIn({0x90, 51, 1});
    EXPECT_EQ(takeCapturedNote(), 51);
}

TEST_F(KeyCapture, WithoutMemoryForTheBufferNothingIsSwitchedOn) {
    std::vector<store::Handle> filler;
    // Large blocks first, then 16-byte ones to use up what is left, until even a small request
    // fails.
    for (const std::uint32_t bytes : {4096u, 16u})
        for (store::Handle h; store::isLiveHandle(h = store::allocateBlock(bytes));)
            filler.push_back(h);
    // The fixture's set-up has already sent commands; only those of the failed start may count
    // here.
    port.commands.clear();
    EXPECT_FALSE(startKeyCapture());
    EXPECT_FALSE(wasCommandSent(port, 0x8B));
    for (store::Handle h : filler) store::releaseBlock(h);
}

}  // namespace
}  // namespace tram::midi::test
