/*
 * Turns the byte stream from the interface into handler calls and foreground flags.
 * mpuInterruptService drains the port and gives each byte to mpuInputByte, which picks a handler
 * function by mpuDriver.inputState; that function may record the byte, set a flag, call an
 * installed handler and choose the next state. The foreground polls the flags through the small
 * accessors and changes handlers or the record filter under the mask. mpuInstall has to attach the
 * service before bytes flow, and mpuRemove silences the interface before detaching it.
 */
#include "mpu/mpu_service.h"

#include <array>
#include <atomic>

#include "mpu/mpu_driver.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_port.h"
#include "platform/error_report.h"
#include "platform/exit_handlers.h"
#include "platform/foreground_wake.h"
#include "platform/state_reset.h"

namespace tram::mpu {

namespace {
constexpr std::string_view kModule = "mpu";

// Leaves present, isPlaying and isRecording alone, so mpuInstall does not disturb them;
// resetMpuDriver clears those three itself.
void clearServiceFlags() {
    mpuFlags.heldNotes = 0;
    mpuFlags.songPosition = 0;
    mpuFlags.songPositionReceived = false;
    mpuFlags.realtimeReceived = 0;
    mpuFlags.allEnded = false;
}

void recordByte(std::uint8_t byte) {
    if (mpuHandlers.recordByte) mpuHandlers.recordByte(byte);
}

void toIdle() {
    mpuDriver.inputState = MpuInputState::Idle;
}

// Data bytes of a channel message by status high nibble 8-E.
int dataCount(std::uint8_t status) {
    // The mask joins the 0xC0 and 0xD0 kinds, which carry one data byte: 0xD3 & 0xE0 is 0xC0 and
    // gives 1, while 0xE3 & 0xE0 is 0xE0 and gives 2.
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

void countHeldNote(std::uint8_t status, std::uint8_t velocity) {
    int kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90) return;
    int held = mpuFlags.heldNotes;
    // A note-on with velocity 0 counts as a release. A release with nothing held gives -1, which
    // is stored as 0, and a 256th held note stays at 255 instead of wrapping to 0.
    held += (kind == 0x90 && velocity > 0) ? 1 : -1;
    mpuFlags.heldNotes = static_cast<std::uint8_t>(held < 0 ? 0 : held > 255 ? 255 : held);
    // Step recording advances once the last key is up.
    if (held <= 0) platform::wakeForeground();
}

// ---- Input states: one handler per state, indexed by MpuInputState -----------------------

void idleByte(std::uint8_t b);

void afterTimingByte(std::uint8_t b);

// Needs bytesLeft to be at least 1 on entry, which afterTimingByte sees to; at 0 the unsigned
// count would wrap. The last byte of a note message is its velocity, which is why only that one
// goes to countHeldNote.
void messageDataByte(std::uint8_t b) {
    --mpuDriver.bytesLeft;
    bool last = mpuDriver.bytesLeft == 0;
    if (!mpuDriver.filtered) recordByte(b);
    if (!last) return;
    // Held notes count what was played, whether or not the filter keeps it.
    countHeldNote(mpuDriver.messageStatus, b);
    // idleByte has already recorded the timing byte, so a dropped message leaves 0xF8 in its place
    // to complete the unit.
    if (mpuDriver.filtered) recordByte(0xF8);
    toIdle();
}

void afterTimingByte(std::uint8_t b) {
    // After a timing byte these are marks that complete the recorded unit. In Idle, 0xF9 and 0xFC
    // mean something else and go to the conductor and all-end handlers.
    if (b == 0xF8 || b == 0xF9 || b == 0xFC) {
        recordByte(b);
        return toIdle();
    }
    if (b < 0x80) {
        if (mpuDriver.runningStatus < 0x80) {
            // Data with no status ever seen: close the timing unit as a no-op.
            recordByte(0xF8);
            return toIdle();
        }
        // Running status: b is already the first data byte, so it is passed on at once and no
        // status byte is recorded. With 0x90 in force, 0x3C sets bytesLeft to 2 and leaves 1 after
        // the call. The filter decision made at the last status byte still holds.
        mpuDriver.messageStatus = mpuDriver.runningStatus;
        mpuDriver.bytesLeft = static_cast<std::uint16_t>(dataCount(mpuDriver.runningStatus));
        mpuDriver.inputState = MpuInputState::MessageData;
        return messageDataByte(b);
    }
    // Only 0x80-0xEF gets here, so the filter bit below is 0 to 6. With the default filter 0xDB,
    // 0xA5 selects bit 2, which is clear, and the message is dropped; 0x90 selects bit 1, which is
    // set, and it is recorded.
    if (b < 0xF0) {
        mpuDriver.runningStatus = b;
        mpuDriver.messageStatus = b;
        mpuDriver.bytesLeft = static_cast<std::uint16_t>(dataCount(b));
        // Decided afresh for every status byte, so one dropped kind never taints the next.
        mpuDriver.filtered = (mpuDriver.recordFilter & (1u << ((b >> 4) - 8))) == 0;
        if (!mpuDriver.filtered) recordByte(b);
        mpuDriver.inputState = MpuInputState::MessageData;
        return;
    }
    // Any other byte cannot follow a timing byte: end the unit as a no-op and take the byte anew.
    recordByte(0xF8);
    toIdle();
    idleByte(b);
}

void setRealtime(std::uint8_t bit) {
    // Bits add up until clearRealtimeReceived, so a start followed by a stop leaves both set for
    // the foreground.
    mpuFlags.realtimeReceived.fetch_or(bit);
    if (mpuHandlers.realtime) mpuHandlers.realtime(bit);
    platform::wakeForeground();
}

// Takes the byte after an 0xFF seen in Idle. The real-time cases return to Idle before calling
// out, because a handler that sends a command can feed further bytes into this state machine.
void systemMessageByte(std::uint8_t b) {
    switch (b) {
        case 0xF0:
            mpuDriver.inputState = MpuInputState::Exclusive;
            return;
        case 0xF2:
            mpuDriver.inputState = MpuInputState::SongPositionLow;
            return;
        case 0xF3:
            mpuDriver.inputState = MpuInputState::SongSelect;
            return;
        case 0xFA:
            toIdle();
            return setRealtime(kRealtimeStart);
        case 0xFB:
            toIdle();
            return setRealtime(kRealtimeContinue);
        case 0xFC:
            toIdle();
            return setRealtime(kRealtimeStop);
        case 0xFF:
            mpuDriver.inputState = MpuInputState::WaitZeroOne;
            return;
        default:
            toIdle();
            return;
    }
}

// A status byte other than F7 inside an exclusive unit means the unit was cut: the byte
// belongs to what follows.
bool endsExclusiveUnit(std::uint8_t b) {
    if (b < 0x80 || b == 0xF7) return false;
    // Idle has to come first, since idleByte may choose another state: a cutting 0xFF must leave
    // SystemMessage in force.
    toIdle();
    idleByte(b);
    return true;
}

void exclusiveByte(std::uint8_t b) {
    if (endsExclusiveUnit(b)) return;
    // A unit starting F0 7F goes to the time-code state and never reaches the exclusive receiver.
    if (b == 0x7F) {
        mpuDriver.exclusiveCountdown = 7;
        mpuDriver.timeCodeValid = true;
        mpuDriver.inputState = MpuInputState::TimeCode;
        return;
    }
    // The leading 0xF0 was held back until this byte ruled out 0x7F, so both are delivered
    // together here.
    if (mpuHandlers.exclusiveReceiver) {
        mpuHandlers.exclusiveReceiver(0xF0);
        mpuHandlers.exclusiveReceiver(b);
    }
    mpuDriver.inputState = b == 0xF7 ? MpuInputState::Idle : MpuInputState::ExclusiveData;
}

// A unit cut by another status byte ends without an 0xF7 being passed on, so a receiver cannot
// count on seeing one.
void exclusiveDataByte(std::uint8_t b) {
    if (endsExclusiveUnit(b)) return;
    if (mpuHandlers.exclusiveReceiver) mpuHandlers.exclusiveReceiver(b);
    if (b == 0xF7) toIdle();
}

// F0 7F 7F 01 01 hh mm ss ff F7: a full time-code message, consumed here.
void timeCodeByte(std::uint8_t b) {
    if (endsExclusiveUnit(b)) return;
    if (b == 0xF7) return toIdle();
    // Once a fixed byte has failed to match or all seven have been counted, the rest is swallowed
    // until 0xF7 or a cutting status byte.
    if (mpuDriver.exclusiveCountdown == 0 || !mpuDriver.timeCodeValid) return;
    constexpr std::array<std::uint8_t, 3> kFixed{0x7F, 0x01, 0x01};
    // The countdown starts at 7, so indexes 0 to 2 fall on the fixed bytes 7F 01 01 and 3 to 6 on
    // hh mm ss ff, which are counted but not stored.
    std::size_t index = static_cast<std::size_t>(7 - mpuDriver.exclusiveCountdown);
    if (index < kFixed.size() && b != kFixed[index]) mpuDriver.timeCodeValid = false;
    --mpuDriver.exclusiveCountdown;
}

void songPositionLowByte(std::uint8_t b) {
    mpuDriver.songPositionLow = b;
    mpuDriver.inputState = MpuInputState::SongPositionHigh;
}

void songPositionHighByte(std::uint8_t b) {
    // Each byte carries seven bits, low part first: 0x10 then 0x02 gives 16 + 128 * 2 = 272, and
    // the largest result is 16383.
    auto position =
        static_cast<std::uint16_t>((mpuDriver.songPositionLow & 0x7F) + 128 * (b & 0x7F));
    // Stored before the received flag is raised, so a foreground that sees the flag reads this
    // position or a later one.
    mpuFlags.songPosition = position;
    mpuFlags.songPositionReceived = true;
    toIdle();
    if (mpuHandlers.songPosition) mpuHandlers.songPosition(position);
    platform::wakeForeground();
}

// The song number is not used, but it must be consumed here, or idleByte would take it for a
// timing byte.
void songSelectByte(std::uint8_t) {
    toIdle();
}

// Stays in this state through every other byte, status bytes included, until 0x00 or 0x01 arrives.
void waitZeroOneByte(std::uint8_t b) {
    if (b == 0x00 || b == 0x01) toIdle();
}

void idleByte(std::uint8_t b) {
    // A timing byte is recorded before its event is known, so each way out of AfterTiming has to
    // complete the unit, with 0xF8 if there is nothing to keep.
    if (b <= 0xEF) {
        recordByte(b);
        mpuDriver.inputState = MpuInputState::AfterTiming;
        return;
    }
    switch (b) {
        case kAck:
            return;  // an acknowledge outside a command means nothing
        case 0xFD:
            if (mpuHandlers.clockToHost) mpuHandlers.clockToHost();
            return;
        case 0xF8:
            return recordByte(b);
        case 0xF9:
            if (mpuHandlers.conductorRequest) mpuHandlers.conductorRequest();
            return;
        case 0xFC:
            mpuFlags.allEnded = true;
            if (mpuHandlers.allEnd) mpuHandlers.allEnd();
            platform::wakeForeground();
            return;
        case 0xFF:
            mpuDriver.inputState = MpuInputState::SystemMessage;
            return;
        default:
            // 0xFA and 0xFB also land in this default and are ignored, hence the upper bound; 0xF3
            // asks for track 3.
            if (b <= 0xF7 && mpuHandlers.trackRequest) mpuHandlers.trackRequest(b - 0xF0);
            return;
    }
}

using StateHandler = void (*)(std::uint8_t);
// Legend: one handler per MpuInputState, in the enum's order.
constexpr StateHandler kStateHandlers[] = {
    idleByte,          afterTimingByte, messageDataByte,     systemMessageByte,    exclusiveByte,
    exclusiveDataByte, timeCodeByte,    songPositionLowByte, songPositionHighByte, songSelectByte,
    waitZeroOneByte,
};
// Put a new state before WaitZeroOne so that this count notices a missing handler. The order of
// the table is not checked.
static_assert(std::size(kStateHandlers) ==
              static_cast<std::size_t>(MpuInputState::WaitZeroOne) + 1);

}  // namespace

// ---- Installation ---------------------------------------------------------------------------

void useMpuPort(MpuPort& port) {
    // Only the address is kept, so the port must outlive its use. A driver already installed stays
    // on its old port until the next mpuInstall.
    chosenMpuPort = &port;
}

// Arguments are checked before anything changes, so a refused call leaves an earlier installation
// working. The base stops at 0xFFFE because the status port is one higher and must still fit 16
// bits.
bool mpuInstall(int irq, int basePort) {
    // The line number is used as a shift; nothing outside 0-7 has a meaning.
    if (irq < 0 || irq > 7 || basePort < 0 || basePort > 0xFFFE) return false;
    // On a second install the old port is detached while its pointer is still known; otherwise it
    // would go on calling a service that reads the new port.
    if (mpuDriver.port) mpuDriver.port->setInterruptService(nullptr);
    mpuDriver.port = chosenMpuPort ? chosenMpuPort : &systemMpuPort();
    mpuDriver.irq = static_cast<std::uint8_t>(irq);
    mpuDriver.dataPort = static_cast<std::uint16_t>(basePort);
    mpuDriver.statusPort = static_cast<std::uint16_t>(basePort + 1);
    mpuDriver.inputState = MpuInputState::Idle;
    clearServiceFlags();
    // Attached last, because waiting bytes may arrive at once and need the port, the Idle state
    // and the cleared flags in place.
    mpuDriver.port->setInterruptService(mpuInterruptService);
    if (!mpuDriver.exitHandlerRegistered) {
        mpuDriver.exitHandlerRegistered = true;
        registerExitHandler(mpuRemove);
    }
    return true;
}

void mpuRemove() {
    if (!mpuDriver.port) return;
    if (mpuPresent()) {
        // Nothing may go on sounding: stop, the play map's note-offs, All Notes Off everywhere.
        mpuStopRecord();
        mpuCommand(0xB9);
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            const std::uint8_t allNotesOff[] = {static_cast<std::uint8_t>(0xB0 | channel), 0x7B,
                                                0x00};
            mpuSendChannelMessage(allNotesOff);
        }
    }
    // Detached only after the silencing messages, which still go out through this port.
    mpuDriver.port->setInterruptService(nullptr);
    mpuDriver.port = nullptr;
    mpuFlags.present = false;
}

