/*
 * Supplies a MIDI backend that accepts messages and drops them, so a caller can keep sending with
 * no device; draining returns at once because nothing is queued.
 */
#include "platform/midi_backend_none.h"

namespace tram::platform {

namespace {
class NoneBackend final : public MidiBackend {
  public:
    void send(std::span<const std::uint8_t>, std::int64_t, std::uint32_t) override {}
    void drain() override {}
    BackendKind kind() const override { return BackendKind::None; }
    std::string describe() const override { return "nowhere (MIDI output is discarded)"; }
};
}  // namespace

std::unique_ptr<MidiBackend> openNoneBackend() {
    return std::make_unique<NoneBackend>();
}

}  // namespace tram::platform
