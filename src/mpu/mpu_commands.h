// The MPU-401 command layer: what the foreground sends to the interface (tempo and meter from
// the time maps, system messages from the librarian, play and record from the MIDI engine),
// the reset and configuration sequences, and the values last sent. Every command fails at
// once, quietly, while no interface is present, and refuses out-of-range values before
// sending anything.
#pragma once
#include <cstdint>
#include <span>

namespace tram::mpu {

inline constexpr int kInitAttempts = 5;  // start-up, shell return and work-file load

enum class ClockSource : std::uint8_t { Internal = 0, Midi = 1, Fsk = 2 };
enum class MetronomeMode : std::uint8_t { Off, On, Accented };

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

// ---- Commands -----------------------------------------------------------------------------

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

// ---- Play and record state ---------------------------------------------------------------
// Playing runs from the start of play (a standby for an external clock included) to its
// stop; playback and recording set them, and whoever must not hold up the interface while
// it runs (the librarian's paced send, the interrupt service) asks.

void setMpuPlaying(bool on);
void setMpuRecording(bool on);
bool mpuIsPlaying();
bool mpuIsRecording();

// ---- What the interface was last told ----------------------------------------------------

std::uint8_t lastTempo();
std::uint8_t lastRelativeTempo();
int clockToHostInterval();  // ticks per clock-to-host message

}  // namespace tram::mpu
