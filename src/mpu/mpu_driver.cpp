#include "mpu/mpu_driver.h"

#include <array>
#include <atomic>

#include "mpu/mpu_port.h"
#include "platform/error_report.h"
#include "platform/exit_handlers.h"
#include "platform/foreground_wake.h"
#include "platform/state_reset.h"

namespace tram::mpu {

namespace {
constexpr std::string_view kModule = "mpu";

// Poll bounds: a card answers within microseconds, so each bound is a time-out for a card that
// is gone, not a delay anyone waits through.
constexpr int kReadyPolls = 32768;
constexpr int kResetReadyPolls = 5000;
constexpr int kResetAnswerPolls = 10000;
constexpr int kResetStrayLimit = 5;
constexpr int kAckReads = 9;

constexpr std::uint8_t kAck = 0xFE;

struct MpuDriverState {
    MpuPort* port = nullptr;  // the installed interface; null before mpuInstall
    std::uint16_t dataPort = 0x330;
    std::uint16_t statusPort = 0x331;
    std::uint8_t irq = 2;
    bool exitHandlerRegistered = false;

    MpuInputState inputState = MpuInputState::Idle;
    std::uint8_t runningStatus = 0;  // last channel status of recorded data
    std::uint16_t bytesLeft = 0;     // data bytes still expected for the recorded message
    bool filtered = false;           // the current recorded message is dropped
    std::uint8_t messageStatus = 0;  // status of the message being received, for heldNotes
    std::uint8_t songPositionLow = 0;
    int exclusiveCountdown = 0;  // bytes left of a time-code full message
    bool timeCodeValid = true;   // its fixed bytes matched so far

