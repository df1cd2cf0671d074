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

#include "platform/midi_message.h"
#include "platform/result.h"

namespace tram::platform {

using MidiInputHandler = void (*)(std::span<const std::uint8_t> bytes, std::int64_t arrivalMicros);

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

enum class BackendKind : std::uint8_t { Auto, Alsa, Jack, Raw, Log, None, Synth };

struct BackendSpec {
    BackendKind kind = BackendKind::Auto;
    std::string argument;  // DEST, PORT or PATH; may be empty for alsa and jack
    bool operator==(const BackendSpec&) const = default;
};

// Empty or "auto" give Auto; an unknown word or a raw/log without a path gives nothing.
std::optional<BackendSpec> parseBackendSpec(std::string_view text);

// Error codes of openMidiBackend.
inline constexpr int kBackendUnavailable = 1;  // no sequencer, no server, no such file
inline constexpr int kBackendBadSpec = 2;

// Opens the backend for output (`input` null) or for input, or both. Auto tries the ALSA
// sequencer, then a running JACK server, then gives the none backend.
Result<std::unique_ptr<MidiBackend>> openMidiBackend(const BackendSpec& spec,
                                                     MidiInputHandler input, bool forOutput);

}  // namespace tram::platform
