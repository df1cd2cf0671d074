// The two ports and the interrupt line of an MPU-401, as the driver sees them. The
// virtual interface stands behind it today; a real card could be put behind it later.
// Status bits: 0x40 (DRR) set = cannot take a byte, 0x80 (DSR) set = nothing to read.
#pragma once
#include <cstdint>

namespace tram::mpu {

inline constexpr std::uint8_t kStatusDrr = 0x40;
inline constexpr std::uint8_t kStatusDsr = 0x80;

class MpuPort {
  public:
    virtual ~MpuPort() = default;
    virtual std::uint8_t readData() = 0;
    virtual void writeData(std::uint8_t byte) = 0;
    virtual std::uint8_t readStatus() = 0;
    virtual void writeCommand(std::uint8_t command) = 0;
    // The routine run while the interface has bytes and the line is not masked; null detaches.
    virtual void setInterruptService(void (*service)()) = 0;
    // Nested: only the outermost unmask lets a held-off interrupt through.
    virtual void maskLine() = 0;
    virtual void unmaskLine() = 0;
};

// The virtual interface of the platform layer.
MpuPort& virtualMpuPort();
// No interface: both status bits always set, reads give 0xFF, writes vanish.
MpuPort& absentMpuPort();
// What start-up chose (TRAM_MPU=none gives the absent port).
MpuPort& systemMpuPort();

}  // namespace tram::mpu
