/*
 * Copies messages into one store and hands them to a sink in order. The spans handed over point
 * into that store, which is overwritten by adds after the flush.
 */
#include "platform/midi_out_batch.h"

#include <algorithm>

#include "platform/virtual_mpu.h"

namespace tram::platform {

void MidiOutBatch::add(MidiOutSink* sink, std::span<const std::uint8_t> bytes, std::uint32_t tick) {
    if (sink == nullptr || bytes.empty()) return;
    if (used_ + bytes.size() > kBytes || count_ == kMessages) flush(sink);
    // The flush above has already run for such a message, so it still follows the earlier ones.
    if (bytes.size() > kBytes) {
        const MidiMessage alone[] = {{bytes, tick}};
        sink->sendBatch(alone);
        return;
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(used_));
    messages_[count_++] = {{bytes_.data() + used_, bytes.size()}, tick};
    used_ += bytes.size();
}

void MidiOutBatch::flush(MidiOutSink* sink) {
    if (count_ == 0) return;
    if (sink != nullptr) sink->sendBatch({messages_.data(), count_});
    count_ = 0;
    used_ = 0;
}

}  // namespace tram::platform
