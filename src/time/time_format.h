// Owns the time format in use: how every displayed or typed song time reads,
// musical (measure:beat:tick) or SMPTE at 24, 25, 29 or 30 frames per second.
// The time-format command changes it; every time display and field goes through
// formatTime and parseTime. The format number is not part of the song.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "time/time_types.h"

namespace tram::time {

// Formats: 0 musical, 1 SMPTE 24, 2 SMPTE 25, 3 SMPTE 29, 4 SMPTE 30.
inline constexpr int kTimeFormatCount = 5;
// The nominal width of a formatted time; larger values give longer text, which
// screens clip to their fields.
inline constexpr std::size_t kTimeTextWidth = 12;

using FormatTimeFunction = std::string (*)(Tick);
using ParseTimeFunction = MbtTime (*)(std::string_view);

struct TimeFormatState {
    int format = 0;
    FormatTimeFunction formatHook = nullptr;  // nullptr: the musical format
    ParseTimeFunction parseHook = nullptr;
};

extern TimeFormatState timeFormat;
void resetTimeFormat();

// Installs the format's hooks and frame rate (format 3 asks for 29, which the
// rate refuses, so the rate in force stays). Any other number is an internal error.
void setTimeFormat(int format);

std::string formatTime(Tick t);
MbtTime parseTime(std::string_view text);
// parseTime, then mbtToTick.
Tick parseTimeToTick(std::string_view text);

// The musical format: "%5u:%02u:%03u", and "%u%c%u%c%u" with defaults 1, 1, 0.
std::string formatMusicalTime(Tick t);
MbtTime parseMusicalTime(std::string_view text);

// The Time Format dialog's acceptance: installs the format and rate, then reads the
// offset text at that rate; an offset of 00:00:00:00 clears it.
void applyTimeFormatSettings(int format, std::string_view offsetText);

// The choices of the Time Format dialog, in format order.
inline constexpr std::array<std::string_view, kTimeFormatCount> kTimeFormatChoices = {
    "A: Musical Time..........Measures:Beats:Ticks)",
    "B: SMPTE 24 Frames/Sec...Hours:Minutes:Seconds:Frames)",
    "C: SMPTE 25 Frames/Sec...Hours:Minutes:Seconds:Frames)",
    "D: SMPTE 29 Frames/Sec...Hours:Minutes:Seconds:Frames)",
    "E: SMPTE 30 Frames/Sec...Hours:Minutes:Seconds:Frames)",
};

}  // namespace tram::time
