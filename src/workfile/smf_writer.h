// Writes the song as a Standard MIDI File of type 1 at 120 ticks per quarter, as Play sends
// it (see smf_played_events.h): a first track with the tempo and meter maps, the key and
// the named region-memory slots as markers, then one track per track that plays, with its
// name, in running status. Muted and archived tracks are left out and counted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tram::workfile {

struct SmfExport {
    std::vector<std::uint8_t> bytes;
    int tracks = 0;           // song tracks written
    std::uint32_t notes = 0;  // notes written
    int leftOut = 0;          // muted or archived tracks with events
    std::vector<std::string> notices;
};

SmfExport exportSmf();

}  // namespace tram::workfile
