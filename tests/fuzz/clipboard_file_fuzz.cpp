// Feeds any bytes to Merge's reader. Besides not crashing or hanging, the heap
// stays consistent, a failed merge leaves no events behind, and a merge that
// worked leaves every clipboard entry in time order (Paste relies on it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "edit/clipboard.h"
#include "platform/state_reset.h"
#include "store/heapmem.h"
#include "workfile/byte_stream.h"
#include "workfile/clipboard_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tram;
    resetAllState();
    workfile::SpanSource source({data, size});
    const workfile::LoadOutcome outcome = workfile::readClipboard(source);
    if (!store::checkHeap()) std::abort();
    const bool isFailed = outcome.code != workfile::LoadCode::Loaded &&
                          outcome.code != workfile::LoadCode::NotThisFormat;
    if (isFailed && !edit::isClipboardEmpty()) std::abort();
    for (const store::EventList& list : edit::clipboard.tracks) {
        const store::Event* e = store::eventAddress(list);
        for (std::uint32_t i = 1; i < list.count; ++i)
            if (e[i].time < e[i - 1].time) std::abort();
    }
    return 0;
}
