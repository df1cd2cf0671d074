// View tests with an interface: the views' fixture plus the real driver on the
// virtual MPU-401 (manual clock, synchronous delivery), its MIDI Out captured.
#pragma once
#include "midi/key_capture.h"
#include "midi/play_fixture.h"
#include "views/views_fixture.h"

namespace tram::test {

class MpuViewTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        mpu::clearMpuHandlers();
        platform::VirtualMpuOptions options;
        options.out = &sink;
        options.sendsMidiClock = false;
        platform::configureVirtualMpu(options);
        platform::resetVirtualMpu();
        mpu::useMpuPort(port);
        ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
        ASSERT_TRUE(mpu::mpuInit());
        sink.sent.clear();
    }
    void TearDown() override {
        midi::stopKeyCapture();
        mpu::clearMpuHandlers();
        mpu::resetMpuDriver();
        mpu::useMpuPort(mpu::virtualMpuPort());
        platform::configureVirtualMpu({});
        ViewTest::TearDown();
    }
    // The channel messages that went out, as bytes.
    std::vector<std::vector<std::uint8_t>> sentMessages() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& s : sink.sent) out.push_back(s.bytes);
        return out;
    }
    midi::test::CaptureSink sink;
    midi::test::DataLogPort port;
};

}  // namespace tram::test
