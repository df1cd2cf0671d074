// Loading a work file of any known format: the current one, or else the
// translation of the two earlier releases. Also the words a failed load is
// shown with, so that the program and its tools say the same thing.
#pragma once
#include <string>
#include <string_view>

#include "workfile/byte_stream.h"
#include "workfile/work_file_reader.h"

namespace tram::workfile {

// `fileName` is the name the file was opened by; the old format finds its
// comments file beside it. A file of neither format leaves the song as it was
// and "Not a Trambelo 2.0 file. . ." on the status line for the caller to clear.
LoadOutcome loadSong(ByteSource& source, std::string_view fileName);

struct LoadMessage {
    std::string main;
    std::string detail;
};
// The two lines of the error box for a load that failed (code not Loaded).
LoadMessage loadFailureMessage(const LoadOutcome& outcome);

inline constexpr std::string_view kNotCurrentFormat = "Not a Trambelo 2.0 file. . .";

}  // namespace tram::workfile
