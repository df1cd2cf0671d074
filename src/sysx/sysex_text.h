// A bank's bytes as text the notepad edits, and back. Each byte is two lower-case hex
// digits and a blank; a line ends after every 16 bytes and after each F7, and an empty line
// follows each F7. Sizes are counted in 32 bits before anything is made, so a bank of any
// length is measured without wrapping.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tram::sysx {

// The limit for both directions: neither a text nor the bytes read back take more.
inline constexpr std::uint32_t kSysexEditLimit = 61440;

// Bytes of the notepad text for `bytes`, its final line feed and zero included. An empty
// bank gives the line "f0 f7".
std::uint32_t sysexTextSize(std::span<const std::uint8_t> bytes);
// The notepad text itself (final line feed and zero included).
std::string sysexText(std::span<const std::uint8_t> bytes);

enum class SysexTextProblem {
    None,
    BadNumber,   // a word that is not one or two hex digits
    TooBig,      // more bytes than the limit
    FirstNotF0,  // also for a text with no bytes at all
    LastNotF7,
};
struct SysexFromText {
    SysexTextProblem problem = SysexTextProblem::None;
    std::vector<std::uint8_t> bytes;  // only when problem is None
};
// Reads words separated by white space, up to a zero byte or the end; `limit` bytes at most.
SysexFromText sysexFromText(std::string_view text, std::uint32_t limit);

}  // namespace tram::sysx
