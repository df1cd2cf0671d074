#include "time/field_scan.h"

#include <limits>

namespace tram::time {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool scanNumber(std::string_view text, std::size_t& at, std::uint32_t& value) {
    std::size_t i = at;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !isDigit(text[i])) return false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t number = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (number > kMax) number = kMax + 1;  // stays above the limit, never overflows
    }
    // A typed minus would wrap to a huge count; the smallest value is meant.
    value = negative ? 0 : static_cast<std::uint32_t>(number > kMax ? kMax : number);
    at = i;
    return true;
}

}  // namespace tram::time
