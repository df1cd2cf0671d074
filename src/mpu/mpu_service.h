// The MPU-401 interrupt service: installing it on the interface's line, its input state
// machine, the record filter it applies, the flags it reports to the foreground and the
// handlers that playback, recording and the librarian install for it.
// Input states: Idle, AfterTiming, MessageData, SystemMessage, Exclusive,
// ExclusiveData, TimeCode, SongPositionLow, SongPositionHigh, SongSelect, WaitZeroOne.
#pragma once
#include <cstdint>

namespace tram::mpu {

class MpuPort;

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
