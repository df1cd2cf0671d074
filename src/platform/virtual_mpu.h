// The virtual MPU-401 in intelligent mode: a deterministic core that behaves like the card
// at the byte level. Ticks arrive only through vmpuAdvanceTicks, MIDI input only through
// vmpuMidiIn, and the four port operations produce their output synchronously. It has no
// threads or clocks of its own; one lock makes every entry point safe from any thread.
// Host-bound output is a FIFO of whole units; MIDI output goes to the installed sink with the
// tick (since the last clear of the play counters) at which it was due, everything one tick
// (or one port write, or one piece of input) produced in one hand-over.
#pragma once
#include <cstdint>
#include <span>

#include "platform/midi_message.h"

namespace tram::platform {

// Where the core's MIDI output goes: one complete message (or one piece of a paced
// system-exclusive message) with the play tick it was due at. The core hands over a step's
// messages with one sendBatch, in order; a sink that gains nothing from batches keeps the
// default, one send per message. Called with the core lock held: it must not call back into
// the core.
class MidiOutSink {
  public:
    virtual ~MidiOutSink() = default;
    virtual void send(std::span<const std::uint8_t> message, std::uint32_t tick) = 0;
    virtual void sendBatch(std::span<const MidiMessage> messages) {
        for (const MidiMessage& m : messages) send(m.bytes, m.tick);
    }
};

// The metronome's notes. Defaults: channel 10, accent key 76 velocity 120, other beats key 77
// velocity 90, 20 ms long.
struct ClickSettings {
    std::uint8_t channel = 9;  // 0-15
    std::uint8_t accentKey = 76;
    std::uint8_t accentVelocity = 120;
    std::uint8_t beatKey = 77;
    std::uint8_t beatVelocity = 90;
    int lengthMicros = 20000;
};

// Construction options, kept across resets.
struct VirtualMpuOptions {
    bool sendsMidiClock = true;     // 0xF8 on MIDI Out while playing on the internal clock
    MidiOutSink* out = nullptr;     // null: output vanishes
    MidiOutSink* clicks = nullptr;  // null: clicks go to `out`
    ClickSettings click{};
};

// A tick period as an exact fraction of nanoseconds, so remainders can carry.
struct TickPeriod {
    std::int64_t numeratorNanos = 0;
    std::int64_t denominator = 1;
};

void configureVirtualMpu(const VirtualMpuOptions& options);
// Back to the state after power-on (as command 0xFF), the options kept.
void resetVirtualMpu();

// The four port operations.
std::uint8_t vmpuReadStatus();
std::uint8_t vmpuReadData();
void vmpuWriteData(std::uint8_t byte);
void vmpuWriteCommand(std::uint8_t command);

// The bytes of an outgoing exclusive message gather until its F7, or until a tick ends while
// the clock runs. This hands over what has gathered at once, as one piece: the host pacing
// the bytes for a slow receiver, so that each piece leaves at its own time.
void vmpuHandOverExclusive();

// The interrupt line is asserted while at least one byte waits.
bool vmpuHasOutput();

// The clock side. Under the MIDI clock source, advancing spends ticks granted by incoming
// 0xF8 and never runs ahead of them.
void vmpuAdvanceTicks(std::uint32_t ticks);
bool vmpuClockRunning();
bool vmpuFollowsMidiClock();
std::uint32_t vmpuGrantedTicks();  // ticks granted and not yet spent
TickPeriod vmpuTickPeriod();

// How many of the coming ticks will produce nothing at all (no MIDI, no byte for the host, no
// request), at most `most`, so the clock may sleep over them and run them at once; 0 when the
// next tick may have work (always while recording, in standby, or under an outside clock).
// The answer is remembered: a later data write that brings work forward or changes the tick
// period calls the plan hook (from the writing thread, without the core lock). Commands and
// MIDI input change too much to foresee; their callers wake the clock themselves.
std::uint32_t vmpuPlanQuietTicks(std::uint32_t most);
void setVmpuPlanHook(void (*hook)());
// For a clock that plans: each requester reads ahead over the coming quiet ticks at the tick
// that works before them, so a request never wakes the clock on its own. Off (each request
// one tick before its item falls due, as with the card) unless the clock turns it on. The
// bytes and ticks on MIDI Out are the same either way.
void vmpuRequestAtWorkTicks(bool on);

// Bytes received at MIDI In, arrived `ticksAgo` ticks before the current one (the clock
// works it out from the arrival time, so recorded data is stamped by when it came).
void vmpuMidiIn(std::span<const std::uint8_t> bytes, std::uint32_t ticksAgo = 0);

// Counters for the status line and the tests: bytes the host wrote that nothing expected,
// units dropped because the host stopped reading, and incoming exclusive messages meant for
// the host that it never got (too long to hand over whole, or no room left for them).
struct VirtualMpuCounters {
    std::uint32_t droppedDataWrites = 0;
    std::uint32_t droppedUnits = 0;
    std::uint32_t droppedExclusiveUnits = 0;
};
VirtualMpuCounters vmpuCounters();

}  // namespace tram::platform
