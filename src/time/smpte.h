// Owns the SMPTE frame rate and offset (the frame count that tick 0 stands for),
// and the hours:minutes:seconds:frames reading of a time. Set by the time-format
// command and the work-file reader; the tempo map converts ticks to frames with it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "time/time_types.h"

namespace tram::time {

struct SmpteState {
    std::uint32_t fps = 30;  // frames per second: 24, 25 or 30
    std::uint32_t framesPerMinute = 30 * 60;
    std::uint32_t framesPerHour = 30 * 3600;
    double microsecondsPerFrame = 1'000'000.0 / 30;
    std::uint32_t smpteOffset = 0;  // frame count of tick 0
};

extern SmpteState smpte;
void resetSmpte();

// Accepts 24, 25 and 30 only; any other rate (29 too) keeps the one in force.
// A change recomputes the tempo map's frames.
bool setFrameRate(std::uint32_t fps);
// Recomputes the tempo map's frames and asks the marker displays to refresh.
void setSmpteOffset(std::uint32_t frames);

// hours x frames per hour + ... + frames, saturating; with clamp, never below smpteOffset.
std::uint32_t hmsfToFrames(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                           std::uint32_t frames, bool clamp);
std::uint32_t hmsfToFrames(const SmpteTime& time, bool clamp);
SmpteTime framesToHmsf(std::uint32_t frames);

// The SMPTE time format: " %02u:%02u:%02u:%02u" of the tick's frame (a leading blank).
std::string formatSmpteTime(Tick t);
// Reads "h:m:s:f" with any separators (missing fields 0), raises it to the offset
// and gives the measure:beat:tick of that frame. Always succeeds.
MbtTime parseSmpteTime(std::string_view text);
// The offset as typed in the time-format dialog: "%02u:%02u:%02u:%02u".
std::string smpteOffsetText();

}  // namespace tram::time
