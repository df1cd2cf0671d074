// MIDI Out as the tests see it: every message the virtual interface sends, with its tick.
// Playback tests drop the interface's own MIDI clocks, which would bury the messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/virtual_mpu.h"

namespace tram::test {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
    Bytes bytes;
    std::uint32_t tick;
    bool operator==(const Sent&) const = default;
};

enum class MidiClocks { Kept, Dropped };

class CaptureSink final : public platform::MidiOutSink {
  public:
    explicit CaptureSink(MidiClocks clocks = MidiClocks::Kept) : clocks_(clocks) {}
    void send(std::span<const std::uint8_t> message, std::uint32_t tick) override {
        if (clocks_ == MidiClocks::Dropped && message.size() == 1 && message[0] == 0xF8) return;
        sent.push_back({Bytes(message.begin(), message.end()), tick});
    }
    // Each hand-over noted as well, as what it carried of what is kept.
    void sendBatch(std::span<const platform::MidiMessage> messages) override {
        const std::size_t before = sent.size();
        for (const platform::MidiMessage& m : messages) send(m.bytes, m.tick);
        batches.emplace_back(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end());
    }
    // Note-ons and note-offs only, in the order they went out.
    std::vector<Sent> notes() const {
        std::vector<Sent> n;
        for (const Sent& s : sent)
            if (s.bytes.size() == 3 && (s.bytes[0] & 0xE0) == 0x80) n.push_back(s);
        return n;
    }
    std::vector<Sent> sent;
    std::vector<std::vector<Sent>> batches;

  private:
    MidiClocks clocks_;
};

}  // namespace tram::test
