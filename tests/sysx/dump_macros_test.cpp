// The macro file's rules, each refusal, and how a request is filled in as it goes out.
#include "sysx/dump_macros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tram::sysx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Views the characters as bytes without copying them, so the text has to outlive the call. The
// length goes along with the pointer, so the parser is given an empty text as zero bytes and not
// as a missing terminator.
Result<std::vector<DumpMacro>> parse(std::string_view text) {
    return parseDumpMacros(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The entries of want stand in file order. Each gives the name, the request bytes and the two ends
// of the range, which are 0 and 0 when the line has no range.
struct AcceptCase {
    const char* label;
    std::string file;
    std::vector<DumpMacro> want;
};
// Placeholder bytes such as FF and FD stay in the parsed request as they are; filling them in is
// fillRequest's work. The longest line allowed is 128 characters without its line feed: 2 quotes,
// 117 letters and the 9 characters of " F0 01 F7". In the code page 437 case é becomes 0x82, and
// the euro sign, which that page lacks, becomes a question mark. In "\x1Agarbage" the escape ends
// before the g because g is no hex digit; a word starting with a to f there would be read into the
// escape.
const AcceptCase kAccepted[] = {
    {"one macro", "\"DX\" F0 43 20 09 F7\n", {{"DX", {0xF0, 0x43, 0x20, 0x09, 0xF7}, 0, 0}}},
    {"range and lower-case hex",
     "\"Banks\" /0 3/ f0 43 20 ff f7\n",
     {{"Banks", {0xF0, 0x43, 0x20, 0xFF, 0xF7}, 0, 3}}},
    {"blanks inside the slashes and tabs between words",
     "\"R\"\t/ 5\t9 /\tF0\t01\tF7\n",
     {{"R", {0xF0, 0x01, 0xF7}, 5, 9}}},
    {"range of one value", "\"R\" /127 127/ F0 F7\n", {{"R", {0xF0, 0xF7}, 127, 127}}},
    {"leading zeros in a word", "\"Z\" 0F0 007 0F7\n", {{"Z", {0xF0, 0x07, 0xF7}, 0, 0}}},
    {"comments, blank lines and blanks before ;",
     "; first\n\n   \t; indented\n\t\n\"A\" F0 F7\n",
     {{"A", {0xF0, 0xF7}, 0, 0}}},
    {"CR before LF dropped",
     "\"A\" F0 F7\r\n\"B\" F0 01 F7\r\n",
     {{"A", {0xF0, 0xF7}, 0, 0}, {"B", {0xF0, 0x01, 0xF7}, 0, 0}}},
    {"last line without a line feed",
     "\"A\" F0 F7\n\"B\" F0 F7",
     {{"A", {0xF0, 0xF7}, 0, 0}, {"B", {0xF0, 0xF7}, 0, 0}}},
    {"0x1A ends the file",
     "\"A\" F0 F7\n\x1Agarbage that is no macro\n",
     {{"A", {0xF0, 0xF7}, 0, 0}}},
    {"FC with its two bytes",
     "\"K\" F0 41 FC 10 FD F7\n",
     {{"K", {0xF0, 0x41, 0xFC, 0x10, 0xFD, 0xF7}, 0, 0}}},
    {"empty name", "\"\" F0 F7\n", {{"", {0xF0, 0xF7}, 0, 0}}},
    {"name in UTF-8 comes in code page 437",
     "\"Caf\xC3\xA9 \xE2\x82\xAC\" F0 F7\n",
     {{"Caf\x82 ?", {0xF0, 0xF7}, 0, 0}}},
    {"a broken UTF-8 byte is a question mark", "\"a\xFFz\" F0 F7\n", {{"a?z", {0xF0, 0xF7}, 0, 0}}},
    {"a line of exactly 128 characters",
     "\"" + std::string(117, 'n') + "\" F0 01 F7\n",
     {{std::string(117, 'n'), {0xF0, 0x01, 0xF7}, 0, 0}}},
    {"nothing at all", "", {}},
};

TEST(DumpMacroFile, AcceptsEveryRule) {
    for (const AcceptCase& c : kAccepted) {
        auto got = parse(c.file);
        // An assertion and not an expectation, because *got below needs a result. The error is
        // read only when the check fails, since gtest evaluates the streamed message only then.
        ASSERT_TRUE(got.ok()) << c.label << ": " << got.error().detail;
        EXPECT_EQ(*got, c.want) << c.label;
    }
}

// A refusal is checked by its code, the same for each case, and by its detail, which names the
// line counted from 1.
struct RefuseCase {
    const char* label;
    std::string file;
    const char* line;  // the detail
};
const RefuseCase kRefused[] = {
    {"no quotes", "DX F0 F7\n", "line 1"},
    {"closing quote missing", "\"DX F0 F7\n", "line 1"},
    {"first byte not F0", "\"A\" F1 F7\n", "line 1"},
    {"no F7 at the end", "\"A\" F0 43 20\n", "line 1"},
    {"no bytes at all", "\"A\"\n", "line 1"},
    {"F0 alone", "\"A\" F0\n", "line 1"},
    {"a word that is not hex", "\"A\" F0 4G F7\n", "line 1"},
    {"a hex word above FF", "\"A\" F0 100 F7\n", "line 1"},
    {"a long hex word above FF", "\"A\" F0 FFFFFFFFFFFFFFFFFFFF F7\n", "line 1"},
    {"range above 127", "\"A\" /0 200/ F0 FF F7\n", "line 1"},
    {"a long decimal", "\"A\" /0 99999999999999999999/ F0 FF F7\n", "line 1"},
    {"range backwards", "\"A\" /3 0/ F0 FF F7\n", "line 1"},
    {"range without its second number", "\"A\" /3/ F0 FF F7\n", "line 1"},
    {"range without its closing slash", "\"A\" /0 3 F0 FF F7\n", "line 1"},
    {"range numbers run together", "\"A\" /0,3/ F0 FF F7\n", "line 1"},
    {"negative range", "\"A\" /-1 3/ F0 FF F7\n", "line 1"},
    {"FC right before F7", "\"A\" F0 FC F7\n", "line 1"},
    {"FC with one byte before F7", "\"A\" F0 FC 10 F7\n", "line 1"},
    {"FC followed by FC", "\"A\" F0 FC FC 10 20 F7\n", "line 1"},
    {"FC with an F7 among its bytes", "\"A\" F0 FC 10 F7 20 F7\n", "line 1"},
    {"a line of 129 characters", "\"" + std::string(118, 'n') + "\" F0 01 F7\n", "line 1"},
    {"the line number of a later line", "; ok\n\"A\" F0 F7\n\n\"B\" F0 01\n", "line 4"},
    {"a bad last line without a line feed", "\"A\" F0 F7\n\"B\" F0", "line 2"},
};

TEST(DumpMacroFile, RefusesEveryViolation) {
    for (const RefuseCase& c : kRefused) {
        auto got = parse(c.file);
        // Stops at a case that was wrongly accepted, as there would be no error to read in the two
        // checks that follow.
        ASSERT_FALSE(got.ok()) << c.label;
        EXPECT_EQ(got.error().code, kMacroSyntaxError) << c.label;
        EXPECT_EQ(got.error().detail, c.line) << c.label;
    }
}

TEST(DumpMacroFile, TheTableAlwaysStartsWithThePanelEntry) {
    // The table is a global that other tests share, so this test resets it both before it looks
    // and after it is done.
    resetDumpMacros();
    ASSERT_EQ(dumpMacros.macros.size(), 1u);
    EXPECT_EQ(dumpMacros.macros[0].name, "<You start dump on front panel>");
    EXPECT_TRUE(dumpMacros.macros[0].request.empty());
    // The installed macros follow the panel entry, so two of them make three entries, and "B",
    // second in the list, is found at index 2.
    installDumpMacros({{"A", {0xF0, 0xF7}, 0, 0}, {"B", {0xF0, 0x01, 0xF7}, 1, 2}});
    ASSERT_EQ(dumpMacros.macros.size(), 3u);
    EXPECT_EQ(dumpMacros.macros[0].name, "<You start dump on front panel>");
    EXPECT_EQ(dumpMacros.macros[2].name, "B");
    resetDumpMacros();
}

// The channel is given as the user counts it, from 1, while patch and counter go into the request
// unchanged.
struct FillCase {
    const char* label;
    Bytes request;
    int channel;
    int patch;
    int counter;
    Bytes want;
};
// FC vanishes from the output together with its two operands, which are filled in first, then ORed
// into a single byte and masked with 0x7F. Channel 3 gives 0x02, and 0x10 | 0x02 is 0x12; patch
// 0x40 and counter 0x05 give 0x45; 0x90 | 0x01 is 0x91, which the mask turns into 0x11. Bytes
// after the first F7 are not copied.
const FillCase kFills[] = {
    {"no placeholders", {0xF0, 0x43, 0x20, 0x09, 0xF7}, 1, 0, 0, {0xF0, 0x43, 0x20, 0x09, 0xF7}},
    {"channel is the answer minus 1", {0xF0, 0xFD, 0xF7}, 16, 0, 0, {0xF0, 0x0F, 0xF7}},
    {"unit 32", {0xF0, 0xFD, 0xF7}, 32, 0, 0, {0xF0, 0x1F, 0xF7}},
    {"patch", {0xF0, 0x7E, 0xFE, 0xF7}, 1, 127, 0, {0xF0, 0x7E, 0x7F, 0xF7}},
    {"counter", {0xF0, 0x43, 0x20, 0xFF, 0xF7}, 1, 0, 2, {0xF0, 0x43, 0x20, 0x02, 0xF7}},
    {"FC ORs 10 with channel 3",
     {0xF0, 0x41, 0xFC, 0x10, 0xFD, 0xF7},
     3,
     0,
     0,
     {0xF0, 0x41, 0x12, 0xF7}},
    {"FC with two placeholders", {0xF0, 0xFC, 0xFE, 0xFF, 0xF7}, 1, 0x40, 0x05, {0xF0, 0x45, 0xF7}},
    {"FC result masked to 7 bits", {0xF0, 0xFC, 0x90, 0x01, 0xF7}, 1, 0, 0, {0xF0, 0x11, 0xF7}},
    {"stops at the first F7", {0xF0, 0x01, 0xF7, 0x02, 0xF7}, 1, 0, 0, {0xF0, 0x01, 0xF7}},
};

TEST(DumpRequest, PlaceholdersAreFilledAsTheRequestGoesOut) {
    for (const FillCase& c : kFills)
        EXPECT_EQ(fillRequest(c.request, c.channel, c.patch, c.counter), c.want) << c.label;
}

// FD in the request calls for the channel and FE for the patch. FF calls for neither, since its
// value is the counter and not an answer.
TEST(DumpRequest, TheQuestionsFollowThePlaceholders) {
    const DumpMacro both{"x", {0xF0, 0xFD, 0xFE, 0xF7}, 0, 0};
    const DumpMacro counterOnly{"x", {0xF0, 0xFF, 0xF7}, 0, 3};
    EXPECT_TRUE(needsChannel(both));
    EXPECT_TRUE(needsPatch(both));
    EXPECT_FALSE(needsChannel(counterOnly));
    EXPECT_FALSE(needsPatch(counterOnly));
}

// The file the program ships must itself read without a syntax error.
TEST(DumpMacroFile, TheShippedFileReads) {
    // The path is joined by the compiler from adjacent literals, so TRAM_SOURCE_DIR must be a
    // string literal. Binary mode hands the parser the line ends and any 0x1A unchanged.
    std::FILE* f = std::fopen(TRAM_SOURCE_DIR "/data/dump_macros.sxt", "rb");
    ASSERT_NE(f, nullptr);
    Bytes bytes;
    // c stays an int until after the comparison; narrowed to a char first, a 0xFF byte could be
    // taken for EOF.
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
        bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    auto got = parseDumpMacros(bytes);
    ASSERT_TRUE(got.ok()) << got.error().detail;
    // An empty file also parses without an error, to no macros, so the number is checked as well.
    EXPECT_GE(got->size(), 5u);
}

}  // namespace
}  // namespace tram::sysx
