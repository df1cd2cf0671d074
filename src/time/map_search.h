// The lookup both time maps use: the last entry whose key is at most x, where
// keys increase with the index and entry 0 is the answer when no key qualifies.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tram::time {

// key(i) gives entry i's key; count >= 1. Keys at or past the last entry are the
// common case (the end of a song, a map of one entry), so that is tested first.
template <typename KeyOf>
std::size_t lastEntryAtOrBelow(std::size_t count, std::uint64_t x, KeyOf key) {
    if (count <= 1 || key(count - 1) <= x) return count == 0 ? 0 : count - 1;
    std::size_t low = 0;           // key(low) <= x, or low is entry 0
    std::size_t high = count - 1;  // key(high) > x
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (key(middle) <= x)
            low = middle;
        else
            high = middle;
    }
    return low;
}

}  // namespace tram::time
