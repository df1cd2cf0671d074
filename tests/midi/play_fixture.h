// Playback tests' fixture: the real driver on the virtual interface, manual clock and
// synchronous delivery; MIDI Out captured with ticks; every data byte the host writes noted;
// songs built track by track from hand-written events.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "midi/play_state.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/mpu_clock.h"
#include "platform/virtual_mpu.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "support/capture_sink.h"
#include "support/test_state.h"

namespace tram::midi::test {

using tram::test::Bytes;
using tram::test::CaptureSink;
using tram::test::Sent;

// The virtual port, with every data byte the driver writes noted.
class DataLogPort final : public mpu::MpuPort {
  public:
    std::uint8_t readData() override { return mpu::virtualMpuPort().readData(); }
    void writeData(std::uint8_t b) override {
        data.push_back(b);
        mpu::virtualMpuPort().writeData(b);
    }
    std::uint8_t readStatus() override { return mpu::virtualMpuPort().readStatus(); }
    void writeCommand(std::uint8_t c) override {
        commands.push_back(c);
        mpu::virtualMpuPort().writeCommand(c);
    }
    void setInterruptService(void (*s)()) override { mpu::virtualMpuPort().setInterruptService(s); }
    void maskLine() override { mpu::virtualMpuPort().maskLine(); }
    void unmaskLine() override { mpu::virtualMpuPort().unmaskLine(); }
    Bytes data;
    Bytes commands;
};

struct Ev {
    store::Tick time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint16_t duration = 0;
};

inline void setTrack(int track, std::initializer_list<Ev> events, std::uint8_t flags = 0) {
    store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
    store::Event* e = store::allocateEventList(t.events, static_cast<std::uint32_t>(events.size()));
    ASSERT_NE(e, nullptr);
    for (const Ev& ev : events) {
        e->time = ev.time;
        e->status = ev.status;
        e->data1 = ev.data1;
        e->data2 = ev.data2;
        e->duration = ev.duration;
        ++e;
    }
    t.flags = flags;
    store::computeSongEnd();
}

class PlayTest : public tram::test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        mpu::clearMpuHandlers();
        platform::VirtualMpuOptions options;
        options.out = &sink;
        options.sendsMidiClock = false;
        platform::configureVirtualMpu(options);
        platform::resetVirtualMpu();
        mpu::useMpuPort(port);
        ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
        ASSERT_TRUE(mpu::mpuInit());
        ASSERT_TRUE(mpu::mpuSetClockToHostInterval(1));
        ASSERT_TRUE(mpu::mpuSetRelativeTempo(0x40));
        resetPlayback();
        sink.sent.clear();
        port.data.clear();
    }
    void TearDown() override {
        if (isPlaying()) stopPlayback(false);
        mpu::clearMpuHandlers();
        mpu::resetMpuDriver();
        mpu::useMpuPort(mpu::virtualMpuPort());
        platform::configureVirtualMpu({});
        StateTest::TearDown();
    }
    // Notes and other channel messages only, in the order they went out.
    std::vector<Sent> channelMessages() const {
        std::vector<Sent> out;
        for (const Sent& s : sink.sent)
            if (!s.bytes.empty() && s.bytes[0] >= 0x80 && s.bytes[0] < 0xF0) out.push_back(s);
        return out;
    }
    // Plays until the interface reports All End (or the tick budget runs out).
    void playToEnd(std::uint32_t budget = 20000) {
        for (std::uint32_t i = 0; i < budget && !mpu::allEnded(); i += 10)
            platform::manualAdvanceTicks(10);
    }

    CaptureSink sink{tram::test::MidiClocks::Dropped};
    DataLogPort port;
};

// Answers of one interface track for a state made current without the interface playing:
// each request's bytes, until the track's data end.
inline std::vector<Bytes> answersOf(DataLogPort& port, int mpuTrack, int limit = 50) {
    std::vector<Bytes> answers;
    for (int i = 0; i < limit; ++i) {
        port.data.clear();
        if (mpuTrack < 0)
            answerConductorRequest();
        else
            answerTrackRequest(mpuTrack);
        answers.push_back(port.data);
        if (port.data.size() == 2 && port.data[1] == 0xFC) break;
    }
    return answers;
}

}  // namespace tram::midi::test
