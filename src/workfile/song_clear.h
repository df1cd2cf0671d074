// The data side of New: every part of the song that a work file carries goes
// back to a new song's values (tracks, maps, markers, region memory, banks,
// comments, song settings with the record filter, timebase), and the clipboard
// and undo are emptied, as New and every load that gets past the header empty
// them. The interface is told nothing here: the caller resyncs it. The key
// signature and the SMPTE setting are not song-cleared: New keeps them, and a
// load sets them from the file.
#pragma once
#include <cstdint>

namespace tram::workfile {

void clearSong();

// What New keeps but a load changes before it may fail; a failed load puts
// them back, so that it leaves exactly what New would have left.
struct KeptAcrossNew {
    std::uint8_t tonic = 0;
    std::uint32_t fps = 30;
    std::uint32_t smpteOffset = 0;
};
KeptAcrossNew keptAcrossNew();
void restoreKeptAcrossNew(const KeptAcrossNew& kept);

}  // namespace tram::workfile
