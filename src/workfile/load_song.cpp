#include "workfile/load_song.h"

#include "workfile/load_status.h"
#include "workfile/old_format.h"

namespace tram::workfile {

LoadOutcome loadSong(ByteSource& source, std::string_view fileName) {
    LoadOutcome outcome = readSong(source);
    if (outcome.code != LoadCode::NotThisFormat) return outcome;
    showLoadStatus(kNotCurrentFormat);
    // When the translation refuses the file too, the status stays until the
    // caller has told the user, as the error box stands beside it.
    return translateOldFile(source, fileName);
}

LoadMessage loadFailureMessage(const LoadOutcome& outcome) {
    switch (outcome.code) {
        case LoadCode::Loaded:
            return {};
        case LoadCode::NotThisFormat:
            return {"Not a Trambelo work file", "Nothing loaded"};
        case LoadCode::EndOfFile:
            return {"Cannot load", "Unexpected end-of-file"};
        case LoadCode::IoError:
            return {"Cannot load", outcome.detail};
        case LoadCode::OutOfMemory:
            return {"Not enough memory", ""};
    }
    return {};
}

}  // namespace tram::workfile
