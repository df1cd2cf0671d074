#include "workfile/work_file_format.h"

#include <array>

namespace tram::workfile {

namespace {
// Indexed by chunk id 0-11; id 0 is no chunk of this format.
constexpr std::array<std::string_view, 12> kChunkNames = {
    "unknown", "track",  "events",   "settings", "tempo",    "meter",
    "sysex",   "region", "comments", "offset",   "timebase", "smpte",
};
}  // namespace

std::string_view chunkName(std::uint8_t id) {
    if (id == static_cast<std::uint8_t>(ChunkId::End)) return "end";
    return id < kChunkNames.size() ? kChunkNames[id] : "unknown";
}

}  // namespace tram::workfile
