// Any bytes as the meter and tempo maps of a work file: the first two bytes say how
// many bytes of the rest are the meter entries, the remainder are tempo entries.
// Loading must leave both maps sorted and usable: no division by zero, no hang,
// and measure:beat:tick and frame conversions that hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/state_reset.h"
#include "time/meter_map.h"
#include "time/smpte.h"
#include "time/tempo_map.h"

namespace {

using namespace tram::time;

void checkMeterMap() {
    for (std::size_t i = 0; i < meterCount(); ++i) {
        const MeterEntry e = meterEntry(i);
        if (e.numerator < 1 || e.numerator > 99 || e.denominatorExponent > 5) std::abort();
        if (e.ticksPerMeasure != e.ticksPerBeat * e.numerator) std::abort();
        if (i == 0 && (e.measure != 1 || e.startTick != 0)) std::abort();
        if (i > 0 &&
            (e.measure <= meterEntry(i - 1).measure || e.startTick <= meterEntry(i - 1).startTick))
            std::abort();
    }
}

void checkTempoMap() {
    for (std::size_t i = 0; i < tempoCount(); ++i) {
        const TempoEntry e = tempoEntry(i);
        if (e.tempo < kMinTempo || e.tempo > kMaxTempo) std::abort();
        if (i == 0 && (e.startTick != 0 || e.startFrame != smpte.smpteOffset)) std::abort();
        if (i > 0 && (e.startTick <= tempoEntry(i - 1).startTick ||
                      e.startFrame < tempoEntry(i - 1).startFrame))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tram::resetAllState();
    std::span<const std::uint8_t> bytes(data, size);
    std::size_t meterBytes = 0;
    if (bytes.size() >= 2) {
        meterBytes = std::size_t{bytes[0]} | std::size_t{bytes[1]} << 8;
        bytes = bytes.subspan(2);
    }
    meterBytes = meterBytes < bytes.size() ? meterBytes : bytes.size();
    if (loadMeterMap(bytes.first(meterBytes)) != MapEditResult::Done) return 0;
    if (loadTempoMap(bytes.subspan(meterBytes)) != MapEditResult::Done) return 0;
    checkMeterMap();
    checkTempoMap();
    // The most ticks one frame can hold: at the fastest tempo, plus rounding.
    const auto frameTicks =
        static_cast<std::int64_t>(smpte.microsecondsPerFrame / microsecondsPerTickFor(kMaxTempo)) +
        2;
    const Tick probes[] = {0, 1, 479, 480, 123456, 0x7FFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF};
    for (Tick t : probes) {
        if (mbtToTick(tickToMbt(t)) != t) std::abort();
        const std::uint32_t frame = tickToFrames(t);
        if (frame == 0xFFFFFFFF) continue;  // saturated: no way back
        const std::int64_t back = framesToTick(frame);
        if (back - t > frameTicks || t - back > frameTicks) std::abort();
    }
    return 0;
}
