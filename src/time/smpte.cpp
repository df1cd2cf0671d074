/*
 * Converts between ticks and hours, minutes, seconds and frames, and keeps the rate figures and
 * the offset that this arithmetic needs. Typed text runs through hmsfToFrames, then the tempo
 * map's framesToTick, and comes out as measure, beat and tick; display runs the other way through
 * tickToFrames and framesToHmsf. A new rate or offset is stored first and the tempo map recomputed
 * afterwards, because its start frames are worked out from these values.
 */
#include "time/smpte.h"

#include <cstdio>
#include <limits>

#include "mpu/mpu_mask.h"
#include "platform/state_reset.h"
#include "time/field_scan.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"

namespace tram::time {

SmpteState smpte;

namespace {

constexpr std::uint64_t kMaxFrame = std::numeric_limits<std::uint32_t>::max();

// The tempo map's frames depend on both rate and offset; the conductor may be
// reading the map, so the recomputation holds the interface's line off.
void recomputeFrames() {
    {
        mpu::MpuMaskGuard mask;
        recomputeTempoMap(0);
    }
    invalidateMarkerDisplays();
}

std::string twoDigitFields(const SmpteTime& time, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, unsigned{time.hours}, unsigned{time.minutes},
                  unsigned{time.seconds}, unsigned{time.frames});
    return text;
}

}  // namespace

void resetSmpte() {
    smpte = {};
}
TRAM_REGISTER_RESET(300, resetSmpte);

// The derived figures must change together with fps, before the recomputation reads them: 25 gives
// 1500 frames a minute, 90000 an hour and 40000 microseconds a frame.
bool setFrameRate(std::uint32_t fps) {
    if (fps != 24 && fps != 25 && fps != 30) return false;
    smpte.fps = fps;
    smpte.framesPerMinute = fps * 60;
    smpte.framesPerHour = fps * 3600;
    smpte.microsecondsPerFrame = 1'000'000.0 / fps;
    recomputeFrames();
    return true;
}

void setSmpteOffset(std::uint32_t frames) {
    smpte.smpteOffset = frames;
    recomputeFrames();
}

std::uint32_t hmsfToFrames(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                           std::uint32_t frames, bool clamp) {
    // Summed in 64 bits so that large typed fields cannot wrap: 39769 hours at 30 fps make
    // 4295052000 frames, which is cut to 4294967295.
    const std::uint64_t total = std::uint64_t{hours} * smpte.framesPerHour +
                                std::uint64_t{minutes} * smpte.framesPerMinute +
                                std::uint64_t{seconds} * smpte.fps + frames;
    std::uint32_t result = total > kMaxFrame ? std::uint32_t(kMaxFrame) : std::uint32_t(total);
    if (clamp && result < smpte.smpteOffset) result = smpte.smpteOffset;
    return result;
}

std::uint32_t hmsfToFrames(const SmpteTime& time, bool clamp) {
    return hmsfToFrames(time.hours, time.minutes, time.seconds, time.frames, clamp);
}

// Peels off the largest unit first: at 30 fps, 109865 frames leave 1865 after 1 hour, 65 after 1
// minute, and give 1:01:02:05.
SmpteTime framesToHmsf(std::uint32_t frames) {
    const std::uint32_t inHour = frames % smpte.framesPerHour;
    const std::uint32_t inMinute = inHour % smpte.framesPerMinute;
    return {frames / smpte.framesPerHour, inHour / smpte.framesPerMinute, inMinute / smpte.fps,
            inMinute % smpte.fps};
}

std::string formatSmpteTime(Tick t) {
    return twoDigitFields(framesToHmsf(tickToFrames(t)), " %02u:%02u:%02u:%02u");
}

MbtTime parseSmpteTime(std::string_view text) {
    const auto fields = scanFields<4>(text);  // fields not read stay 0
    const std::uint32_t frame =
        hmsfToFrames(fields.values[0], fields.values[1], fields.values[2], fields.values[3], true);
    return tickToMbt(framesToTick(frame));
}

std::string smpteOffsetText() {
    return twoDigitFields(framesToHmsf(smpte.smpteOffset), "%02u:%02u:%02u:%02u");
}

}  // namespace tram::time
