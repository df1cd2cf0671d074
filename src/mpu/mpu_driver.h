// The MPU-401 driver: the command layer, the interrupt service and its input
// state machine, and the interrupt-line management (install, remove, nested mask).
// The foreground calls the commands; the interrupt service writes the flags below
// and calls the handlers that playback, recording and the librarian install.
// Input states: Idle, AfterTiming, MessageData, SystemMessage, Exclusive,
// ExclusiveData, TimeCode, SongPositionLow, SongPositionHigh, SongSelect, WaitZeroOne.
// Every command fails at once, quietly, while no interface is present.
#pragma once
#include <cstdint>
#include <span>

namespace tram::mpu {

class MpuPort;

inline constexpr int kInitAttempts = 5;  // start-up, shell return and work-file load
inline constexpr std::uint8_t kDefaultRecordFilter = 0xDB;  // both after-touch kinds dropped

enum class MpuInputState : std::uint8_t {
    Idle,
    AfterTiming,
    MessageData,
    SystemMessage,
    Exclusive,
    ExclusiveData,
    TimeCode,
    SongPositionLow,
    SongPositionHigh,
    SongSelect,
    WaitZeroOne,
};

// Bits of realtimeReceived().
inline constexpr std::uint8_t kRealtimeStart = 1;
inline constexpr std::uint8_t kRealtimeContinue = 2;
inline constexpr std::uint8_t kRealtimeStop = 4;

enum class ClockSource : std::uint8_t { Internal = 0, Midi = 1, Fsk = 2 };
enum class MetronomeMode : std::uint8_t { Off, On, Accented };

// ---- Interrupt line and installation -------------------------------------------------------

// Stores the ports, sets the input state to Idle, clears the interrupt-service flags and the
// song position and puts the interrupt service on the line of the interface chosen at start-up
// (useMpuPort picks another). irq must be 0-7 (it is used as a shift), else nothing happens
// and the result is false. Registers mpuRemove as an exit handler once.
bool mpuInstall(int irq, int basePort);
// Silences the interface (stops play and record, the play map's note-offs, All Notes Off on
// every channel) when it is present, then takes the interrupt service off the line. Runs on
// every way out; a second call does nothing.
void mpuRemove();
// The interface the next mpuInstall uses (tests put a scripted or absent port here).
void useMpuPort(MpuPort& port);

// Nested masking of the interface's interrupt line: at most 8 deep. Every command uses them;
// the foreground uses them around changes to what the interrupt service reads while playing.
void mpuMaskSave();
void mpuMaskRestore();

// Scoped form of the pair above.
struct MpuMaskGuard {
    MpuMaskGuard() { mpuMaskSave(); }
    ~MpuMaskGuard() { mpuMaskRestore(); }
    MpuMaskGuard(const MpuMaskGuard&) = delete;
    MpuMaskGuard& operator=(const MpuMaskGuard&) = delete;
};

// ---- Low level ----------------------------------------------------------------------------

bool mpuPresent();
bool mpuWriteData(std::uint8_t byte);
int mpuReadData();  // the byte, or -1 for nothing (or no interface)
// Writes the command and waits (masked) for its acknowledge; bytes that arrive before it go
// to the input state machine. When acknowledged, the data bytes follow.
bool mpuCommand(std::uint8_t command);
bool mpuCommand(std::uint8_t command, std::span<const std::uint8_t> data);
bool mpuCommandWithData(std::uint8_t command, std::uint8_t data);

// Resets the interface; present takes the result.
bool mpuReset();
// mpuReset and, when it answers, the fixed configuration sequence.
bool mpuInit();
// Sends everything the interface must be told again after an mpuInit: tempo and meter at Now
// (forced, through the hook Musical time installs), the current tempo offset, MIDI thru, the
// acceptable channels, the timebase, the clock source and the clock-to-host interval.
bool mpuResync();
// mpuInit up to `attempts` times, then mpuResync. False when the interface never answered
// (present is then clear); the caller shows the message that fits its situation.
bool mpuReinit(int attempts = kInitAttempts);

using TempoMeterResyncHook = void (*)();  // sends tempo and meter in force at Now, forced
void setTempoMeterResyncHook(TempoMeterResyncHook hook);

// ---- Commands (each refuses out-of-range values before sending anything) --------------------

bool mpuSetClockSource(int source);  // 0 internal, 1 MIDI, 2 FSK; anything else refused
ClockSource mpuClockSource();
bool mpuMetronome(MetronomeMode mode);
bool mpuMidiThru(bool on);
bool mpuDataInStopMode(bool on);
bool mpuRealtimeAffection(bool on);
bool mpuClockToHost(bool on);
bool mpuExclusiveToHost(bool on);
bool mpuClearRecordCounter();              // also heldNotes := 0
bool mpuSetTimebase(int ticksPerQuarter);  // only 120 is accepted
bool mpuStartPlay(bool fromStart);         // fromStart false: MIDI Continue
bool mpuStopPlay();
bool mpuStartRecord(bool fromStart);
bool mpuStopRecord();
bool mpuSetTempo(int quartersPerMinute);  // 8-250
// Relative tempo, 0x40 = x1.00. Musical time calls it whenever the current tempo offset
// changes, so the value stays the current offset even while no interface answers.
bool mpuSetRelativeTempo(int relative);
bool mpuSetBeatsPerMeasure(int beats);                  // 1-250
bool mpuSetClocksPerBeat(int midiClocks);               // 1-250
bool mpuSetClockToHostInterval(int ticks);              // 1-64
bool mpuSetAcceptableChannels(std::uint16_t channels);  // bit 0 = channel 1
// Sends one 2- or 3-byte channel message now.
bool mpuSendChannelMessage(std::span<const std::uint8_t> message);
// Announces a system message; the caller then writes its bytes with mpuWriteData.
bool mpuSendSystemMessage();
int mpuOutputCount();  // always 1

std::uint8_t lastTempo();
std::uint8_t lastRelativeTempo();
int clockToHostInterval();  // ticks per clock-to-host message

// ---- Record filter and what the interrupt service reports ---------------------------------
// Setting allEnded, a realtime bit or the song position also wakes the foreground's input
// wait (platform::wakeForeground), so they are seen at once; modules that queue work for the
// foreground from the interrupt service (the bank ring) call it the same way.

void setRecordFilter(std::uint8_t filter);  // bit k lets status high nibble 8 + k through
std::uint8_t recordFilter();
std::uint8_t heldNotes();  // notes held while recording, 0-255
std::uint16_t songPosition();
bool takeSongPositionReceived();  // reading clears it
std::uint8_t realtimeReceived();  // kRealtimeStart | kRealtimeContinue | kRealtimeStop
void clearRealtimeReceived();
bool allEnded();
void clearAllEnded();

// ---- Handlers the interrupt service calls ------------------------------------------------
// Each setter takes the mask, so no handler changes while the service runs. A null handler
// means nobody listens: the byte or event is dropped (flags are still set).

using TrackRequestHandler = void (*)(int mpuTrack);  // 0xF0-0xF7: answer with mpuWriteData
using ServiceHandler = void (*)();
using ByteHandler = void (*)(std::uint8_t byte);
using RealtimeHandler = void (*)(std::uint8_t bit);  // one of the kRealtime bits
using SongPositionHandler = void (*)(std::uint16_t sixteenths);

void setTrackRequestHandler(TrackRequestHandler handler);
void setConductorRequestHandler(ServiceHandler handler);   // 0xF9
void setClockToHostHandler(ServiceHandler handler);        // 0xFD
void setAllEndHandler(ServiceHandler handler);             // after allEnded is set
void setRecordByteHandler(ByteHandler handler);            // timing, status, data, marks
void setRealtimeHandler(RealtimeHandler handler);          // after the flag is set
void setSongPositionHandler(SongPositionHandler handler);  // after the position is stored

// System-exclusive receive. Opening hands every later exclusive byte (from the leading 0xF0
// to the 0xF7) to `receiver`; closing takes the mask, so once it returns no byte can arrive
// and the caller may check or shrink its block. Exclusive bytes with no receive open are
// dropped.
void openExclusiveReceive(ByteHandler receiver);
void closeExclusiveReceive();
// Forgets every handler and the resync hook (tests).
void clearMpuHandlers();

// ---- The interrupt service ---------------------------------------------------------------

// What runs on the line: reads and routes bytes while the interface has any.
void mpuInterruptService();
// The input state machine, one incoming byte (the service and mpuCommand feed it).
void mpuInputByte(std::uint8_t byte);
MpuInputState mpuInputState();

// Gives up the interface and every value at its start-up default (handlers are kept).
void resetMpuDriver();

}  // namespace tram::mpu
