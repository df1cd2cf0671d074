/*
 * Collects incoming exclusive bytes in a locked heap block and, at the end, hands the block itself
 * to a bank or throws it away. The foreground opens the receive, the driver then calls
 * receiveSysexByte for the bytes, and endSysexReceive closes the driver before it judges them. The
 * two sides share the atomic count and overflow flag; buffer and capacity are set before the
 * driver opens and change after it closes. A non-null buffer marks an open receive with a locked
 * block.
 */
#include "sysx/sysex_receive.h"

#include <algorithm>
#include <span>

#include "mpu/mpu_service.h"
#include "platform/state_reset.h"
#include "platform/virtual_mpu.h"
#include "sysx/sysx_banks.h"

namespace tram::sysx {

SysexReceiveState sysexReceive;

namespace {

constexpr std::uint8_t kExclusive = 0xF0;
constexpr std::uint8_t kEndOfExclusive = 0xF7;

// Back to no receive; the driver's receive must already be closed.
void releaseReceiveBlock() {
    SysexReceiveState& r = sysexReceive;
    if (r.block != store::kNoHandle) {
        if (r.buffer != nullptr) store::unlockBlock(r.block);
        store::releaseBlock(r.block);
    }
    r.block = store::kNoHandle;
    r.buffer = nullptr;
    r.capacity = 0;
    r.count.store(0);
    r.isOverflowed.store(false);
    r.droppedUnitsAtStart = 0;
}

// Every message whole: F0, data bytes, F7, back to back. A message cut short shows as a
// status byte inside it.
bool holdsWholeMessages(std::span<const std::uint8_t> bytes) {
    // An empty span passes, so the caller tests for no bytes first. F0 41 F0 fails at the second
    // F0, and F0 41 fails because the message is still open at the end.
    bool inMessage = false;
    for (std::uint8_t b : bytes) {
        if (!inMessage) {
            if (b != kExclusive) return false;
            inMessage = true;
        } else if (b == kEndOfExclusive) {
            inMessage = false;
        } else if (b >= 0x80) {
            return false;
        }
    }
    return !inMessage;
}

}  // namespace

void resetSysexReceive() {
    // The driver must close first, because its receiver writes through the buffer that is about to
    // go.
    if (sysexReceive.buffer != nullptr) mpu::closeExclusiveReceive();
    releaseReceiveBlock();
}
TRAM_REGISTER_RESET(290, resetSysexReceive);

std::uint32_t receiveCapacity() {
    const std::uint32_t largest = store::largestFree(true);
    if (largest <= kReceiveHeapReserve) return 0;
    // A largest block of 50000 gives 45904; one of 70000 would give 65904 and is cut to 61440.
    return std::min(largest - kReceiveHeapReserve, kReceiveCapacityLimit);
}

bool startSysexReceive() {
    // An earlier receive gives its block back first, so its room counts in the new capacity.
    resetSysexReceive();
    const std::uint32_t capacity = receiveCapacity();
    if (capacity < kSmallestReceive) return false;
    SysexReceiveState& r = sysexReceive;
    r.block = store::allocateBlock(capacity);
    if (r.block == store::kNoHandle) return false;
    r.buffer = static_cast<std::uint8_t*>(store::lockBlock(r.block));
    r.capacity = capacity;
    // Noted before the driver opens, so a unit dropped from the first moment on shows as a
    // difference at the end.
    r.droppedUnitsAtStart = platform::vmpuCounters().droppedExclusiveUnits;
    mpu::openExclusiveReceive(receiveSysexByte);
    return true;
}

void receiveSysexByte(std::uint8_t byte) {
    SysexReceiveState& r = sysexReceive;
    const std::uint32_t at = r.count.load(std::memory_order_relaxed);
    if (r.buffer == nullptr || at >= r.capacity) {
        r.isOverflowed.store(true);
        return;
    }
    r.buffer[at] = byte;
    // The byte is stored before the count is released, so a reader that sees the new count through
    // an acquiring load also sees the byte.
    r.count.store(at + 1, std::memory_order_release);
}

std::uint32_t sysexBytesReceived() {
    return sysexReceive.count.load(std::memory_order_acquire);
}

ReceiveOutcome endSysexReceive(int bank) {
    SysexReceiveState& r = sysexReceive;
    if (r.buffer == nullptr) return ReceiveOutcome::Nothing;
    mpu::closeExclusiveReceive();
    if (platform::vmpuCounters().droppedExclusiveUnits != r.droppedUnitsAtStart)
        r.isOverflowed.store(true);
    const std::uint32_t count = r.count.load();
    ReceiveOutcome outcome = ReceiveOutcome::Kept;
    // Overflow is tested before the zero count: if the one unit sent was dropped for its length,
    // the outcome is Overflowed, not Nothing.
    if (r.isOverflowed.load())
        outcome = ReceiveOutcome::Overflowed;
    else if (count == 0)
        outcome = ReceiveOutcome::Nothing;
    else if (!holdsWholeMessages({r.buffer, count}))
        outcome = ReceiveOutcome::Incomplete;
    if (outcome != ReceiveOutcome::Kept) {
        releaseReceiveBlock();
        return outcome;
    }
    store::unlockBlock(r.block);
    // Cleared with the unlock, so releaseReceiveBlock does not unlock a second time.
    r.buffer = nullptr;
    store::resizeBlock(r.block, count);  // shrinking keeps the bytes even when it cannot move
    if (!adoptBankBlock(bank, r.block, static_cast<std::uint16_t>(count)))
        store::releaseBlock(r.block);
    // The handle is forgotten before the final clean-up, which would otherwise release a block the
    // bank now owns.
    r.block = store::kNoHandle;
    releaseReceiveBlock();
    return outcome;
}

}  // namespace tram::sysx
