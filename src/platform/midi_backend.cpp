#include "platform/midi_backend.h"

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
constexpr SpecWord kSpecWords[] = {
    {"auto", BackendKind::Auto, false},   {"alsa", BackendKind::Alsa, false},
    {"jack", BackendKind::Jack, false},   {"raw", BackendKind::Raw, true},
    {"log", BackendKind::Log, true},      {"none", BackendKind::None, false},
    {"synth", BackendKind::Synth, false},
};
}  // namespace

std::optional<BackendSpec> parseBackendSpec(std::string_view text) {
    if (text.empty()) return BackendSpec{};
    auto colon = text.find(':');
    std::string_view word = text.substr(0, colon);
    std::string_view argument = colon == std::string_view::npos ? "" : text.substr(colon + 1);
    for (const SpecWord& w : kSpecWords) {
        if (w.word != word) continue;
        if (w.needsArgument && argument.empty()) return std::nullopt;
        if ((w.kind == BackendKind::Auto || w.kind == BackendKind::None ||
             w.kind == BackendKind::Synth) &&
            !argument.empty())
            return std::nullopt;
        return BackendSpec{w.kind, std::string(argument)};
    }
    return std::nullopt;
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
            if (!forOutput) return Error{kBackendBadSpec, "a log receives nothing"};
            return openLogBackend(spec.argument);
        case BackendKind::None:
            return openNoneBackend();
        case BackendKind::Synth:
            return openSynthBackend(forOutput);
        case BackendKind::Auto:
            break;
    }
    if (auto alsa = openAlsaBackend("", input, forOutput)) return alsa;
    if (auto jack = openJackBackend("", input, forOutput)) return jack;
    return openNoneBackend();
}

}  // namespace tram::platform
