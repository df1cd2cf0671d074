// Work files and the clipboard: Merge reads only the track events of a file
// into the clipboard's 256 lists, and Extract writes a work file whose tracks
// are the clipboard's non-empty entries (with the song's own track settings of
// the same numbers) and whose other chunks are the song's. Free of screens.
#pragma once
#include <cstdint>
#include <vector>

#include "workfile/byte_stream.h"
#include "workfile/work_file_reader.h"

namespace tram::workfile {

// Clears the clipboard, then every chunk 2 fills the entry of its track number;
// every other chunk is skipped by its length. The same checks as reading a song:
// track numbers above 255 are skipped, counts running past the end of the file
// end the merge with EndOfFile. NotThisFormat leaves the clipboard as it was;
// EndOfFile, IoError and OutOfMemory leave it empty. Entries found out of time
// order are sorted, since Paste merges them.
LoadOutcome readClipboard(ByteSource& source);

// The Extract file: the song's file with its track chunks replaced by one pair
// (settings, events) per non-empty clipboard entry, in track order.
std::vector<std::uint8_t> clipboardSongBytes();

}  // namespace tram::workfile
