// Gathers the MIDI messages the interface produces within one of its steps (one tick, one
// port write, one piece of MIDI input) so that they reach the sink in one hand-over, in the
// order they were produced. Fixed storage: a busy tick never allocates.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/midi_message.h"

namespace tram::platform {

class MidiOutSink;

class MidiOutBatch {
  public:
    // A message that does not fit goes after what is gathered; one larger than the whole
    // store goes on its own.
    void add(MidiOutSink* sink, std::span<const std::uint8_t> bytes, std::uint32_t tick);
    // Hands everything gathered to the sink in one call and empties the batch.
    void flush(MidiOutSink* sink);
    bool empty() const { return count_ == 0; }

  private:
    static constexpr std::size_t kBytes = 16384;
    static constexpr std::size_t kMessages = 1024;
    std::array<std::uint8_t, kBytes> bytes_{};
    std::array<MidiMessage, kMessages> messages_{};
    std::size_t used_ = 0;
    std::size_t count_ = 0;
};

}  // namespace tram::platform
