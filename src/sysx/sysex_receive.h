// Receiving a dump into a bank: one heap block, locked while the receive is open, that the
// interrupt service fills with every exclusive byte the driver hands over. The foreground
// starts it, watches the count and ends it; ending checks what came and gives the bytes to
// the bank or throws them away. Any byte that did not fit, or an exclusive unit the
// interface itself dropped for its length, marks the receive as overflowed.
#pragma once
#include <atomic>
#include <cstdint>

#include "store/heapmem.h"

namespace tram::sysx {

inline constexpr std::uint32_t kReceiveCapacityLimit = 61440;
inline constexpr std::uint32_t kReceiveHeapReserve = 4096;  // left free for everything else
inline constexpr std::uint32_t kSmallestReceive = 100;

// What the interrupt service writes is atomic; the rest belongs to the foreground.
struct SysexReceiveState {
    store::Handle block = store::kNoHandle;
    std::uint8_t* buffer = nullptr;  // the locked block while a receive is open
    std::uint32_t capacity = 0;
    std::atomic<std::uint32_t> count{0};
    std::atomic<bool> isOverflowed{false};
    std::uint32_t droppedUnitsAtStart = 0;  // the interface's count of dropped exclusive units
};
extern SysexReceiveState sysexReceive;
// Closes an open receive and gives its block back.
void resetSysexReceive();

// The capacity a receive would get now: the largest free block less the reserve, at most
// the limit (0 when there is less than the reserve).
std::uint32_t receiveCapacity();

// Takes the block and opens the driver's exclusive receive. False (nothing taken) when the
// capacity is below kSmallestReceive.
bool startSysexReceive();
// The interrupt service's receiver: appends the byte, or marks the overflow.
void receiveSysexByte(std::uint8_t byte);
std::uint32_t sysexBytesReceived();

enum class ReceiveOutcome {
    Nothing,     // no byte came; the bank stays empty
    Kept,        // complete messages; the bank holds them
    Overflowed,  // thrown away: "Buffer overflowed"
    Incomplete,  // thrown away: "A complete SYSX message was not received"
};
// Closes the driver's receive (no byte arrives after it) and settles the result into `bank`.
ReceiveOutcome endSysexReceive(int bank);

}  // namespace tram::sysx
