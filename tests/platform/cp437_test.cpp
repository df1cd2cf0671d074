/*
 * Checks the conversions between code page 437 bytes, Unicode scalars and UTF-8 text against
 * hand-written tables and against the kCp437ToUnicode table itself. Single characters are tried in
 * both directions, and the round trip walks the table, so a glyph entered twice would show up as a
 * wrong byte. Text goes only from UTF-8 to the code page, where whatever has no form becomes a
 * question mark.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace tram::platform {
namespace {

// Glyphs typed from a printed code page 437 chart.
struct GlyphCase {
    std::uint8_t character;
    const char* utf8;
};
const GlyphCase kGlyphs[] = {
    {0x00, " "}, {0x01, "☺"}, {0x1B, "←"}, {0x1A, "→"},      {0x41, "A"}, {0x7F, "⌂"},
    {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"}, {0xB3, "│"},      {0xBA, "║"}, {0xC4, "─"},
    {0xC9, "╔"}, {0xCD, "═"}, {0xD9, "┘"}, {0xDB, "█"},      {0xE1, "ß"}, {0xE6, "µ"},
    {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
};

TEST(Cp437, ShowsTheChartGlyphs) {
    for (const auto& c : kGlyphs)
        EXPECT_EQ(cp437ToUtf8(c.character), std::string_view(c.utf8)) << int{c.character};
}

TEST(Cp437, EveryByteButZeroComesBackFromItsGlyph) {
    for (int c = 1; c < 256; ++c) {
        auto back = unicodeToCp437(kCp437ToUnicode[static_cast<std::size_t>(c)]);
        ASSERT_TRUE(back.has_value()) << c;
        EXPECT_EQ(*back, c);
    }
    // 0x00 merely looks like a space; typed spaces are 0x20.
    EXPECT_EQ(unicodeToCp437(U' '), 0x20);
}

TEST(Cp437, SendsNoTerminalControls) {
    for (char32_t scalar : kCp437ToUnicode) {
        EXPECT_GE(scalar, 0x20u);
        EXPECT_FALSE(scalar >= 0x7F && scalar <= 0x9F) << static_cast<unsigned>(scalar);
    }
}

TEST(Cp437, TextWithoutACodePageFormIsRefused) {
    EXPECT_FALSE(unicodeToCp437(U'€').has_value());
    // The argument is a Unicode scalar: U+001B is the escape control, while byte 0x1B stands for
    // the left arrow.
    EXPECT_FALSE(unicodeToCp437(0x1B).has_value());
}

struct Utf8TextCase {
    const char* label;
    const char* utf8;
    const char* cp437;
};
// The count of question marks matters: the two bytes of the overlong slash give two, while the
// three-byte surrogate and the cut-off sequence give one each.
const Utf8TextCase kUtf8Texts[] = {
    {"ASCII stays", "Strings 2", "Strings 2"},
    {"e acute and the box corner", "caf\xC3\xA9 \xE2\x95\x94", "caf\x82 \xC9"},
    {"no form in the code page",
     "\xE2\x82\xAC"
     "5",
     "?5"},
    {"a control character", "a\tb", "a?b"},
    {"a stray continuation byte", "a\x80z", "a?z"},
    {"an overlong slash", "\xC0\xAFx", "??x"},
    {"a surrogate", "\xED\xA0\x80!", "?!"},
    {"cut at the end", "ok\xE2\x82", "ok?"},
};

TEST(Cp437, Utf8TextComesInTheCodePage) {
    for (const Utf8TextCase& c : kUtf8Texts) EXPECT_EQ(utf8ToCp437(c.utf8), c.cp437) << c.label;
}

}  // namespace
}  // namespace tram::platform
