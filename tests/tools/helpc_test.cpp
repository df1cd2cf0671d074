// The help compiler as the build runs it: sources in, TRAMBELO.HLP bytes or
// "file:line: message" faults out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"  // shellQuoted

namespace tram {
namespace {

namespace fs = std::filesystem;

// Result of one helpc run. status is the raw value from std::system, which is why the tests
// compare it only with zero. hasOutput is kept apart from bytes because a missing file and an
// empty one both leave bytes empty.
struct Compiled {
    int status = -1;
    std::string errors;
    bool hasOutput = false;
    std::string bytes;
};

class HelpCompiler : public ::testing::Test {
  protected:
    // A fatal assertion here keeps the test body from running. Without it a missing binary would
    // also give a non-zero status and no output, the very signs a refusal is checked by.
    void SetUp() override {
        helpc_ = fs::path(TRAM_BINARY_DIR) / "helpc";
        ASSERT_TRUE(fs::exists(helpc_)) << "helpc is not built in " << TRAM_BINARY_DIR;
    }
    // Writes the sources (name, text) and compiles them into out.hlp.
    Compiled compile(const std::vector<std::pair<std::string, std::string>>& sources) {
        // The output path goes first, then the sources in the order given. Each path is quoted on
        // its own, so a blank in the temporary directory cannot split an argument.
        std::string command = test::shellQuoted(helpc_.string()) + " " +
                              test::shellQuoted((dir / "out.hlp").string());
        for (const auto& [name, text] : sources) {
            test::writeFileText(dir / name, text);
            command += " " + test::shellQuoted((dir / name).string());
        }
        // The shell empties errors.txt at the start of each run, so faults from an earlier
        // compile() in the same test are not read again.
        command += " 2>" + test::shellQuoted((dir / "errors.txt").string());
        Compiled c;
        c.status = std::system(command.c_str());
        c.errors = test::readFileText(dir / "errors.txt");
        c.hasOutput = fs::exists(dir / "out.hlp");
        if (c.hasOutput) c.bytes = test::readFileText(dir / "out.hlp");
        // Removed only after it has been read, so the next compile() cannot mistake this output
        // for its own. A file placed there before the call is still present when helpc starts.
        fs::remove(dir / "out.hlp");
        return c;
    }
    test::TempDir dir;
    fs::path helpc_;
};

// Low byte first: 300 is 0x012C and gives 2C 01. The braces choose the character list constructor,
// so zero bytes are kept and the length is always 2. v must fit in 16 bits.
std::string le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string le32(unsigned v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}
// One entry of 36 bytes: the name filled up with NULs to 34, then the topic number. The name must
// not exceed 34 bytes or the unsigned subtraction wraps; the longest name helpc accepts, 31,
// leaves three NULs.
std::string indexEntry(const std::string& name, unsigned number) {
    return name + std::string(34 - name.size(), '\0') + le16(number);
}

// Topic 0 has two names, two pages and a related topic; topic 1 has none.
const char* kSmallSource =
    "@# a comment\n"
    "@ B\n"
    "@ A\n"
    "x|y|\n"
    "@page\n"
    "z\n"
    "\n"
    "~\n"
    "C\n"
    "\n"
    "@ C\n"
    "c\n"
    "~\n";

TEST_F(HelpCompiler, WritesTheLayoutTheReaderExpects) {
    const Compiled c = compile({{"small.txt", kSmallSource}});
    ASSERT_EQ(c.status, 0) << c.errors;
    // N = 3; names in byte order; table at 2 + 3 × 36 = 110; texts at 110 + 2 × 8 = 126.
    const std::string text0 = "x|y|\r\n\fz\r\n~C\r\n";  // 14 bytes: the FF right after the CR LF
    // With no related names the text stops at the tilde, without a CR LF after it: 3 + 1 = 4
    // bytes.
    const std::string text1 = "c\r\n~";
    // The leading 3 counts names, not topics: A and B both carry number 0. The table then holds an
    // offset and a length for each of the two topics, the second text starting at 126 + 14 = 140.
    const std::string want = le16(3) + indexEntry("A", 0) + indexEntry("B", 0) +
                             indexEntry("C", 1) + le32(126) + le32(14) + le32(140) + le32(4) +
                             text0 + text1;
    EXPECT_EQ(c.bytes, want);
}

TEST_F(HelpCompiler, SameSourcesGiveTheSameBytesInAnyOrder) {
    // Z names A as related, and only the other source defines A, so names have to be resolved
    // across all sources, even when this one is given first.
    const std::string other = "@ Z\nLast.\n~\nA\n";
    const Compiled first = compile({{"a.txt", kSmallSource}, {"b.txt", other}});
    const Compiled again = compile({{"a.txt", kSmallSource}, {"b.txt", other}});
    // Only the first status is checked. A later run that fails and writes nothing has empty bytes,
    // which the comparisons below catch.
    ASSERT_EQ(first.status, 0) << first.errors;
    EXPECT_EQ(first.bytes, again.bytes);
    // Given the other way round on the command line: still the same file.
    const Compiled swapped = compile({{"b.txt", other}, {"a.txt", kSmallSource}});
    EXPECT_EQ(first.bytes, swapped.bytes);
}

TEST_F(HelpCompiler, AcceptsFullPagesAndLinesWhereBarsTakeNoColumn) {
    std::string page = "@ FULL\n";
    // Both limits at once: 18 lines, each 70 characters long but only 68 columns wide. One more
    // line or column is refused in the table below.
    for (int i = 0; i < 18; ++i) page += "|" + std::string(68, 'w') + "|\n";
    page += "~\n";
    const Compiled c = compile({{"full.txt", page}});
    EXPECT_EQ(c.status, 0) << c.errors;
}

// An FF just before the "~" would show an empty page before the related topics.
TEST_F(HelpCompiler, APageBreakWithNothingAfterItIsNotWritten) {
    const Compiled c = compile({{"tail.txt", "@ A\none\n\n@page\n\n~\n"}});
    ASSERT_EQ(c.status, 0) << c.errors;
    const std::string text = "one\r\n~";
    // Guards the subtraction below, which would wrap if the output were shorter than the expected
    // text.
    ASSERT_GE(c.bytes.size(), text.size());
    EXPECT_EQ(c.bytes.substr(c.bytes.size() - text.size()), text);
    // The ending alone would not show extra bytes earlier in the file. One name and one topic give
    // 2 + 36 + 8 + 6 = 52 bytes, so the blank lines around the break are gone as well.
    EXPECT_EQ(c.bytes.size(), 2u + 36 + 8 + text.size());
}

// line counts from 1 and is where the fault must be reported; message is a fragment of the
// expected text, not the whole of it.
struct RefusalCase {
    const char* label;
    std::string source;
    int line;
    const char* message;
};
std::string lines(int count, const std::string& text) {
    std::string s;
    for (int i = 0; i < count; ++i) s += text + "\n";
    return s;
}
std::string related(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "R\n";
    return s;
}
const RefusalCase kRefusals[] = {
    {"lower case name", "@ File\n~\n", 1, "lower case"},
    {"name of 32 bytes", "@ " + std::string(32, 'N') + "\n~\n", 1, "longer than 31"},
    {"tilde in a name", "@ A~B\n~\n", 1, "'~' in a topic name"},
    {"leading blank", "@  A\n~\n", 1, "leading or trailing blank"},
    {"trailing blank", "@ A \n~\n", 1, "leading or trailing blank"},
    {"control byte in a name", "@ A\x01\n~\n", 1, "control character"},
    {"duplicate name", "@ A\n~\n@ B\n@ A\n~\n", 4, "duplicate name"},
    {"page of 19 lines", "@ A\n" + lines(19, "t") + "~\n", 20, "longer than 18 lines"},
    {"line of 69 columns", "@ A\n" + std::string(69, 'c') + "\n~\n", 2, "longer than 68"},
    {"odd number of bars", "@ A\n|on\n~\n", 1, "odd number of '|'"},
    {"no tilde", "@ A\ntext\n", 1, "no '~'"},
    {"two tildes", "@ A\ntext\n~\n~\n", 4, "second '~'"},
    {"tilde inside the text", "@ A\na ~ b\n~\n", 2, "'~' in the text"},
    {"sixteen related names", "@ R\n~\n" + related(16), 18, "more than 15"},
    {"related name not defined", "@ A\n~\nNOWHERE\n", 3, "not defined"},
    {"help on help as related", "@ A\n~\nHELP USING HELP!\n", 3, "always offered"},
    {"tab", "@ A\n\tindented\n~\n", 2, "tab"},
    {"form feed typed in", "@ A\none\x0ctwo\n~\n", 2, "control character"},
    {"no code page 437 form", "@ A\nsnow \xe2\x98\x83\n~\n", 2, "no code page 437 form"},
    {"malformed UTF-8", "@ A\nbad \xff byte\n~\n", 2, "malformed UTF-8"},
    {"text before any topic", "stray\n@ A\n~\n", 1, "before the first"},
    {"unknown directive", "@ A\n@pagebreak\n~\n", 2, "unknown '@' line"},
};

TEST_F(HelpCompiler, RefusesEachMalformedSourceNamingFileAndLine) {
    for (const RefusalCase& r : kRefusals) {
        const Compiled c = compile({{"bad.txt", r.source}});
        EXPECT_NE(c.status, 0) << r.label;
        EXPECT_FALSE(c.hasOutput) << r.label;
        const std::string where = "bad.txt:" + std::to_string(r.line) + ": ";
        EXPECT_NE(c.errors.find(where), std::string::npos) << r.label << "\n" << c.errors;
        EXPECT_NE(c.errors.find(r.message), std::string::npos) << r.label << "\n" << c.errors;
    }
}

TEST_F(HelpCompiler, AFailedRunLeavesNoStaleOutput) {
    // The old file is there before helpc starts, and compile() looks for it before its own
    // removal, so a false hasOutput means that the failed run itself took it away.
    test::writeFileText(dir / "out.hlp", "old");
    const Compiled c = compile({{"bad.txt", "@ a\n~\n"}});
    EXPECT_NE(c.status, 0);
    EXPECT_FALSE(c.hasOutput);
}

}  // namespace
}  // namespace tram