// ---- Record filter and service flags -------------------------------------------------------

void setRecordFilter(std::uint8_t filter) {
    MpuMaskGuard mask;  // the interrupt service reads it at every recorded status byte
    mpuDriver.recordFilter = filter;
}
std::uint8_t recordFilter() {
    return mpuDriver.recordFilter;
}
std::uint8_t heldNotes() {
    return mpuFlags.heldNotes;
}
std::uint16_t songPosition() {
    return mpuFlags.songPosition;
}
bool takeSongPositionReceived() {
    // Reads and clears in one step, so a position arriving in between is not lost. Take the flag
    // first and read songPosition() afterwards: a newer arrival then raises the flag again.
    return mpuFlags.songPositionReceived.exchange(false);
}
std::uint8_t realtimeReceived() {
    return mpuFlags.realtimeReceived;
}
void clearRealtimeReceived() {
    mpuFlags.realtimeReceived = 0;
}
bool allEnded() {
    return mpuFlags.allEnded;
}
void clearAllEnded() {
    mpuFlags.allEnded = false;
}

// ---- Handlers ------------------------------------------------------------------------------

namespace {
template <typename T>
void installHandler(T& slot, T handler) {
    MpuMaskGuard mask;
    slot = handler;
}
}  // namespace

void setTrackRequestHandler(TrackRequestHandler h) {
    installHandler(mpuHandlers.trackRequest, h);
}
void setConductorRequestHandler(ServiceHandler h) {
    installHandler(mpuHandlers.conductorRequest, h);
}
void setClockToHostHandler(ServiceHandler h) {
    installHandler(mpuHandlers.clockToHost, h);
}
void setAllEndHandler(ServiceHandler h) {
    installHandler(mpuHandlers.allEnd, h);
}
void setRecordByteHandler(ByteHandler h) {
    installHandler(mpuHandlers.recordByte, h);
}
void setRealtimeHandler(RealtimeHandler h) {
    installHandler(mpuHandlers.realtime, h);
}
void setSongPositionHandler(SongPositionHandler h) {
    installHandler(mpuHandlers.songPosition, h);
}
void openExclusiveReceive(ByteHandler receiver) {
    installHandler(mpuHandlers.exclusiveReceiver, receiver);
}
void closeExclusiveReceive() {
    // The null is typed because a bare nullptr would make the template deduce two different types
    // for T.
    installHandler(mpuHandlers.exclusiveReceiver, ByteHandler{});
}

