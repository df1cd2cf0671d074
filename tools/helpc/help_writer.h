// The help compiler's writing side: checked topics become the help file's
// bytes, the same bytes for the same sources. Layout, numbers little-endian:
// N; N index entries of 36 bytes (name, zero-filled to 34, then the topic
// number), sorted by unsigned bytes; M table entries of 8 bytes (offset and
// length of the text); the texts, in topic-number order. Topic numbers count
// from 0 in source order. A text's lines end in CR LF, each page but the last
// ends in a form feed directly after its last CR LF, and "~NAME" CR LF follows
// for each related topic; the length runs through the last of these.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "help_source.h"

namespace tram::helpc {

// Nothing when the topics or names are more than the format can number.
std::optional<std::vector<std::uint8_t>> writeHelpFile(const std::vector<SourceTopic>& topics);

}  // namespace tram::helpc
