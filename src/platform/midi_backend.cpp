/*
 * Turns a backend spec such as "raw:PATH" into an open MIDI backend and back into text, picks a
 * backend when the choice is left open, and carries the news of a lost destination from the thread
 * that noticed it to the foreground. A spec goes through parseBackendSpec to openMidiBackend,
 * which calls the opener of the named kind or, for Auto, tries several. The loss report rests on
 * three atomic flags and a fixed text buffer: one thread claims the report, writes the text and
 * publishes it, and takeLoss hands it out once until clearLoss rearms the flags.
 */
#include "platform/midi_backend.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/foreground_wake.h"
#include "platform/midi_backend_alsa.h"
#include "platform/midi_backend_jack.h"
#include "platform/midi_backend_log.h"
#include "platform/midi_backend_none.h"
#include "platform/midi_backend_raw.h"
#include "platform/midi_backend_synth.h"

namespace tram::platform {

namespace {
// Legend: the word before the colon, its kind, whether a path must follow.
struct SpecWord {
    std::string_view word;
    BackendKind kind;
    bool needsArgument;
};
// Read in both directions, by parseBackendSpec and formatBackendSpec. A kind without a row would
// format as empty text, which parses as Auto.
constexpr SpecWord kSpecWords[] = {
    {"auto", BackendKind::Auto, false},   {"alsa", BackendKind::Alsa, false},
    {"jack", BackendKind::Jack, false},   {"raw", BackendKind::Raw, true},
    {"log", BackendKind::Log, true},      {"none", BackendKind::None, false},
    {"synth", BackendKind::Synth, false},
};

// The automatic choice tries these in order.
constexpr BackendKind kAutoOrder[] = {BackendKind::Alsa, BackendKind::Jack};

bool hasPeerFor(const MidiBackend& backend, bool forOutput) {
    return !connectedPorts(backend, forOutput ? PortDirection::Out : PortDirection::In).empty();
}

// The first backend of the order with a peer connected; else, for output, the built-in
// synthesizer when it finds a sound font and an audio output (it sounds, where a backend with
// nothing connected would not); else the first that opened; else none. Why the synthesizer
// could not be had is not told: auto only passes it by.
Result<std::unique_ptr<MidiBackend>> openAutomatically(MidiInputHandler input, bool forOutput) {
    std::unique_ptr<MidiBackend> unconnected;
    for (BackendKind kind : kAutoOrder) {
        // The kind is always a concrete one from kAutoOrder, so this call cannot come back here
        // and recurse.
        auto opened = openMidiBackend({kind, ""}, input, forOutput);
        if (!opened) continue;
        if (hasPeerFor(**opened, forOutput)) return opened;
        // Only the first unconnected backend is kept open; a later one is destroyed at the end of
        // its turn.
        if (!unconnected) unconnected = std::move(*opened);
    }
    if (forOutput) {
        if (auto synth = openSynthBackend(true)) return synth;
    }
    if (unconnected) return unconnected;
    return openNoneBackend();
}
}  // namespace

std::vector<MidiPort> connectedPorts(const MidiBackend& backend, PortDirection direction) {
    std::vector<MidiPort> connected;
    // ports() returns a fresh vector that lives until the loop ends, so its elements can be moved
    // out.
    for (MidiPort& port : backend.ports(direction))
        if (port.isConnected) connected.push_back(std::move(port));
    return connected;
}

// The result points into the caller's vector and is valid only while that vector lives unchanged.
const MidiPort* firstPeer(const std::vector<MidiPort>& ports) {
    for (const MidiPort& port : ports)
        if (port.isPeer) return &port;
    return nullptr;
}

std::string formatBackendSpec(const BackendSpec& spec) {
    for (const SpecWord& w : kSpecWords) {
        if (w.kind != spec.kind) continue;
        return spec.argument.empty() ? std::string(w.word)
                                     : std::string(w.word) + ":" + spec.argument;
    }
    return {};
}

std::string_view backendName(BackendKind kind) {
    switch (kind) {
        case BackendKind::Alsa:
            return "the ALSA sequencer";
        case BackendKind::Jack:
            return "JACK";
        case BackendKind::Raw:
            return "a raw device";
        case BackendKind::Log:
            return "a log file";
        case BackendKind::Synth:
            return "the built-in synthesizer";
        case BackendKind::Auto:
        case BackendKind::None:
            break;
    }
    return "nowhere";
}

std::optional<BackendSpec> parseBackendSpec(std::string_view text) {
    if (text.empty()) return BackendSpec{};
    // Only the first colon splits: "jack:fluidsynth:midi_00" gives the word "jack" and the
    // argument "fluidsynth:midi_00". Without a colon the whole text is the word.
    auto colon = text.find(':');
    std::string_view word = text.substr(0, colon);
    std::string_view argument = colon == std::string_view::npos ? "" : text.substr(colon + 1);
    for (const SpecWord& w : kSpecWords) {
        if (w.word != word) continue;
        // "raw" and "raw:" both fail here, while "alsa:" passes and means the same as "alsa".
        if (w.needsArgument && argument.empty()) return std::nullopt;
        if ((w.kind == BackendKind::Auto || w.kind == BackendKind::None ||
             w.kind == BackendKind::Synth) &&
            !argument.empty())
            return std::nullopt;
        return BackendSpec{w.kind, std::string(argument)};
    }
    return std::nullopt;
}

void MidiBackend::markLost(std::string_view destination, std::string_view reason) {
    // The winner of this exchange is the sole writer of lossText_; later callers leave at once.
    // The claim is separate from lost_ because the text is not yet readable at this point.
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return;
    std::size_t at = 0;
    auto put = [&](std::string_view text) {
        // Cuts the text to fit and keeps one byte for the terminator. With 200 bytes, a
        // destination of 150 and the separator of 2 leave 47 for the reason.
        const std::size_t n = std::min(text.size(), lossText_.size() - 1 - at);
        std::memcpy(lossText_.data() + at, text.data(), n);
        at += n;
    };
    put(destination);
    put(": ");
    put(reason);
    lossText_[at] = '\0';
    // Publishes the finished text: the release pairs with the acquire in isLost, so whoever sees
    // true also sees the whole text. It must come before the wake.
    lost_.store(true, std::memory_order_release);
    wakeForeground();  // so the message line says it at once
}

bool MidiBackend::markLostOnWriteError(std::string_view destination, int code) {
    // A full pipe or an interrupted call is passing, so the backend is not marked lost.
    if (code == EAGAIN || code == EINTR) return false;
    // strerror's text for these codes is static; strerrordesc_np needs no buffer or lock.
    const char* text = strerrordesc_np(code);
    markLost(destination, text != nullptr ? text : "write failed");
    return true;
}

std::string MidiBackend::takeLoss() {
    // isLost is tested first, so a call before a loss does not use up the single report.
    if (!isLost() || reported_.exchange(true, std::memory_order_acq_rel)) return {};
    return lossText_.data();
}

void MidiBackend::clearLoss() {
    // claimed_ is released last. Were it first, a new markLost could set lost_ in between and have
    // it wiped here.
    lost_.store(false, std::memory_order_release);
    reported_.store(false, std::memory_order_release);
    claimed_.store(false, std::memory_order_release);
}

Result<std::unique_ptr<MidiBackend>> openMidiBackend(const BackendSpec& spec,
                                                     MidiInputHandler input, bool forOutput) {
    switch (spec.kind) {
        case BackendKind::Alsa:
            return openAlsaBackend(spec.argument, input, forOutput);
        case BackendKind::Jack:
            return openJackBackend(spec.argument, input, forOutput);
        case BackendKind::Raw:
            return openRawBackend(spec.argument, input, forOutput);
        case BackendKind::Log:
            // Refused when only receiving, since a log has no input to offer.
            if (!forOutput) return Error{kBackendBadSpec, "a log receives nothing"};
            return openLogBackend(spec.argument);
        case BackendKind::None:
            return openNoneBackend();
        case BackendKind::Synth:
            return openSynthBackend(forOutput);
        case BackendKind::Auto:
            break;
    }
    return openAutomatically(input, forOutput);
}

}  // namespace tram::platform
