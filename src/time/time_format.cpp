#include "time/time_format.h"

#include <algorithm>
#include <cstdio>

#include "mpu/mpu_mask.h"
#include "platform/error_report.h"
#include "platform/state_reset.h"
#include "time/field_scan.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/smpte.h"

namespace tram::time {

TimeFormatState timeFormat;

namespace {

// The format hooks belong with musical time, so their internal error names the meter module.
constexpr std::string_view kModule = "meter";

// One row per format: its hooks and the frame rate it asks for (0: none).
struct FormatRow {
    FormatTimeFunction format;
    ParseTimeFunction parse;
    std::uint32_t frameRate;
};
constexpr FormatRow kFormats[kTimeFormatCount] = {
    {formatMusicalTime, parseMusicalTime, 0},
    {formatSmpteTime, parseSmpteTime, 24},
    {formatSmpteTime, parseSmpteTime, 25},
    {formatSmpteTime, parseSmpteTime, 29},  // refused by the rate: the rate in force stays
    {formatSmpteTime, parseSmpteTime, 30},
};

}  // namespace

void resetTimeFormat() {
    timeFormat = {};
}
TRAM_REGISTER_RESET(300, resetTimeFormat);

void setTimeFormat(int format) {
    if (!checkInvariant(format >= 0 && format < kTimeFormatCount, "Unknown time format", kModule))
        return;
    const FormatRow& row = kFormats[format];
    {
        // The conductor reads the tempo map, whose frames a new rate recomputes.
        mpu::MpuMaskGuard mask;
        if (row.frameRate != 0) setFrameRate(row.frameRate);
        timeFormat.format = format;
        timeFormat.formatHook = row.format;
        timeFormat.parseHook = row.parse;
    }
    invalidateMarkerDisplays();
}

std::string formatTime(Tick t) {
    return timeFormat.formatHook ? timeFormat.formatHook(t) : formatMusicalTime(t);
}

MbtTime parseTime(std::string_view text) {
    return timeFormat.parseHook ? timeFormat.parseHook(text) : parseMusicalTime(text);
}

Tick parseTimeToTick(std::string_view text) {
    return mbtToTick(parseTime(text));
}

std::string formatMusicalTime(Tick t) {
    const MbtTime time = tickToMbt(t);
    char text[40];
    std::snprintf(text, sizeof text, "%5u:%02u:%03u", unsigned{time.measure}, unsigned{time.beat},
                  unsigned{time.tick});
    return text;
}

MbtTime parseMusicalTime(std::string_view text) {
    const auto fields = scanFields<3>(text);
    MbtTime time;
    if (fields.count > 0) time.measure = std::max<std::uint32_t>(fields.values[0], 1);
    if (fields.count > 1) time.beat = std::max<std::uint32_t>(fields.values[1], 1);
    if (fields.count > 2) time.tick = fields.values[2];
    return time;
}

void applyTimeFormatSettings(int format, std::string_view offsetText) {
    if (format < 0 || format >= kTimeFormatCount) {
        setTimeFormat(format);  // reports the unknown format
        return;
    }
    // The new rate goes in first, so the offset typed as h:m:s:f means that time at
    // the rate the user chose; a typed 00:00:00:00 clears the offset.
    setTimeFormat(format);
    const auto fields = scanFields<4>(offsetText);
    setSmpteOffset(hmsfToFrames(fields.values[0], fields.values[1], fields.values[2],
                                fields.values[3], false));
}

}  // namespace tram::time
