// Feeds any bytes to the work-file reader. Besides not crashing, a file that
// loads must settle: writing the loaded song, reading that back and writing
// again gives the same bytes, and the heap stays consistent throughout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/state_reset.h"
#include "store/heapmem.h"
#include "workfile/byte_stream.h"
#include "workfile/work_file_reader.h"
#include "workfile/work_file_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tram::workfile;
    tram::resetAllState();
    SpanSource source({data, size});
    LoadOutcome outcome = readSong(source);
    if (!tram::store::checkHeap()) std::abort();
    if (outcome.code != LoadCode::Loaded) return 0;
    std::vector<std::uint8_t> first = songBytes();
    SpanSource again(first);
    if (readSong(again).code != LoadCode::Loaded) std::abort();
    if (songBytes() != first) std::abort();
    return 0;
}
