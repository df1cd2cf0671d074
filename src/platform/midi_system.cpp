#include "platform/midi_system.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/exit_handlers.h"
#include "platform/interrupt_line.h"
#include "platform/midi_backend.h"
#include "platform/midi_backend_none.h"
#include "platform/mpu_clock.h"
#include "platform/virtual_mpu.h"

namespace tram::platform {

namespace {
constexpr const char* kChoiceHint =
    "set TRAM_MIDI_OUT to alsa, alsa:CLIENT:PORT, jack, jack:PORT, synth, raw:PATH or log:PATH";

// Hands the interface's output to the output backend, due at the tick's ideal time.
class BackendSink final : public MidiOutSink {
  public:
    void send(std::span<const std::uint8_t> message, std::uint32_t tick) override {
        if (backend) backend->send(message, outputDueMicros(), tick);
    }
    void sendBatch(std::span<const MidiMessage> messages) override {
        if (backend) backend->sendBatch(messages, outputDueMicros());
    }
    MidiBackend* backend = nullptr;
};

struct MidiSystemState {
    std::unique_ptr<MidiBackend> out;
    std::unique_ptr<MidiBackend> in;  // null when `out` also receives
    BackendSink sink;
    bool running = false;
    bool exitHandlerRegistered = false;
};
MidiSystemState midiSystem;

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

void receive(std::span<const std::uint8_t> bytes, std::int64_t arrivalMicros) {
    realtimeMidiIn(bytes, arrivalMicros);
}

// Opens one direction; a spec that cannot be used falls back to none with the reason noted.
std::unique_ptr<MidiBackend> openOrNone(const char* variable, bool forOutput, bool withInput,
                                        std::string& problems) {
    auto spec = parseBackendSpec(environment(variable));
    if (!spec) {
        problems += std::string("; ") + variable + " is not understood";
        return openNoneBackend();
    }
    auto opened = openMidiBackend(*spec, withInput ? receive : nullptr, forOutput);
    if (opened) return std::move(*opened);
    problems += "; " + opened.error().detail;
    return openNoneBackend();
}

bool isNowhere(const MidiBackend& b) {
    return b.describe().starts_with("nowhere");
}
}  // namespace

bool virtualInterfaceWanted() {
    return environment("TRAM_MPU") != "none";
}

std::string startMidiSystem() {
    if (!virtualInterfaceWanted())
        return "MIDI: no interface (TRAM_MPU=none), so play and record are off.";
    if (midiSystem.running) return "MIDI goes to " + midiSystem.out->describe() + ".";
    std::string problems;
    bool shared = environment("TRAM_MIDI_OUT") == environment("TRAM_MIDI_IN");
    midiSystem.out = openOrNone("TRAM_MIDI_OUT", true, shared, problems);
    if (!shared) midiSystem.in = openOrNone("TRAM_MIDI_IN", false, true, problems);
    midiSystem.sink.backend = midiSystem.out.get();
    VirtualMpuOptions options;
    options.out = &midiSystem.sink;
    configureVirtualMpu(options);
    startRealtimeClock();
    startInterruptDelivery(kClockPriority);
    midiSystem.running = true;
    if (!midiSystem.exitHandlerRegistered) {
        midiSystem.exitHandlerRegistered = true;
        registerExitHandler(stopMidiSystem);
    }
    if (!isNowhere(*midiSystem.out))
        return "MIDI goes to " + midiSystem.out->describe() + problems + ".";
    auto asked = parseBackendSpec(environment("TRAM_MIDI_OUT"));
    if (asked && asked->kind == BackendKind::None) return "MIDI goes nowhere (TRAM_MIDI_OUT=none).";
    if (problems.empty() || (asked && asked->kind == BackendKind::Auto))
        problems = ": no ALSA sequencer or JACK server was found";
    else
        problems.replace(0, 1, ":");
    return "MIDI goes nowhere" + problems + " (" + kChoiceHint + ").";
}

std::string takeMidiOutputLoss() {
    if (!midiSystem.running) return {};
    const std::string loss = midiSystem.out->takeLoss();
    return loss.empty() ? loss : "MIDI output stopped: " + loss;
}

void stopMidiSystem() {
    if (!midiSystem.running) return;
    stopRealtimeClock();
    stopInterruptDelivery();
    midiSystem.out->drain();
    configureVirtualMpu({});
    midiSystem.sink.backend = nullptr;
    midiSystem.in.reset();
    midiSystem.out.reset();
    midiSystem.running = false;
}

}  // namespace tram::platform
