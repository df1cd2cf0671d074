// A bank's bytes as the hex text the notepad edits, and the text read back.
#include "sysx/sysex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tram::sysx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::literals;

// The expected texts use the s suffix because a plain literal turned into a string would end at
// its first zero byte and lose the terminator.
struct TextCase {
    const char* label;
    Bytes bytes;
    std::string text;  // zero byte included
};
// A byte takes three characters, two digits and a blank, and an F7 adds a line break and an empty
// line: four bytes give 12 + 2 + 1 = 15 characters with the zero. The empty bank is the exception,
// a ready frame to edit without a blank before its line break.
const TextCase kTexts[] = {
    {"empty bank", {}, "f0 f7\n\0"s},
    {"one message", {0xF0, 0x41, 0x10, 0xF7}, "f0 41 10 f7 \n\n\0"s},
    {"two messages, an empty line after each",
     {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7},
     "f0 41 10 f7 \n\nf0 43 f7 \n\n\0"s},
    {"sixteen bytes to a line",
     {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x7F, 0xF7},
     "f0 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n7f f7 \n\n\0"s},
    {"bytes without an F7 end their line", {0xF0, 0x7F}, "f0 7f \n\0"s},
};

TEST(SysexText, BytesBecomeHexLines) {
    for (const TextCase& c : kTexts) {
        EXPECT_EQ(sysexText(c.bytes), c.text) << c.label;
        // The size is worked out apart from the text, so both must agree, the zero byte included.
        EXPECT_EQ(sysexTextSize(c.bytes), c.text.size()) << c.label;
    }
}

// 65,535 bytes give 196,605 characters and a line break per 16 bytes: past 16 bits.
TEST(SysexText, TheSizeOfALargeBankIsCountedWithoutWrapping) {
    Bytes bank(65535, 0x01);
    bank.front() = 0xF0;
    bank.back() = 0xF7;
    // 4095 full lines of 16 bytes leave 15 bytes over. The three ones are the break after those,
    // the empty line and the zero byte, 200,703 in all.
    EXPECT_EQ(sysexTextSize(bank), 65535u * 3 + 4095 + 1 + 1 + 1);
}

struct ReadCase {
    const char* label;
    std::string text;
    SysexTextProblem problem;
    Bytes bytes;
};
// Words are judged by their length and not only by their value: 0f0 is refused here although it
// would fit a byte. On a problem no bytes are returned.
const ReadCase kReads[] = {
    {"the edited empty text", "f0 f7\n\0"s, SysexTextProblem::None, {0xF0, 0xF7}},
    {"any white space, either case",
     "F0\t41\n\n 0a  \r\nf7\n\0"s,
     SysexTextProblem::None,
     {0xF0, 0x41, 0x0A, 0xF7}},
    {"one digit is a byte", "f0 1 f7\n\0"s, SysexTextProblem::None, {0xF0, 0x01, 0xF7}},
    {"reading stops at the zero", "f0 f7\n\0zz\n"s, SysexTextProblem::None, {0xF0, 0xF7}},
    {"three digits are a bad number", "f0 0f0 f7\n\0"s, SysexTextProblem::BadNumber, {}},
    {"a word that is not hex", "f0 4g f7\n\0"s, SysexTextProblem::BadNumber, {}},
    {"first byte not f0", "41 f7\n\0"s, SysexTextProblem::FirstNotF0, {}},
    {"nothing at all", "\n\0"s, SysexTextProblem::FirstNotF0, {}},
    {"last byte not f7", "f0 41\n\0"s, SysexTextProblem::LastNotF7, {}},
};

TEST(SysexText, TextReadsBackOrSaysWhy) {
    for (const ReadCase& c : kReads) {
        const SysexFromText got = sysexFromText(c.text, kSysexEditLimit);
        EXPECT_EQ(got.problem, c.problem) << c.label;
        EXPECT_EQ(got.bytes, c.bytes) << c.label;
    }
}

TEST(SysexText, MoreBytesThanTheLimitDoNotFit) {
    // The limit counts bytes and not characters: four fit a limit of 4 and a fifth does not. These
    // texts carry no zero byte, so the end of the string ends the reading too.
    EXPECT_EQ(sysexFromText("f0 01 02 f7", 4).problem, SysexTextProblem::None);
    EXPECT_EQ(sysexFromText("f0 01 02 03 f7", 4).problem, SysexTextProblem::TooBig);
}

TEST(SysexText, EveryByteValueSurvivesTheRoundTrip) {
    Bytes bank{0xF0};
    // The run includes F0 and F7 themselves, so the text gets extra line breaks in the middle,
    // which reading back must treat as plain white space.
    for (int b = 0; b < 256; ++b) bank.push_back(static_cast<std::uint8_t>(b));
    bank.push_back(0xF7);
    const SysexFromText back = sysexFromText(sysexText(bank), kSysexEditLimit);
    ASSERT_EQ(back.problem, SysexTextProblem::None);
    EXPECT_EQ(back.bytes, bank);
}

}  // namespace
}  // namespace tram::sysx
