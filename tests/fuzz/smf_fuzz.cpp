// Feeds any bytes to the MIDI file reader. Besides not crashing, a file that imports must
// settle: exporting the song, importing that and exporting again gives the same bytes, and
// the heap stays consistent throughout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/state_reset.h"
#include "store/heapmem.h"
#include "workfile/smf_reader.h"
#include "workfile/smf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tram::workfile;
    tram::resetAllState();
    const SmfImport first = importSmf({data, size});
    if (!tram::store::checkHeap()) std::abort();
    if (!first.imported) return 0;
    const std::vector<std::uint8_t> exported = exportSmf().bytes;
    if (!importSmf(exported).imported) std::abort();
    if (!tram::store::checkHeap()) std::abort();
    if (exportSmf().bytes != exported) std::abort();
    return 0;
}
