/*
 * Supplies a port with no hardware behind it: reads give 0xFF, and writes and interrupt calls do
 * nothing. systemMpuPort hands out the same single object, created on first use.
 */
#include "midi/mpu_port.h"

namespace tram::midi {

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
}  // namespace

MpuPort& absentMpuPort() {
    static AbsentPort port;
    return port;
}

MpuPort& systemMpuPort() {
    return absentMpuPort();
}

}  // namespace tram::midi
