#include "platform/midi_system.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/exit_handlers.h"
#include "platform/interrupt_line.h"
#include "platform/midi_backend.h"
#include "platform/midi_backend_none.h"
#include "platform/midi_ports_file.h"
#include "platform/midi_routing.h"
#include "platform/mpu_clock.h"
#include "platform/soft_synth.h"
#include "platform/virtual_mpu.h"

namespace tram::platform {

namespace {
constexpr const char* kChoiceHint =
    "set TRAM_MIDI_OUT to alsa, alsa:CLIENT:PORT, jack, jack:PORT, synth, raw:PATH or log:PATH";
constexpr std::size_t kLineWidth = 80;

// Hands the interface's output to the output backend, due at the tick's ideal time. The lock
// is taken by the clock thread for each message and by the foreground only to swap backends.
class BackendSink final : public MidiOutSink {
  public:
    void send(std::span<const std::uint8_t> message, std::uint32_t tick) override {
        std::lock_guard hold(lock_);
        if (backend_) backend_->send(message, outputDueMicros(), tick);
    }
    void sendBatch(std::span<const MidiMessage> messages) override {
        std::lock_guard hold(lock_);
        if (backend_) backend_->sendBatch(messages, outputDueMicros());
    }
    void use(MidiBackend* backend) {
        std::lock_guard hold(lock_);
        backend_ = backend;
    }

