// Where the virtual interface's MIDI goes and comes from. A backend sends each complete
// message at its due time and hands received bytes, with their arrival time, to the input
// handler from its own thread. Times are clockMicros() microseconds. Chosen by a spec string:
// alsa[:DEST], jack[:PORT], raw:PATH, log:PATH, synth (the built-in synthesizer, output
// only), none, or auto.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi_message.h"
#include "platform/result.h"

namespace tram::platform {

// Error codes of openMidiBackend and connectPort.
inline constexpr int kBackendUnavailable = 1;  // no sequencer, no server, no such file
inline constexpr int kBackendBadSpec = 2;
inline constexpr int kBackendCannotConnect = 3;

using MidiInputHandler = void (*)(std::span<const std::uint8_t> bytes, std::int64_t arrivalMicros);

enum class BackendKind : std::uint8_t { Auto, Alsa, Jack, Raw, Log, None, Synth };

// Out: the ports our output can be connected to (they take MIDI in); In: the ports our input
// can be connected from (they give MIDI out).
enum class PortDirection : std::uint8_t { Out, In };

// A port of another client, as a backend with a server (ALSA sequencer, JACK) lists it.
struct MidiPort {
    std::string name;          // what connectPort takes and the ports file keeps
    std::string label;         // shown to the user
    bool isConnected = false;  // our port of that direction is connected to it
    bool isPeer = true;        // counts for the automatic choice
};

class MidiBackend {
  public:
    virtual ~MidiBackend() = default;
    // One complete message (or one piece of a paced exclusive message). `tick` is the play
    // tick it was due at, for the log.
    virtual void send(std::span<const std::uint8_t> message, std::int64_t dueMicros,
                      std::uint32_t tick) = 0;
    // Everything the interface produced in one step (all that is due at one tick), in order,
    // as one hand-over: one write, one drain, one cycle's events. By default one send each.
    virtual void sendBatch(std::span<const MidiMessage> messages, std::int64_t dueMicros) {
        for (const MidiMessage& m : messages) send(m.bytes, dueMicros, m.tick);
    }
    // Waits (bounded) until everything sent has left.
    virtual void drain() = 0;
    // Where the MIDI goes, in plain words.
    virtual std::string describe() const = 0;
    virtual BackendKind kind() const = 0;
    // The live ports of other clients in the server's order; none for a backend without one.
    virtual std::vector<MidiPort> ports(PortDirection) const { return {}; }
    // Connects our port of that direction to the named port alone (earlier connections of
    // that direction go). Called from the foreground.
    virtual Result<Done> connectPort(PortDirection, const std::string& name) {
        return Error{kBackendCannotConnect, "cannot connect " + name};
    }

    // The destination went away (a pipe's reader left, the server stopped, the port exited,
    // the disk is full). From then on the backend sends nothing, as none would, and the
    // foreground takes the report once.
    bool isLost() const { return lost_.load(std::memory_order_acquire); }
    // "<destination>: <system text>" the first time after a loss; empty otherwise.
    std::string takeLoss();

  protected:
    // Safe from any thread, the clock's included: no lock, no allocation; the first wins.
    void markLost(std::string_view destination, std::string_view reason);
    // A write error that means the destination is gone for good; false for a full pipe.
    bool markLostOnWriteError(std::string_view destination, int code);
    // A destination that is there again (the user connected another port).
    void clearLoss();

  private:
    std::atomic<bool> claimed_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> reported_{false};
    std::array<char, 200> lossText_{};
};

// The ports of that direction that our port is connected to.
std::vector<MidiPort> connectedPorts(const MidiBackend& backend, PortDirection direction);
// The first port the automatic choice may take, in the server's order; null when none.
const MidiPort* firstPeer(const std::vector<MidiPort>& ports);

struct BackendSpec {
    BackendKind kind = BackendKind::Auto;
    std::string argument;  // DEST, PORT or PATH; may be empty for alsa and jack
    bool operator==(const BackendSpec&) const = default;
};

// Empty or "auto" give Auto; an unknown word or a raw/log without a path gives nothing.
std::optional<BackendSpec> parseBackendSpec(std::string_view text);
// The text parseBackendSpec reads back: "jack:fluidsynth:midi_00", "none".
std::string formatBackendSpec(const BackendSpec& spec);
// "the ALSA sequencer", "JACK", "a raw device", "a log file", "nowhere".
std::string_view backendName(BackendKind kind);

// Opens the backend for output (`input` null) or for input, or both. A bare alsa or jack
// connects each direction to its first peer. Auto takes the first backend of its order
// (the ALSA sequencer, then JACK) that has a peer for the direction that matters (output,
// or input when only receiving), else the first that opens with nothing connected, else
// the none backend.
Result<std::unique_ptr<MidiBackend>> openMidiBackend(const BackendSpec& spec,
                                                     MidiInputHandler input, bool forOutput);

}  // namespace tram::platform
