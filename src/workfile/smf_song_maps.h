// The song-wide parts of an imported Standard MIDI File: the tempo and meter maps, the key
// and the region-memory slots its markers fill. Collected from every track's meta events in
// time order, then installed into the song. Times are song ticks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "time/meter_map.h"
#include "time/tempo_map.h"

namespace tram::workfile {

struct SmfMarker {
    std::uint32_t tick = 0;
    std::string name;
};

struct SmfSongMaps {
    std::vector<time::TempoEntry> tempos;  // entry 0 at tick 0
    std::vector<time::MeterEntry> meters;  // entry 0 at measure 1
    int tonic = -1;                        // -1: the file names no key
    std::vector<SmfMarker> markers;        // in time order
    std::uint32_t tempoClamps = 0;         // tempos brought into 8-250
    std::uint32_t meterMoves = 0;          // meter changes moved to the next bar line
    std::uint32_t dropped = 0;             // meta events past the last tick
};

// Starts the maps with what a file says without meta events: tempo 120 (the file default)
// and 4/4 from the first measure.
SmfSongMaps defaultSmfMaps();
// Meta events, in time order. Data as in the file.
void addSmfTempo(SmfSongMaps& maps, std::uint32_t tick, std::uint32_t microsPerQuarter);
void addSmfMeter(SmfSongMaps& maps, std::uint32_t tick, std::uint8_t numerator,
                 std::uint8_t denominatorPower);
void addSmfKey(SmfSongMaps& maps, std::int8_t sharps, bool minor);
// The tonic 0-11 (C, Db, D, ...) of a key signature of `sharps` sharps (negative: flats).
int tonicOfKeySignature(std::int8_t sharps, bool minor);
// The key signature's sharps for a tonic 0-11, spelled as the song spells it (flats for
// Db, Eb, F, Gb, Ab, Bb).
std::int8_t sharpsOfTonic(int tonic);

// Into the song: false when the heap has no room for a map.
bool installSmfMaps(const SmfSongMaps& maps, std::uint32_t songEnd);

}  // namespace tram::workfile