  private:
    std::mutex lock_;
    MidiBackend* backend_ = nullptr;
};

struct MidiSystemState {
    std::unique_ptr<MidiBackend> out;
    std::unique_ptr<MidiBackend> in;  // null when `out` also receives
    BackendSink sink;
    bool running = false;
    bool exitHandlerRegistered = false;
    std::string line;         // the start-up line, whole
    std::string fittedLine;   // the same cut to the message line
    std::string nowhereLine;  // the whole line again when MIDI went nowhere unasked
};
MidiSystemState midiSystem;

// An unset variable and an empty one look the same to the callers.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

void receive(std::span<const std::uint8_t> bytes, std::int64_t arrivalMicros) {
    realtimeMidiIn(bytes, arrivalMicros);
}

// One backend for the plans given (null: a direction it does not serve). A port named in a
// plan is connected after the open; a bare backend has connected its first peers.
Result<std::unique_ptr<MidiBackend>> openPlans(const RoutePlan* out, const RoutePlan* in) {
    const bool outLeads = out != nullptr && (in == nullptr || out->spec->kind != BackendKind::Auto);
    BackendSpec spec = *(outLeads ? out : in)->spec;
    const bool isSaved = (out && out->isSaved) || (in && in->isSaved);
    if (isSaved) spec.argument.clear();
    auto opened = openMidiBackend(spec, in ? receive : nullptr, out != nullptr);
    if (!opened || !isSaved) return opened;
    for (auto [plan, direction] : {std::pair{out, PortDirection::Out}, {in, PortDirection::In}}) {
        if (plan == nullptr || plan->spec->argument.empty()) continue;
        if (auto connected = (*opened)->connectPort(direction, plan->spec->argument); !connected)
            return connected.error();
    }
    return opened;
}

// A plan that cannot be used falls back to none with the reason noted; a saved port that
// does not exist now falls back to auto.
std::unique_ptr<MidiBackend> openOrNone(RoutePlan* out, RoutePlan* in, std::string& problems) {
    for (RoutePlan* plan : {out, in}) {
        if (plan == nullptr || plan->spec) continue;
        problems += std::string("; ") + (plan == out ? "TRAM_MIDI_OUT" : "TRAM_MIDI_IN") +
                    " is not understood";
        return openNoneBackend();
    }
    auto opened = openPlans(out, in);
    if (!opened && ((out && out->isSaved) || (in && in->isSaved))) {
        if (out) *out = withoutSaved(*out);
        if (in) *in = withoutSaved(*in);
        opened = openPlans(out, in);
    }
    if (opened) return std::move(*opened);
    problems += "; " + opened.error().detail;
    return openNoneBackend();
}

void openBackends(std::string& problems) {
    MidiRoutes routes = planMidiRoutes(environment("TRAM_MIDI_OUT"), environment("TRAM_MIDI_IN"),
                                       readMidiPortsFile());
    if (routes.isShared) {
        midiSystem.out = openOrNone(&routes.out, &routes.in, problems);
        // The synthesizer only sounds: MIDI In keeps its own automatic choice.
        if (midiSystem.out->kind() == BackendKind::Synth)
            midiSystem.in = openOrNone(nullptr, &routes.in, problems);
    } else {
        midiSystem.out = openOrNone(&routes.out, nullptr, problems);
        midiSystem.in = openOrNone(nullptr, &routes.in, problems);
    }
}

bool hasPorts(BackendKind kind) {
    return kind == BackendKind::Alsa || kind == BackendKind::Jack;
}

// Names what the output reached; sets the whole and the fitted line.
void composeLine(const std::string& problems) {
    const MidiBackend& out = *midiSystem.out;
    const BackendKind kind = out.kind();
    std::string head = "MIDI goes to ";
    std::string detail = out.describe() + problems;
    std::string tail = ".";
    if (hasPorts(kind)) {
        const auto connected = connectedPorts(out, PortDirection::Out);
        if (connected.empty()) {
            head = "MIDI: nothing to connect to on " + std::string(backendName(kind)) + " yet";
            detail = problems;
            tail = " (Settings, MIDI Ports).";
        } else {
            detail = connected.front().label;
            tail = " through " + std::string(backendName(kind)) + problems + ".";
        }
    }
    midiSystem.line = head + detail + tail;
    midiSystem.fittedLine = fitLine(head, detail, tail, kLineWidth);
}

void composeNowhereLine(std::string problems) {
    auto asked = parseBackendSpec(environment("TRAM_MIDI_OUT"));
    if (asked && asked->kind == BackendKind::None) {
        midiSystem.line = midiSystem.fittedLine = "MIDI goes nowhere (TRAM_MIDI_OUT=none).";
        return;
    }
    if (problems.empty() || (asked && asked->kind == BackendKind::Auto))
        problems = "no ALSA sequencer or JACK server was found";
    else
        problems.erase(0, 2);
    midiSystem.line = "MIDI goes nowhere: " + problems + " (" + kChoiceHint + ").";
    midiSystem.fittedLine =
        fitLine("MIDI goes nowhere: ", problems, " (README, MIDI).", kLineWidth);
    midiSystem.nowhereLine = midiSystem.line;
}

MidiBackend* backendFor(PortDirection direction) {
    if (!midiSystem.running) return nullptr;
    if (direction == PortDirection::In && midiSystem.in) return midiSystem.in.get();
    return midiSystem.out.get();
}

// Another kind of destination for the output: the new backend takes over; a shared backend
// stays as the input.
Result<Done> reopenOutput(const BackendSpec& spec) {
    auto opened = openMidiBackend(spec, nullptr, true);
    if (!opened) return opened.error();
    std::unique_ptr<MidiBackend> old = std::exchange(midiSystem.out, std::move(*opened));
    midiSystem.sink.use(midiSystem.out.get());
    if (!midiSystem.in) midiSystem.in = std::move(old);
    return Done{};
}

Result<Done> keepChoice(PortDirection direction, const BackendSpec& spec) {
    if (!isSavableMidiPort(spec)) return Done{};
    SavedMidiPorts saved = readMidiPortsFile();
    (direction == PortDirection::Out ? saved.out : saved.in) = formatBackendSpec(spec);
    auto written = writeMidiPortsFile(saved);
    if (!written) return Error{kChoiceNotKept, written.error().detail};
    return Done{};
}
}  // namespace

bool virtualInterfaceWanted() {
    return environment("TRAM_MPU") != "none";
}

std::string startMidiSystem() {
    if (!virtualInterfaceWanted()) {
        midiSystem.line = midiSystem.fittedLine =
            "MIDI: no interface (TRAM_MPU=none), so play and record are off.";
        return midiSystem.line;
    }
    if (midiSystem.running) return midiSystem.line;
    std::string problems;
    midiSystem.nowhereLine.clear();
    openBackends(problems);
    midiSystem.sink.use(midiSystem.out.get());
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
    if (midiSystem.out->kind() == BackendKind::None)
        composeNowhereLine(problems);
    else
        composeLine(problems);
    return midiSystem.line;
}

std::string midiStartLine(std::size_t width) {
    if (midiSystem.line.size() <= width) return midiSystem.line;
    return midiSystem.fittedLine.substr(0, width);
}

std::string midiNowhereNotice() {
    return midiSystem.nowhereLine;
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
    midiSystem.sink.use(nullptr);
    midiSystem.in.reset();
    midiSystem.out.reset();
    midiSystem.running = false;
}

std::vector<MidiChoice> midiChoices(PortDirection direction) {
    std::vector<MidiChoice> choices;
    const MidiBackend* backend = backendFor(direction);
    if (backend == nullptr) return choices;
    for (MidiPort& port : backend->ports(direction))
        choices.push_back({{backend->kind(), port.name}, port.label, port.isConnected});
    if (direction == PortDirection::In) return choices;
    // While the synthesizer plays, the ports the input's backend sees stay to go back to.
    const MidiBackend* in = midiSystem.in.get();
    if (backend->kind() == BackendKind::Synth && in != nullptr && hasPorts(in->kind()))
        for (MidiPort& port : in->ports(PortDirection::Out))
            choices.push_back({{in->kind(), port.name}, port.label, false});
    // The built-in synthesizer is a destination too, whenever it has a sound font.
    if (auto font = findSoundFont()) {
        MidiChoice synth;
        synth.spec.kind = BackendKind::Synth;
        synth.label =
            "Built-in synthesizer (" + std::filesystem::path(*font).filename().string() + ")";
        synth.isConnected = backend->kind() == BackendKind::Synth;
        choices.push_back(std::move(synth));
    }
    return choices;
}

std::string midiBackendName(PortDirection direction) {
    const MidiBackend* backend = backendFor(direction);
    return std::string(backendName(backend ? backend->kind() : BackendKind::None));
}

Result<Done> chooseMidiPort(PortDirection direction, const BackendSpec& spec) {
    MidiBackend* backend = backendFor(direction);
    if (backend == nullptr) return Error{kBackendUnavailable, "MIDI is not running"};
    // A backend whose destination or server went away is replaced rather than reused.
    const bool isReusable = spec.kind == backend->kind() && !backend->isLost();
    if (isReusable && !hasPorts(spec.kind)) {
        // Already there (the synthesizer): only the choice is kept.
    } else if (isReusable) {
        if (auto connected = backend->connectPort(direction, spec.argument); !connected)
            return connected;
    } else if (direction == PortDirection::Out) {
        if (auto reopened = reopenOutput(spec); !reopened) return reopened;
    } else {
        return Error{kBackendCannotConnect, "MIDI In stays with " + midiBackendName(direction)};
    }
    return keepChoice(direction, spec);
}

}  // namespace tram::platform