    std::uint8_t recordFilter = kDefaultRecordFilter;
    ClockSource clockSource = ClockSource::Internal;
    std::uint8_t lastTempo = 100;
    // Starts at the tempo offset a new song has (x1.00); start play sends it.
    std::uint8_t lastRelativeTempo = 0x40;
    bool midiThru = true;
    std::uint16_t acceptableChannels = 0xFFFF;
    int clockToHostInterval = 1;  // ticks per clock-to-host message
};

// Written by the interrupt service, polled by the foreground.
struct MpuFlags {
    std::atomic<bool> present{false};
    std::atomic<std::uint8_t> heldNotes{0};
    std::atomic<std::uint16_t> songPosition{0};
    std::atomic<bool> songPositionReceived{false};
    std::atomic<std::uint8_t> realtimeReceived{0};
    std::atomic<bool> allEnded{false};
};

// Links to the modules above; survive resets (they are wiring, not state).
struct MpuHandlers {
    TrackRequestHandler trackRequest = nullptr;
    ServiceHandler conductorRequest = nullptr;
    ServiceHandler clockToHost = nullptr;
    ServiceHandler allEnd = nullptr;
    ByteHandler recordByte = nullptr;
    RealtimeHandler realtime = nullptr;
    SongPositionHandler songPosition = nullptr;
    ByteHandler exclusiveReceiver = nullptr;
    TempoMeterResyncHook tempoMeterResync = nullptr;
};

MpuDriverState driver;
MpuFlags flags;
MpuHandlers handlers;
MpuPort* chosenPort = nullptr;  // useMpuPort; survives resets like the handlers

void clearServiceFlags() {
    flags.heldNotes = 0;
    flags.songPosition = 0;
    flags.songPositionReceived = false;
    flags.realtimeReceived = 0;
    flags.allEnded = false;
}

void recordByte(std::uint8_t byte) {
    if (handlers.recordByte) handlers.recordByte(byte);
}

void toIdle() {
    driver.inputState = MpuInputState::Idle;
}

// Data bytes of a channel message by status high nibble 8-E.
int dataCount(std::uint8_t status) {
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

void countHeldNote(std::uint8_t status, std::uint8_t velocity) {
    int kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90) return;
    int held = flags.heldNotes;
    held += (kind == 0x90 && velocity > 0) ? 1 : -1;
    flags.heldNotes = static_cast<std::uint8_t>(held < 0 ? 0 : held > 255 ? 255 : held);
}

// ---- Input states: one handler per state, indexed by MpuInputState -----------------------

void idleByte(std::uint8_t b);

void afterTimingByte(std::uint8_t b);

void messageDataByte(std::uint8_t b) {
    --driver.bytesLeft;
    bool last = driver.bytesLeft == 0;
    if (!driver.filtered) recordByte(b);
    if (!last) return;
    // Held notes count what was played, whether or not the filter keeps it.
    countHeldNote(driver.messageStatus, b);
    if (driver.filtered) recordByte(0xF8);
    toIdle();
}

void afterTimingByte(std::uint8_t b) {
    if (b == 0xF8 || b == 0xF9 || b == 0xFC) {
        recordByte(b);
        return toIdle();
    }
    if (b < 0x80) {
        if (driver.runningStatus < 0x80) {
            // Data with no status ever seen: close the timing unit as a no-op.
            recordByte(0xF8);
            return toIdle();
        }
        driver.messageStatus = driver.runningStatus;
        driver.bytesLeft = static_cast<std::uint16_t>(dataCount(driver.runningStatus));
        driver.inputState = MpuInputState::MessageData;
        return messageDataByte(b);
    }
    if (b < 0xF0) {
        driver.runningStatus = b;
        driver.messageStatus = b;
        driver.bytesLeft = static_cast<std::uint16_t>(dataCount(b));
        // Decided afresh for every status byte, so one dropped kind never taints the next.
        driver.filtered = (driver.recordFilter & (1u << ((b >> 4) - 8))) == 0;
        if (!driver.filtered) recordByte(b);
        driver.inputState = MpuInputState::MessageData;
        return;
    }
    // Any other byte cannot follow a timing byte: end the unit as a no-op and take the byte anew.
    recordByte(0xF8);
    toIdle();
    idleByte(b);
}

void setRealtime(std::uint8_t bit) {
    flags.realtimeReceived.fetch_or(bit);
    if (handlers.realtime) handlers.realtime(bit);
    platform::wakeForeground();
}

void systemMessageByte(std::uint8_t b) {
    switch (b) {
        case 0xF0:
            driver.inputState = MpuInputState::Exclusive;
            return;
        case 0xF2:
            driver.inputState = MpuInputState::SongPositionLow;
            return;
        case 0xF3:
            driver.inputState = MpuInputState::SongSelect;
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
            driver.inputState = MpuInputState::WaitZeroOne;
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
    toIdle();
    idleByte(b);
    return true;
}

void exclusiveByte(std::uint8_t b) {
    if (endsExclusiveUnit(b)) return;
    if (b == 0x7F) {
        driver.exclusiveCountdown = 7;
        driver.timeCodeValid = true;
        driver.inputState = MpuInputState::TimeCode;
        return;
    }
    if (handlers.exclusiveReceiver) {
        handlers.exclusiveReceiver(0xF0);
        handlers.exclusiveReceiver(b);
    }
    driver.inputState = b == 0xF7 ? MpuInputState::Idle : MpuInputState::ExclusiveData;
}

void exclusiveDataByte(std::uint8_t b) {
    if (endsExclusiveUnit(b)) return;
    if (handlers.exclusiveReceiver) handlers.exclusiveReceiver(b);
    if (b == 0xF7) toIdle();
}

// F0 7F 7F 01 01 hh mm ss ff F7: a full time-code message, consumed here.
void timeCodeByte(std::uint8_t b) {
    if (endsExclusiveUnit(b)) return;
    if (b == 0xF7) return toIdle();
    if (driver.exclusiveCountdown == 0 || !driver.timeCodeValid) return;
    constexpr std::array<std::uint8_t, 3> kFixed{0x7F, 0x01, 0x01};
    std::size_t index = static_cast<std::size_t>(7 - driver.exclusiveCountdown);
    if (index < kFixed.size() && b != kFixed[index]) driver.timeCodeValid = false;
    --driver.exclusiveCountdown;
}

void songPositionLowByte(std::uint8_t b) {
    driver.songPositionLow = b;
    driver.inputState = MpuInputState::SongPositionHigh;
}

void songPositionHighByte(std::uint8_t b) {
    auto position = static_cast<std::uint16_t>((driver.songPositionLow & 0x7F) + 128 * (b & 0x7F));
    flags.songPosition = position;
    flags.songPositionReceived = true;
    toIdle();
    if (handlers.songPosition) handlers.songPosition(position);
    platform::wakeForeground();
}

void songSelectByte(std::uint8_t) {
    toIdle();
}

void waitZeroOneByte(std::uint8_t b) {
    if (b == 0x00 || b == 0x01) toIdle();
}

void idleByte(std::uint8_t b) {
    if (b <= 0xEF) {
        recordByte(b);
        driver.inputState = MpuInputState::AfterTiming;
        return;
    }
    switch (b) {
        case kAck:
            return;  // an acknowledge outside a command means nothing
        case 0xFD:
            if (handlers.clockToHost) handlers.clockToHost();
            return;
        case 0xF8:
            return recordByte(b);
        case 0xF9:
            if (handlers.conductorRequest) handlers.conductorRequest();
            return;
        case 0xFC:
            flags.allEnded = true;
            if (handlers.allEnd) handlers.allEnd();
            platform::wakeForeground();
            return;
        case 0xFF:
            driver.inputState = MpuInputState::SystemMessage;
            return;
        default:
            if (b <= 0xF7 && handlers.trackRequest) handlers.trackRequest(b - 0xF0);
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
static_assert(std::size(kStateHandlers) ==
              static_cast<std::size_t>(MpuInputState::WaitZeroOne) + 1);

bool waitReady(int polls) {
    for (int i = 0; i < polls; ++i)
        if ((driver.port->readStatus() & kStatusDrr) == 0) return true;
    return false;
}

// Off/on command pairs. Legend: off byte, on byte.
struct Switch {
    std::uint8_t off;
    std::uint8_t on;
};
bool sendSwitch(Switch s, bool on) {
    return mpuCommand(on ? s.on : s.off);
}

}  // namespace

// ---- Installation and masking --------------------------------------------------------------

void useMpuPort(MpuPort& port) {
    chosenPort = &port;
}

bool mpuInstall(int irq, int basePort) {
    // The line number is used as a shift; nothing outside 0-7 has a meaning.
    if (irq < 0 || irq > 7 || basePort < 0 || basePort > 0xFFFE) return false;
    if (driver.port) driver.port->setInterruptService(nullptr);
    driver.port = chosenPort ? chosenPort : &systemMpuPort();
    driver.irq = static_cast<std::uint8_t>(irq);
    driver.dataPort = static_cast<std::uint16_t>(basePort);
    driver.statusPort = static_cast<std::uint16_t>(basePort + 1);
    driver.inputState = MpuInputState::Idle;
    clearServiceFlags();
    driver.port->setInterruptService(mpuInterruptService);
    if (!driver.exitHandlerRegistered) {
        driver.exitHandlerRegistered = true;
        registerExitHandler(mpuRemove);
    }
    return true;
}

void mpuRemove() {
    if (!driver.port) return;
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
    driver.port->setInterruptService(nullptr);
    driver.port = nullptr;
    flags.present = false;
}

void mpuMaskSave() {
    if (driver.port) driver.port->maskLine();
}

void mpuMaskRestore() {
    if (driver.port) driver.port->unmaskLine();
}

// ---- Low level ------------------------------------------------------------------------------

bool mpuPresent() {
    return flags.present;
}

bool mpuWriteData(std::uint8_t byte) {
    if (!mpuPresent() || !waitReady(kReadyPolls)) return false;
    driver.port->writeData(byte);
    return true;
}

int mpuReadData() {
    if (!mpuPresent()) return -1;
    for (int i = 0; i < kReadyPolls; ++i)
        if ((driver.port->readStatus() & kStatusDsr) == 0) return driver.port->readData();
    return -1;
}

bool mpuCommand(std::uint8_t command, std::span<const std::uint8_t> data) {
    if (!mpuPresent() || !waitReady(kReadyPolls)) return false;
    MpuMaskGuard mask;
    driver.port->writeCommand(command);
    bool acknowledged = false;
    for (int i = 0; i < kAckReads && !acknowledged; ++i) {
        int b = mpuReadData();
        if (b < 0) continue;
        if (b == kAck) {
            acknowledged = true;
        } else {
            // The service is held off, so this byte is the service's to route, not ours to lose.
            mpuInputByte(static_cast<std::uint8_t>(b));
        }
    }
    if (acknowledged)
        for (std::uint8_t d : data) mpuWriteData(d);
    return acknowledged;
}

bool mpuCommand(std::uint8_t command) {
    return mpuCommand(command, {});
}

bool mpuCommandWithData(std::uint8_t command, std::uint8_t data) {
    const std::uint8_t bytes[] = {data};
    return mpuCommand(command, bytes);
}

bool mpuReset() {
    if (!driver.port) return false;
    MpuMaskGuard mask;
    driver.inputState = MpuInputState::Idle;
    driver.port->readData();
    bool answered = false;
    if (waitReady(kResetReadyPolls)) {
        driver.port->writeCommand(0xFF);
        int strays = 0;
        for (int i = 0; i < kResetAnswerPolls && strays < kResetStrayLimit; ++i) {
            if (driver.port->readStatus() & kStatusDsr) continue;
            if (driver.port->readData() == kAck) {
                driver.port->readData();
                answered = true;
                break;
            }
            ++strays;
        }
    }
    flags.present = answered;
    return answered;
}

bool mpuInit() {
    if (!mpuReset()) return false;
    // Legend: command, whether 0xFF follows as its data (Active Tracks: all eight).
    struct Step {
        std::uint8_t command;
        bool allTracks;
    };
    constexpr Step kInitSequence[] = {
        {0x87, false},  // pitch wheel and controllers to the host while recording
        {0xEC, true},   // active tracks
        {0x90, false},  // real-time affection off
        {0x34, false},  // timing byte on stop-mode data
        {0x8C, false},  // no measure end to the host
        {0x96, false},  // no exclusive to the host
        {0x38, false},  // common messages to the host
        {0x39, false},  // real-time messages to the host
        {0x8F, false},  // conductor on
        {0x98, false}, {0x9A, false}, {0x9C, false}, {0x9E, false},  // reference tables off
        {0x30, false},  // no All Notes Off at stop: the program silences what it played
    };
    for (const Step& s : kInitSequence) {
        if (s.allTracks)
            mpuCommandWithData(s.command, 0xFF);
        else
            mpuCommand(s.command);
    }
    return true;
}

bool mpuResync() {
    if (!mpuPresent()) return false;
    if (handlers.tempoMeterResync) handlers.tempoMeterResync();
    mpuSetRelativeTempo(driver.lastRelativeTempo);
    mpuMidiThru(driver.midiThru);
    mpuSetAcceptableChannels(driver.acceptableChannels);
    mpuSetTimebase(120);
    mpuSetClockSource(static_cast<int>(driver.clockSource));
    return mpuSetClockToHostInterval(driver.clockToHostInterval);
}

bool mpuReinit(int attempts) {
    for (int i = 0; i < attempts; ++i)
        if (mpuInit()) return mpuResync();
    return false;
}

void setTempoMeterResyncHook(TempoMeterResyncHook hook) {
    handlers.tempoMeterResync = hook;
}

// ---- Commands ------------------------------------------------------------------------------

bool mpuSetClockSource(int source) {
    // Legend: command byte by source 0 internal, 1 MIDI, 2 FSK.
    constexpr std::uint8_t kClockCommands[] = {0x80, 0x82, 0x81};
    if (source < 0 || source > 2) return false;
    driver.clockSource = static_cast<ClockSource>(source);
    return mpuCommand(kClockCommands[source]);
}

ClockSource mpuClockSource() {
    return driver.clockSource;
}

bool mpuMetronome(MetronomeMode mode) {
    constexpr std::uint8_t kMetronomeCommands[] = {0x84, 0x83, 0x85};  // off, on, accented
    return mpuCommand(kMetronomeCommands[static_cast<int>(mode)]);
}

bool mpuMidiThru(bool on) {
    driver.midiThru = on;
    return sendSwitch({0x88, 0x89}, on);
}
bool mpuDataInStopMode(bool on) {
    return sendSwitch({0x8A, 0x8B}, on);
}
bool mpuRealtimeAffection(bool on) {
    return sendSwitch({0x90, 0x91}, on);
}
bool mpuClockToHost(bool on) {
    return sendSwitch({0x94, 0x95}, on);
}
bool mpuExclusiveToHost(bool on) {
    return sendSwitch({0x96, 0x97}, on);
}

bool mpuClearRecordCounter() {
    flags.heldNotes = 0;
    return mpuCommand(0xBA);
}

bool mpuSetTimebase(int ticksPerQuarter) {
    if (ticksPerQuarter != 120) return false;
    return mpuCommand(0xC5);
}

bool mpuStartPlay(bool fromStart) {
    if (!mpuCommand(0xB8)) return false;
    bool started = mpuCommand(fromStart ? 0x0A : 0x0B);
    mpuCommandWithData(0xE1, driver.lastRelativeTempo);
    return started;
}

bool mpuStopPlay() {
    return mpuCommand(driver.clockSource == ClockSource::Midi ? 0x04 : 0x05);
}

bool mpuStartRecord(bool fromStart) {
    flags.heldNotes = 0;
    if (driver.clockSource == ClockSource::Midi) return mpuCommand(0x20);
    if (!mpuCommand(0xB8)) return false;
    return mpuCommand(fromStart ? 0x2A : 0x2B);
}

bool mpuStopRecord() {
    return mpuCommand(driver.clockSource == ClockSource::Midi ? 0x14 : 0x15);
}

bool mpuSetTempo(int quartersPerMinute) {
    if (quartersPerMinute < 8 || quartersPerMinute > 250) return false;
    driver.lastTempo = static_cast<std::uint8_t>(quartersPerMinute);
    return mpuCommandWithData(0xE0, driver.lastTempo);
}

bool mpuSetRelativeTempo(int relative) {
    if (relative < 0 || relative > 255) return false;
    driver.lastRelativeTempo = static_cast<std::uint8_t>(relative);
    return mpuCommandWithData(0xE1, driver.lastRelativeTempo);
}

bool mpuSetBeatsPerMeasure(int beats) {
    if (beats < 1 || beats > 250) return false;
    return mpuCommandWithData(0xE6, static_cast<std::uint8_t>(beats));
}

bool mpuSetClocksPerBeat(int midiClocks) {
    if (midiClocks < 1 || midiClocks > 250) return false;
    return mpuCommandWithData(0xE4, static_cast<std::uint8_t>(midiClocks));
}

bool mpuSetClockToHostInterval(int ticks) {
    if (ticks < 1 || ticks > 64) return false;
    driver.clockToHostInterval = ticks;
    // The interface counts quarter ticks; 64 ticks is 256, which the byte carries as 0.
    return mpuCommandWithData(0xE7, static_cast<std::uint8_t>((4 * ticks) & 0xFF));
}

bool mpuSetAcceptableChannels(std::uint16_t channels) {
    driver.acceptableChannels = channels;
    bool low = mpuCommandWithData(0xEE, static_cast<std::uint8_t>(channels & 0xFF));
    bool high = mpuCommandWithData(0xEF, static_cast<std::uint8_t>(channels >> 8));
    return low && high;
}

bool mpuSendChannelMessage(std::span<const std::uint8_t> message) {
    if (message.size() < 2 || message.size() > 3) return false;
    return mpuCommand(0xD0, message);
}

bool mpuSendSystemMessage() {
    return mpuCommand(0xDF);
}

int mpuOutputCount() {
    return 1;
}

std::uint8_t lastTempo() {
    return driver.lastTempo;
}
std::uint8_t lastRelativeTempo() {
    return driver.lastRelativeTempo;
}
int clockToHostInterval() {
    return driver.clockToHostInterval;
}

// ---- Record filter and service flags -------------------------------------------------------

void setRecordFilter(std::uint8_t filter) {
    MpuMaskGuard mask;  // the interrupt service reads it at every recorded status byte
    driver.recordFilter = filter;
}
std::uint8_t recordFilter() {
    return driver.recordFilter;
}
std::uint8_t heldNotes() {
    return flags.heldNotes;
}
std::uint16_t songPosition() {
    return flags.songPosition;
}
bool takeSongPositionReceived() {
    return flags.songPositionReceived.exchange(false);
}
std::uint8_t realtimeReceived() {
    return flags.realtimeReceived;
}
void clearRealtimeReceived() {
    flags.realtimeReceived = 0;
}
bool allEnded() {
    return flags.allEnded;
}
void clearAllEnded() {
    flags.allEnded = false;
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
    installHandler(handlers.trackRequest, h);
}
void setConductorRequestHandler(ServiceHandler h) {
    installHandler(handlers.conductorRequest, h);
}
void setClockToHostHandler(ServiceHandler h) {
    installHandler(handlers.clockToHost, h);
}
void setAllEndHandler(ServiceHandler h) {
    installHandler(handlers.allEnd, h);
}
void setRecordByteHandler(ByteHandler h) {
    installHandler(handlers.recordByte, h);
}
void setRealtimeHandler(RealtimeHandler h) {
    installHandler(handlers.realtime, h);
}
void setSongPositionHandler(SongPositionHandler h) {
    installHandler(handlers.songPosition, h);
}
void openExclusiveReceive(ByteHandler receiver) {
    installHandler(handlers.exclusiveReceiver, receiver);
}
void closeExclusiveReceive() {
    installHandler(handlers.exclusiveReceiver, ByteHandler{});
}

void clearMpuHandlers() {
    MpuMaskGuard mask;
    handlers = {};
}

// ---- The interrupt service -----------------------------------------------------------------

void mpuInterruptService() {
    if (!driver.port) return;
    while ((driver.port->readStatus() & kStatusDsr) == 0) mpuInputByte(driver.port->readData());
}

void mpuInputByte(std::uint8_t byte) {
    auto index = static_cast<std::size_t>(driver.inputState);
    if (!checkInvariant(index < std::size(kStateHandlers), "input state", kModule)) {
        driver.inputState = MpuInputState::Idle;
        index = 0;
    }
    kStateHandlers[index](byte);
}

MpuInputState mpuInputState() {
    return driver.inputState;
}

void resetMpuDriver() {
    if (driver.port) driver.port->setInterruptService(nullptr);
    driver = {};
    flags.present = false;
    clearServiceFlags();
}

TRAM_REGISTER_RESET(200, resetMpuDriver);

}  // namespace tram::mpu
