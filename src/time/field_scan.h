// Reads the numbers of a typed time: up to N unsigned numbers, each separated
// from the next by exactly one character of any kind ("7.2.15", "0:59:00:00").
// Reading stops at the first field that is not a number; fields not read keep
// the caller's defaults. Numbers saturate instead of wrapping.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tram::time {

template <std::size_t N>
struct ScannedFields {
    std::array<std::uint32_t, N> values{};
    std::size_t count = 0;  // how many leading fields were read
};

// One number: blanks skipped, an optional sign, then digits. A minus sign gives
// 0 and a value beyond 32 bits gives 0xFFFFFFFF. Returns false without digits;
// on success `at` is just past the last digit.
bool scanNumber(std::string_view text, std::size_t& at, std::uint32_t& value);

template <std::size_t N>
ScannedFields<N> scanFields(std::string_view text) {
    ScannedFields<N> fields;
    std::size_t at = 0;
    while (fields.count < N) {
        if (!scanNumber(text, at, fields.values[fields.count])) break;
        ++fields.count;
        if (at >= text.size()) break;
        ++at;  // the separator, whatever it is
    }
    return fields;
}

}  // namespace tram::time
