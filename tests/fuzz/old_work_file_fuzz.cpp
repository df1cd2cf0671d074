// Feeds any bytes to the translation of Release 1.0 and 1.1 files. A file that
// translates must give a song that the current writer and reader carry over
// unchanged, and the heap stays consistent throughout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/state_reset.h"
#include "store/heapmem.h"
#include "workfile/byte_stream.h"
#include "workfile/old_format.h"
#include "workfile/work_file_reader.h"
#include "workfile/work_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tram::workfile;
    tram::resetAllState();
    SpanSource source({data, size});
    // No file name: the comments file beside a work file is not looked for.
    LoadOutcome outcome = translateOldFile(source, "");
    if (!tram::store::checkHeap()) std::abort();
    if (outcome.code != LoadCode::Loaded) return 0;
    std::vector<std::uint8_t> first = songBytes();
    SpanSource again(first);
    if (readSong(again).code != LoadCode::Loaded) std::abort();
    if (songBytes() != first) std::abort();
    return 0;
}
