// Builds the song from a parsed Standard MIDI File: times become 120-per-quarter ticks from
// absolute times (an SMPTE division plays at tempo 120), type 0 splits by channel, type 1
// gives one song track per file track but a first one of meta events only (the conductor).
// Note-ons pair with their note-offs first in, first out; tempo, meter, key, names, markers
// and system exclusive go to the maps, the key, the track names, region memory and banks.
#pragma once
#include <cstdint>

#include "workfile/smf_reader.h"

namespace tram::workfile {

// For a metrical division its ticks per quarter note; for an SMPTE one its ticks per second
// (24, 25 or 30 frames, drop-frame 29 counted as 30, times the ticks per frame). 0 when the
// division is not understood.
std::uint32_t smfTicksPerSecondOrQuarter(std::uint16_t division);
bool isSmpteDivision(std::uint16_t division);
// The frame rate of an SMPTE division: 24, 25 or 30.
std::uint32_t smpteFrameRate(std::uint16_t division);
// A file time as a song tick, rounded to the nearest, from the absolute time so that
// nothing drifts.
std::uint64_t songTickOf(std::uint64_t fileTime, std::uint16_t division);

// Clears the song and builds it; only running out of memory refuses (the song then ends cleared).
SmfImport buildSongFromSmf(const SmfFile& file);

}  // namespace tram::workfile
