/*
 * Talks to the MIDI interface through its port: nearly everything here ends in mpuCommand, which
 * writes one command byte, waits for the acknowledge and then sends any data bytes. mpuReset
 * decides whether an interface is present, and until it succeeds the other commands return false.
 * The setters store their values in mpuDriver as well as sending them, so that mpuReinit can
 * initialize the interface again and have mpuResync restore them. The playing and recording flags
 * are kept here too, but setting them sends nothing.
 */
#include "mpu/mpu_commands.h"

#include "mpu/mpu_driver.h"
#include "mpu/mpu_mask.h"
#include "mpu/mpu_port.h"

namespace tram::mpu {

namespace {

// Poll bounds: a card answers within microseconds, so each bound is a time-out for a card that
// is gone, not a delay anyone waits through.
constexpr int kReadyPolls = 32768;
constexpr int kResetReadyPolls = 5000;
constexpr int kResetAnswerPolls = 10000;
constexpr int kResetStrayLimit = 5;
constexpr int kAckReads = 9;

// The status bits are active low: a cleared DRR bit means the interface can take a byte, and a
// cleared DSR bit in mpuReadData means one is waiting.
bool waitReady(int polls) {
    for (int i = 0; i < polls; ++i)
        if ((mpuDriver.port->readStatus() & kStatusDrr) == 0) return true;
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

// ---- Low level ------------------------------------------------------------------------------

bool mpuPresent() {
    return mpuFlags.present;
}

bool mpuWriteData(std::uint8_t byte) {
    if (!mpuPresent() || !waitReady(kReadyPolls)) return false;
    mpuDriver.port->writeData(byte);
    return true;
}

int mpuReadData() {
    if (!mpuPresent()) return -1;
    for (int i = 0; i < kReadyPolls; ++i)
        if ((mpuDriver.port->readStatus() & kStatusDsr) == 0) return mpuDriver.port->readData();
    return -1;
}

bool mpuCommand(std::uint8_t command, std::span<const std::uint8_t> data) {
    if (!mpuPresent() || !waitReady(kReadyPolls)) return false;
    // Taken before the command is written; otherwise the service could read the acknowledge and
    // this loop would wait for it in vain.
    MpuMaskGuard mask;
    mpuDriver.port->writeCommand(command);
    bool acknowledged = false;
    // Up to eight other bytes may come before the acknowledge. A read that times out uses up one
    // of the nine tries as well.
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
    // Data follows only an acknowledged command, since the interface would not be expecting it
    // otherwise. The result speaks for the acknowledge alone, not for the data bytes.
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
    // Tests the port rather than mpuPresent, because `present` is what this method finds out.
    if (!mpuDriver.port) return false;
    MpuMaskGuard mask;
    // Input parsing starts afresh, so a message cut off by the reset is not continued with later
    // bytes.
    mpuDriver.inputState = MpuInputState::Idle;
    mpuDriver.port->readData();
    bool answered = false;
    if (waitReady(kResetReadyPolls)) {
        mpuDriver.port->writeCommand(0xFF);
        int strays = 0;
        // Ends at the acknowledge, after five other bytes or after 10000 polls. Polls that find no
        // byte do not count as strays.
        for (int i = 0; i < kResetAnswerPolls && strays < kResetStrayLimit; ++i) {
            if (mpuDriver.port->readStatus() & kStatusDsr) continue;
            if (mpuDriver.port->readData() == kAck) {
                mpuDriver.port->readData();
                answered = true;
                break;
            }
            ++strays;
        }
    }
    // A failed reset also clears an earlier success, which makes later commands fail at once
    // instead of polling.
    mpuFlags.present = answered;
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
    // Single steps are not checked, so true from mpuInit means that the reset was answered, not
    // that each setting was accepted.
    for (const Step& s : kInitSequence) {
        if (s.allTracks)
            mpuCommandWithData(s.command, 0xFF);
        else
            mpuCommand(s.command);
    }
    return true;
}

// Sends the settings kept in mpuDriver again, after the hook has had its turn with tempo and
// meter. Only the last command's result is returned; earlier failures do not show.
bool mpuResync() {
    if (!mpuPresent()) return false;
    if (mpuHandlers.tempoMeterResync) mpuHandlers.tempoMeterResync();
    mpuSetRelativeTempo(mpuDriver.lastRelativeTempo);
    mpuMidiThru(mpuDriver.midiThru);
    mpuSetAcceptableChannels(mpuDriver.acceptableChannels);
    mpuSetTimebase(120);
    mpuSetClockSource(static_cast<int>(mpuDriver.clockSource));
    return mpuSetClockToHostInterval(mpuDriver.clockToHostInterval);
}

bool mpuReinit(int attempts) {
    for (int i = 0; i < attempts; ++i)
        if (mpuInit()) return mpuResync();
    return false;
}

void setTempoMeterResyncHook(TempoMeterResyncHook hook) {
    mpuHandlers.tempoMeterResync = hook;
}

// ---- Commands ------------------------------------------------------------------------------

bool mpuSetClockSource(int source) {
    // Legend: command byte by source 0 internal, 1 MIDI, 2 FSK.
    constexpr std::uint8_t kClockCommands[] = {0x80, 0x82, 0x81};
    if (source < 0 || source > 2) return false;
    // Stored before sending, so the choice survives a failed command and mpuResync can send it
    // later. The start and stop commands also choose their bytes by it.
    mpuDriver.clockSource = static_cast<ClockSource>(source);
    return mpuCommand(kClockCommands[source]);
}

ClockSource mpuClockSource() {
    return mpuDriver.clockSource;
}

bool mpuMetronome(MetronomeMode mode) {
    // Indexed by the enum's value, so the order of MetronomeMode and of this table must stay the
    // same.
    constexpr std::uint8_t kMetronomeCommands[] = {0x84, 0x83, 0x85};  // off, on, accented
    return mpuCommand(kMetronomeCommands[static_cast<int>(mode)]);
}

bool mpuMidiThru(bool on) {
    mpuDriver.midiThru = on;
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
    mpuFlags.heldNotes = 0;
    return mpuCommand(0xBA);
}

bool mpuSetTimebase(int ticksPerQuarter) {
    if (ticksPerQuarter != 120) return false;
    return mpuCommand(0xC5);
}

bool mpuStartPlay(bool fromStart) {
    // The start is sent only once 0xB8 is acknowledged. The relative tempo is sent again
    // afterwards, and its failure does not change the result.
    if (!mpuCommand(0xB8)) return false;
    bool started = mpuCommand(fromStart ? 0x0A : 0x0B);
    mpuCommandWithData(0xE1, mpuDriver.lastRelativeTempo);
    return started;
}

bool mpuStopPlay() {
    return mpuCommand(mpuDriver.clockSource == ClockSource::Midi ? 0x04 : 0x05);
}

// Under the MIDI clock `fromStart` has no effect: a single 0x20 is sent, without the 0xB8 that
// goes before the other two starts.
bool mpuStartRecord(bool fromStart) {
    mpuFlags.heldNotes = 0;
    if (mpuDriver.clockSource == ClockSource::Midi) return mpuCommand(0x20);
    if (!mpuCommand(0xB8)) return false;
    return mpuCommand(fromStart ? 0x2A : 0x2B);
}

bool mpuStopRecord() {
    // Goes by the clock source stored at the time of the stop, so changing the source during a
    // take would change which stop is sent.
    return mpuCommand(mpuDriver.clockSource == ClockSource::Midi ? 0x14 : 0x15);
}

bool mpuSetTempo(int quartersPerMinute) {
    // A refused tempo leaves lastTempo as it was; the upper limit of 250 also keeps the value
    // within the one data byte.
    if (quartersPerMinute < 8 || quartersPerMinute > 250) return false;
    mpuDriver.lastTempo = static_cast<std::uint8_t>(quartersPerMinute);
    return mpuCommandWithData(0xE0, mpuDriver.lastTempo);
}

bool mpuSetRelativeTempo(int relative) {
    if (relative < 0 || relative > 255) return false;
    mpuDriver.lastRelativeTempo = static_cast<std::uint8_t>(relative);
    return mpuCommandWithData(0xE1, mpuDriver.lastRelativeTempo);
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
    // Kept in ticks, not in the byte sent, because mpuResync passes it through this method again:
    // 12 ticks are stored as 12 and sent as 48.
    mpuDriver.clockToHostInterval = ticks;
    // The interface counts quarter ticks; 64 ticks is 256, which the byte carries as 0.
    return mpuCommandWithData(0xE7, static_cast<std::uint8_t>((4 * ticks) & 0xFF));
}

bool mpuSetAcceptableChannels(std::uint16_t channels) {
    mpuDriver.acceptableChannels = channels;
    // One bit per channel, in two halves: 0x8001 sends 0x01 with 0xEE and 0x80 with 0xEF. Both go
    // out even if the first fails.
    bool low = mpuCommandWithData(0xEE, static_cast<std::uint8_t>(channels & 0xFF));
    bool high = mpuCommandWithData(0xEF, static_cast<std::uint8_t>(channels >> 8));
    return low && high;
}

bool mpuSendChannelMessage(std::span<const std::uint8_t> message) {
    // The span must hold a whole message including its status byte, two or three bytes long.
    if (message.size() < 2 || message.size() > 3) return false;
    return mpuCommand(0xD0, message);
}

bool mpuSendSystemMessage() {
    return mpuCommand(0xDF);
}

int mpuOutputCount() {
    return 1;
}

// Relaxed order makes the flag itself atomic but publishes no other data, so readers must not
// infer from it that other state is ready.
void setMpuPlaying(bool on) {
    mpuFlags.isPlaying.store(on, std::memory_order_relaxed);
}
void setMpuRecording(bool on) {
    mpuFlags.isRecording.store(on, std::memory_order_relaxed);
}
bool mpuIsPlaying() {
    return mpuFlags.isPlaying.load(std::memory_order_relaxed);
}
bool mpuIsRecording() {
    return mpuFlags.isRecording.load(std::memory_order_relaxed);
}

// The last value accepted by mpuSetTempo's range check, whether or not the interface acknowledged
// it.
std::uint8_t lastTempo() {
    return mpuDriver.lastTempo;
}
std::uint8_t lastRelativeTempo() {
    return mpuDriver.lastRelativeTempo;
}
int clockToHostInterval() {
    return mpuDriver.clockToHostInterval;
}
}  // namespace tram::mpu
