// Translates work files of Releases 1.0 and 1.1: a fixed 6744-byte header with
// the markers, one tempo, one meter, settings and 256 track records, then the
// 10-byte events of all tracks, and comments in a ".NOT" text file beside the
// work file. Rebuilds the song in memory; the texts it shows while it runs go
// through the load-status entry point.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "workfile/byte_stream.h"
#include "workfile/work_file_reader.h"

namespace tram::workfile {

inline constexpr std::size_t kOldHeaderSize = 6744;
inline constexpr std::size_t kOldEventSize = 10;
inline constexpr std::uint8_t kRelease10 = 16;
inline constexpr std::uint8_t kRelease11 = 17;

struct OldTrack {
    std::int8_t channel = -1;  // -1 none
    std::int8_t keyPlus = 0;
    std::int8_t velPlus = 0;
    bool isActive = false;  // inactive tracks become muted
    bool isSelected = false;
    std::string name;  // empty for none (15 dashes or 15 blanks)
};

struct OldHeader {
    std::uint8_t release = kRelease11;
    std::uint32_t now = 0;
    std::uint32_t from = 0;
    std::uint32_t thru = 0;
    std::uint32_t songEnd = 0;
    std::uint8_t tempo = 100;
    std::uint8_t numerator = 4;
    std::uint8_t denominator = 4;  // a note value: 1, 2, 4, ... 64
    std::uint8_t keyTonic = 0;
    // Release 1.1 only:
    std::uint32_t shuttleStopTime = 0;
    std::uint32_t shuttleRewindTime = 0;
    std::uint16_t recordChannels = 0;
    std::uint16_t locateDelay = 0;
    std::uint8_t shuttleRewind = 0;  // bit 0
    std::uint8_t zeroControllers = 0;
    std::uint8_t sendSongPosition = 0;
    std::uint8_t sendContinues = 0;
    std::array<OldTrack, 256> tracks{};
    std::uint16_t eventCount = 0;
};

// Nothing when byte 0 is neither 16 nor 17.
std::optional<OldHeader> parseOldHeader(std::span<const std::uint8_t, kOldHeaderSize> bytes);
// The header's bytes for a given record (tests and seed files build old files with it).
std::array<std::uint8_t, kOldHeaderSize> encodeOldHeader(const OldHeader& header);

// The meter exponent of a note value: 1 -> 0, 2 -> 1, ... 32 -> 5; nothing for
// 64 and values not listed.
std::optional<std::uint8_t> denominatorExponent(std::uint8_t noteValue);

// Reads the file from its start. NotThisFormat (the song untouched) when the
// header is short or has another release marker; EndOfFile or OutOfMemory leave
// a cleared song. `fileName` is the work file's name as given to Load, so that
// its comments file can be found beside it.
LoadOutcome translateOldFile(ByteSource& source, std::string_view fileName);

// The ".NOT" file that goes with a work file: same directory, same name with
// the extension NOT, matched without regard to case. Empty when there is none.
std::string findCommentsFile(std::string_view workFileName);

}  // namespace tram::workfile
