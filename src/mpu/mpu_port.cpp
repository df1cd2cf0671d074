#include "mpu/mpu_port.h"

#include "platform/interrupt_line.h"
#include "platform/midi_system.h"
#include "platform/mpu_clock.h"
#include "platform/virtual_mpu.h"

namespace tram::mpu {

namespace {
class AbsentPort final : public MpuPort {
  public:
    std::uint8_t readData() override { return 0xFF; }
    void writeData(std::uint8_t) override {}
    std::uint8_t readStatus() override { return 0xFF; }
    void writeCommand(std::uint8_t) override {}
    void setInterruptService(void (*)()) override {}
    void maskLine() override {}
    void unmaskLine() override {}
};

// Every write may leave bytes for the host (an acknowledge, a request), and a command may let
// the interface's clock run, so both are told after each write. A host writes a whole
// exclusive message under the mask, and it leaves whole at its F7; one that writes exclusive
// bytes with the line unmasked is pacing them for a slow receiver, and each leaves as written.
class VirtualPort final : public MpuPort {
  public:
    std::uint8_t readData() override { return platform::vmpuReadData(); }
    void writeData(std::uint8_t byte) override {
        platform::vmpuWriteData(byte);
        if (platform::interruptMaskDepth() == 0) platform::vmpuHandOverExclusive();
        platform::signalInterrupt();
    }
    std::uint8_t readStatus() override { return platform::vmpuReadStatus(); }
    void writeCommand(std::uint8_t command) override {
        platform::vmpuWriteCommand(command);
        platform::nudgeRealtimeClock();
        platform::signalInterrupt();
    }
    void setInterruptService(void (*service)()) override {
        platform::setInterruptSource(platform::vmpuHasOutput);
        platform::setInterruptService(service);
    }
    void maskLine() override { platform::maskInterruptLine(); }
    void unmaskLine() override { platform::unmaskInterruptLine(); }
};
}  // namespace

MpuPort& absentMpuPort() {
    static AbsentPort port;
    return port;
}

MpuPort& virtualMpuPort() {
    static VirtualPort port;
    return port;
}

MpuPort& systemMpuPort() {
    return platform::virtualInterfaceWanted() ? virtualMpuPort() : absentMpuPort();
}

}  // namespace tram::mpu
