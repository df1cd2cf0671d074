// Writes the song in memory as a work file: the header, then the chunks in a
// fixed order (timebase, song settings, comments, each kept track's settings
// and events, tempo map, meter map, the banks in use, the ten region slots,
// the track offsets, the SMPTE setting) and the end marker. Chunk lengths are
// patched by seeking back. Reads the song; changes only its song end.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/result.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "workfile/byte_stream.h"
#include "workfile/fields.h"
#include "workfile/settings_chunk.h"

namespace tram::workfile {

// The first failed write abandons the rest; the Error has code LoadCode::IoError
// and the system's text as detail.
Result<Done> writeSong(ByteSink& sink);
// The whole file into an open, seekable stdio file, flushed at the end.
Result<Done> writeSongFile(std::FILE* file);
// The whole file as bytes (for the safe-write path, tools and tests).
std::vector<std::uint8_t> songBytes();

// One track's settings chunk, from the track table's entry `t`.
void writeTrackSettings(FieldWriter& out, int number, const store::Track& t);
// One track's events chunk holding `list` (the song's track or the clipboard's).
void writeTrackEvents(FieldWriter& out, int number, const store::EventList& list);

// The song-settings chunk as the song in memory holds it now.
SongSettingsChunk currentSongSettings();

}  // namespace tram::workfile
