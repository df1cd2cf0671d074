// A short text summary of the song in memory, as tramtool info prints it: the
// format it came from, tempo and meter changes, the song end, the tracks that
// hold something, the banks and region slots in use and the comment length.
// Tracks and channels are numbered as the screens show them (from 1).
#pragma once
#include <string>
#include <string_view>

#include "workfile/work_file_reader.h"

namespace tram::workfile {

std::string_view formatName(SongFormat format);
std::string songSummary(SongFormat format);

}  // namespace tram::workfile
