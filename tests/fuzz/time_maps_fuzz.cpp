// Any bytes as the meter and tempo maps of a work file: the first two bytes say how
// many bytes of the rest are the meter entries (the low 12 bits), the frame rate and
// the SMPTE offset the maps meet (the top four); the remainder are tempo entries.
// Loading must leave both maps sorted and usable: no division by zero, no hang,
// and measure:beat:tick and frame conversions that hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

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
        if (e.ticksPerBeat != (480u >> e.denominatorExponent)) std::abort();
        if (e.ticksPerMeasure != e.ticksPerBeat * e.numerator) std::abort();
        // Each change begins where the measures before it, at the meter before, end,
        // on beat 1; the tick before it is the last of the measure before.
        if (tickToMbt(e.startTick) != MbtTime{e.measure, 1, 0}) std::abort();
        if (i > 0) {
            const MeterEntry p = meterEntry(i - 1);
            const std::uint64_t start = p.startTick + std::uint64_t{e.measure} * p.ticksPerMeasure -
                                        std::uint64_t{p.measure} * p.ticksPerMeasure;
            if (e.startTick != start) std::abort();
            const MbtTime before{e.measure - 1u, p.numerator, p.ticksPerBeat - 1u};
            if (tickToMbt(e.startTick - 1) != before) std::abort();
        }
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
        if (tickToFrames(e.startTick) != e.startFrame) std::abort();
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
        meterBytes = std::size_t{bytes[0]} | std::size_t{bytes[1] & 0x0Fu} << 8;
        constexpr std::uint32_t kRates[] = {30, 24, 25, 30};
        constexpr std::uint32_t kOffsets[] = {0, 1, 30 * 3600, 0xFFFFFF00};
        setFrameRate(kRates[(bytes[1] >> 4) & 3]);
        setSmpteOffset(kOffsets[bytes[1] >> 6]);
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
    std::vector<Tick> probes{0, 1, 479, 480, 123456, 0x7FFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF};
    for (std::size_t i = 1; i < meterCount(); ++i) probes.push_back(meterEntry(i).startTick - 1);
    for (std::size_t i = 1; i < tempoCount(); ++i) {
        probes.push_back(tempoEntry(i).startTick - 1);
        probes.push_back(tempoEntry(i).startTick);
    }
    for (Tick t : probes) {
        if (mbtToTick(tickToMbt(t)) != t) std::abort();
        const std::uint32_t frame = tickToFrames(t);
        if (frame == 0xFFFFFFFF) continue;  // saturated: no way back
        const std::int64_t back = framesToTick(frame);
        if (back - t > frameTicks || t - back > frameTicks) std::abort();
    }
    return 0;
}
