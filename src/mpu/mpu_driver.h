// What the parts of the MPU-401 driver share: the installed port and what the interface was
// last told, the flags the interrupt service writes for the foreground, and the handlers the
// modules above install. Only mpu/ includes it; everyone else goes through mpu_mask.h,
// mpu_commands.h and mpu_service.h.
#pragma once
#include <atomic>
#include <cstdint>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_service.h"

namespace tram::mpu {

inline constexpr std::uint8_t kAck = 0xFE;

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
    std::atomic<bool> isPlaying{false};
    std::atomic<bool> isRecording{false};  // looping tracks then run past the song end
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

extern MpuDriverState mpuDriver;
extern MpuFlags mpuFlags;
extern MpuHandlers mpuHandlers;
extern MpuPort* chosenMpuPort;  // useMpuPort; survives resets like the handlers

}  // namespace tram::mpu
