/*
 * Turns the two variables and the saved ports into one plan per direction, then decides whether a
 * single backend can serve both. Each direction is planned alone first, because sharing compares
 * the two finished specs. fitLine is separate and works only on text.
 */
#include "platform/midi_routing.h"

namespace tram::platform {

namespace {
RoutePlan planFor(std::string_view variable, const std::string& saved) {
    auto asked = parseBackendSpec(variable);
    // An unparsable value keeps its empty spec instead of becoming auto, so the caller can report
    // it.
    if (!asked || asked->kind != BackendKind::Auto) return {asked, false};
    if (auto kept = parseBackendSpec(saved); kept && isSavableMidiPort(*kept)) return {kept, true};
    return {BackendSpec{}, false};
}

bool hasPorts(BackendKind kind) {
    return kind == BackendKind::Alsa || kind == BackendKind::Jack;
}
}  // namespace

MidiRoutes planMidiRoutes(std::string_view outVariable, std::string_view inVariable,
                          const SavedMidiPorts& saved) {
    MidiRoutes routes{planFor(outVariable, saved.out), planFor(inVariable, saved.in)};
    if (!routes.out.spec || !routes.in.spec) return routes;
    const BackendSpec& out = *routes.out.spec;
    const BackendSpec& in = *routes.in.spec;
    if (!routes.out.isSaved && !routes.in.isSaved) {
        // As named: one backend only when both variables say the same.
        routes.isShared = outVariable == inVariable;
        return routes;
    }
    const bool isAuto = out.kind == BackendKind::Auto || in.kind == BackendKind::Auto;
    // Takes the side that isn't auto: out auto with in saved on JACK gives Jack, shared; out named
    // synth gives Synth, which has no ports, so not shared.
    const BackendKind kind = out.kind == BackendKind::Auto ? in.kind : out.kind;
    routes.isShared = hasPorts(kind) && (isAuto || out.kind == in.kind);
    return routes;
}

RoutePlan withoutSaved(const RoutePlan& plan) {
    if (!plan.isSaved) return plan;
    return {BackendSpec{}, false};
}

std::string fitLine(std::string_view head, std::string_view detail, std::string_view tail,
                    std::size_t width) {
    std::string line = std::string(head) + std::string(detail) + std::string(tail);
    if (line.size() <= width) return line;
    constexpr std::string_view kCut = "...";
    const std::size_t fixed = head.size() + tail.size() + kCut.size();
    if (fixed >= width) return line.substr(0, width);
    // A quarter from the front, the rest from the end: the reason behind a path ("...:
    // No such device or address") and a file's own name stay readable.
    const std::size_t room = width - fixed;
    // Width 80, head 13 and tail 1 leave room 63: 15 from the front, 48 from the end. The detail
    // exceeds room here, so the pieces can't overlap.
    const std::size_t front = room / 4;
    return std::string(head) + std::string(detail.substr(0, front)) + std::string(kCut) +
           std::string(detail.substr(detail.size() - (room - front))) + std::string(tail);
}

}  // namespace tram::platform
