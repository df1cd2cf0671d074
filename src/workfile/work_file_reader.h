// Reads a work file of the current format into the song in memory. The song is
// cleared first, then every chunk is taken field by field, and what is derived
// (map fields, song end, selected count, event order) is worked out afresh.
// Never trusts the file: refused chunks are skipped by their length, counts
// that cannot fit in the rest of the file end the load. Free of screens and
// MIDI: the caller re-synchronises the interface with the song it leaves.
#pragma once
#include <string>
#include <vector>

#include "workfile/byte_stream.h"
#include "workfile/work_file_format.h"

namespace tram::workfile {

enum class SongFormat { Current, Release10, Release11 };

// Something the File command tells the user after a load that worked.
struct LoadNotice {
    std::string main;
    std::string detail;
};

struct LoadOutcome {
    LoadCode code = LoadCode::Loaded;
    std::string detail;  // the system's text for IoError
    SongFormat format = SongFormat::Current;
    // Song settings were taken from the file: the interface must be told them again.
    bool settingsRead = false;
    std::vector<LoadNotice> notices;
};

// NotThisFormat leaves the song untouched. EndOfFile, IoError and OutOfMemory
// leave a cleared song (as New leaves it), never a half-read one.
LoadOutcome readSong(ByteSource& source);

// What every successful load ends with (also after the old-format translation):
// unsorted track lists sorted by time (stable, so sorted lists stay byte for
// byte), the selected count, the song end and the maps' derived fields.
void finishLoadedSong();

}  // namespace tram::workfile