void clearMpuHandlers() {
    // Held over the whole assignment, so the service never meets a half-cleared set. chosenMpuPort
    // lies outside the struct and stays.
    MpuMaskGuard mask;
    mpuHandlers = {};
}

// ---- The interrupt service -----------------------------------------------------------------

void mpuInterruptService() {
    if (!mpuDriver.port) return;
    // The status is read again before each byte, so bytes that arrive while a handler runs are
    // taken in the same call. The absent port's constant 0xFF has this bit set and ends the loop
    // at once.
    while ((mpuDriver.port->readStatus() & kStatusDsr) == 0)
        mpuInputByte(mpuDriver.port->readData());
}

void mpuInputByte(std::uint8_t byte) {
    auto index = static_cast<std::size_t>(mpuDriver.inputState);
    if (!checkInvariant(index < std::size(kStateHandlers), "input state", kModule)) {
        // A state outside the table falls back to Idle, and the byte is then handled as an idle
        // one instead of indexing past the end.
        mpuDriver.inputState = MpuInputState::Idle;
        index = 0;
    }
    kStateHandlers[index](byte);
}

MpuInputState mpuInputState() {
    return mpuDriver.inputState;
}

// Unlike mpuRemove it sends nothing to the interface. The service is detached first because the
// assignment forgets the port. The flags are cleared one by one since a struct of atomics cannot
// be assigned whole.
void resetMpuDriver() {
    if (mpuDriver.port) mpuDriver.port->setInterruptService(nullptr);
    mpuDriver = {};
    mpuFlags.present = false;
    mpuFlags.isPlaying = false;
    mpuFlags.isRecording = false;
    clearServiceFlags();
}

TRAM_REGISTER_RESET(200, resetMpuDriver);

}  // namespace tram::mpu
