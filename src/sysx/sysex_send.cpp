#include "sysx/sysex_send.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_mask.h"
#include "platform/foreground_hooks.h"
#include "platform/state_reset.h"
#include "store/heapmem.h"
#include "sysx/sysx_banks.h"

namespace tram::sysx {

SysexSendState sysexSend;

namespace {

constexpr std::uint8_t kExclusive = 0xF0;
constexpr std::uint8_t kEndOfExclusive = 0xF7;

bool isPaced() {
    return sysexSend.isSlowSending && !mpu::mpuIsPlaying() && !mpu::mpuIsRecording();
}

// One message, paced or not. Paced bytes are written with the line unmasked, so each leaves
// the interface as it is written, and each waits a whole timer tick from its own write (a wait
// for the count to move on could end at once). False when a key ended a paced send: the
// message is closed with its F7 so the interface is not left inside it.
bool writeMessage(std::span<const std::uint8_t> message, bool paced) {
    for (std::size_t i = 0; i < message.size(); ++i) {
        mpu::mpuWriteData(message[i]);
        if (!paced) continue;
        platform::waitWholeTimerTicks(1);
        if (i + 1 < message.size() && platform::takeKey() != 0) {
            mpu::mpuWriteData(kEndOfExclusive);
            return false;
        }
    }
    return true;
}

// The bytes stay where they are while the message line is drawn and the waits run.
bool sendBytes(std::span<const std::uint8_t> bytes) {
    const bool paced = isPaced();
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == kExclusive) {
        std::size_t end = at + 1;
        while (end < bytes.size() && bytes[end] != kEndOfExclusive) ++end;
        if (end >= bytes.size()) return true;  // a last message without its F7 is not sent
        std::span<const std::uint8_t> message = bytes.subspan(at, end + 1 - at);
        if (paced) {
            if (!mpu::mpuSendSystemMessage()) return false;
            if (!writeMessage(message, true)) return false;
        } else {
            mpu::MpuMaskGuard mask;
            if (!mpu::mpuSendSystemMessage()) return false;
            writeMessage(message, false);
        }
        at = end + 1;
    }
    return true;
}

}  // namespace

void resetSysexSend() {
    sysexSend = {};
}
TRAM_REGISTER_RESET(300, resetSysexSend);

void setSlowSysexSending(bool on) {
    sysexSend.isSlowSending = on;
}

void sendPlaybackBank(int bank) {
    if (bank >= 0 && bank < kBankCount &&
        sysexBanks.banks[static_cast<std::size_t>(bank)].length > 0)
        sendSlot(bank);
}

bool sendSlot(int bank) {
    if (!mpu::mpuPresent()) {
        platform::beep();
        return false;
    }
    if (bank < 0 || bank >= kBankCount) return true;
    const SysexBank& slot = sysexBanks.banks[static_cast<std::size_t>(bank)];
    if (slot.length == 0 || slot.data == store::kNoHandle) return true;
    char text[80];
    std::snprintf(text, sizeof text, "Sending System Exclusive slot %d: %u bytes. . .", bank,
                  static_cast<unsigned>(slot.length));
    platform::showMessage(text);
    bool complete = true;
    {
        store::LockedBlock locked(slot.data);
        const auto* bytes = static_cast<const std::uint8_t*>(locked.address());
        if (bytes != nullptr) complete = sendBytes({bytes, slot.length});
    }
    platform::clearMessage();
    return complete;
}

void sendAll() {
    // Empty banks are passed over before sendSlot, so without an interface there is one beep at
    // most: the first bank with bytes gives false and ends the loop.
    for (int bank = 0; bank < kBankCount; ++bank)
        if (sysexBanks.banks[static_cast<std::size_t>(bank)].length > 0 && !sendSlot(bank)) return;
}

void sendAutoSlots() {
    for (int bank = 0; bank < kBankCount; ++bank)
        if (sysexBanks.banks[static_cast<std::size_t>(bank)].length > 0 && isAuto(bank) &&
            !sendSlot(bank))
            return;
}

}  // namespace tram::sysx
