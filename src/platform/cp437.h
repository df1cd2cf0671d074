// Code page 437 as the terminal shows it: one fixed table from each of the 256
// character bytes to a Unicode scalar, sent as UTF-8, and its inverse for text
// typed at the terminal. 0x00 shows as a space, 0xFF as a no-break space.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tram::platform {

// Index: the code page 437 byte; value: the Unicode scalar shown for it.
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The UTF-8 bytes for one code page 437 character (1 to 3 bytes).
std::string_view cp437ToUtf8(std::uint8_t character);
void appendCp437AsUtf8(std::string& out, std::uint8_t character);

// The code page 437 byte shown as this scalar, or nothing when the code page has
// none. U+0020 gives 0x20 (not 0x00, which merely looks like a space).
std::optional<std::uint8_t> unicodeToCp437(char32_t scalar);

// One step through UTF-8 text: a character, bytes that are not one (overlong forms and
// surrogates included), or the start of a character the text ends inside.
struct Utf8Step {
    enum class Kind : std::uint8_t { Character, Invalid, Incomplete };
    Kind kind = Kind::Invalid;
    std::size_t length = 0;  // bytes the step covers, at least 1 for a non-empty text
    char32_t scalar = 0;     // for a character
};
Utf8Step nextUtf8(std::string_view text);

// A UTF-8 text in code page 437: "?" for each character the code page has no
// form for, and for each byte that is not part of a well-formed character.
std::string utf8ToCp437(std::string_view text);

}  // namespace tram::platform
