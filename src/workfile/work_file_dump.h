// A line-per-item text of a work file of the current format, for comparing two
// files with diff: the header, every chunk in file order with its id, length
// and decoded fields, then every event as "track time status data1 data2
// duration" (track as stored, status in two hex digits, the rest decimal),
// tracks ascending and events in list order. Reads the file, not the song.
#pragma once
#include <string>

#include "workfile/byte_stream.h"
#include "workfile/work_file_format.h"

namespace tram::workfile {

struct DumpResult {
    std::string text;                  // everything decoded, also when the file breaks off
    LoadCode code = LoadCode::Loaded;  // NotThisFormat, EndOfFile or IoError when it broke off
    std::string detail;
};

DumpResult dumpWorkFile(ByteSource& source);

}  // namespace tram::workfile
