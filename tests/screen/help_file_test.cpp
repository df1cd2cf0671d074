/*
 * Checks the help file reader from the raw bytes up: topic lookup, bounds of the tables, topic
 * text and the list of related names. Files are built in memory by hand and served through a
 * HelpByteSource; readHelpTables turns them into tables, which findHelpTopic searches and whose
 * spans HelpTextReader reads byte by byte. Damaged input has two outcomes here: tables that do not
 * fit or cannot be read refuse the file, while a bad text span or a failed text read just shortens
 * the text.
 */
#include "screen/help_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hand_help_file.h"

namespace tram::screen {
namespace {

using Bytes = test::HelpBytes;
using test::HandEntry;
using test::HandTopic;
Bytes handFile(const std::vector<HandEntry>& entries, const std::vector<HandTopic>& topics,
               const std::string& tail = {}) {
    return test::handHelpFile(entries, topics, tail);
}

// Refused tables and an unknown name both give nullopt, so the cases that want a number are the
// ones that prove the tables were read.
std::optional<int> lookUp(const Bytes& file, std::string_view name) {
    MemoryHelpSource source(file);
    const std::optional<HelpTables> tables = readHelpTables(source);
    if (!tables) return std::nullopt;
    return findHelpTopic(*tables, name);
}

struct LookupCase {
    const char* label;
    std::vector<HandEntry> entries;
    std::string name;
    std::optional<int> want;
};
// The lookup cases use topic numbers up to 1, so two empty topics are enough. A case with a higher
// number needs a longer table, or the whole file is refused.
const std::vector<HandTopic> kTwoTopics = {{0, 0}, {0, 0}};
const LookupCase kLookupCases[] = {
    {"one entry, itself", {{"FILE LOAD", 1}}, "FILE LOAD", 1},
    {"one entry, a name sorting before it", {{"FILE LOAD", 1}}, "EDIT", std::nullopt},
    {"one entry, a name sorting after it", {{"FILE LOAD", 1}}, "VIEW", std::nullopt},
    {"one entry, its prefix", {{"FILE LOAD", 1}}, "FILE", std::nullopt},
    {"one entry, longer than it", {{"FILE LOAD", 1}}, "FILE LOADS", std::nullopt},
    {"first of three", {{"A", 0}, {"M", 1}, {"Z", 0}}, "A", 0},
    {"last of three", {{"A", 0}, {"M", 1}, {"Z", 0}}, "Z", 0},
    {"between entries", {{"A", 0}, {"M", 1}, {"Z", 0}}, "N", std::nullopt},
    {"before every entry", {{"B", 0}, {"M", 1}, {"Z", 0}}, "A", std::nullopt},
    {"after every entry", {{"B", 0}, {"M", 1}, {"Z", 0}}, "ZZ", std::nullopt},
    // Unsigned order: a byte above 0x7F sorts after "Z".
    {"high byte sorts last", {{"A", 0}, {"Z", 1}, {"\x80X", 0}}, "\x80X", 0},
    {"several names, one topic", {{"KEYS", 1}, {"TERMINAL", 1}}, "TERMINAL", 1},
    {"negative topic number", {{"A", -1}, {"B", 1}}, "A", std::nullopt},
    // Byte 33 ends a name even when it is not zero: bytes 0-32 are the name.
    {"byte 33 ends a name", {{std::string(34, 'Q'), 1}}, std::string(33, 'Q'), 1},
};

TEST(HelpFileIndex, BinarySearchByUnsignedBytes) {
    for (const LookupCase& c : kLookupCases) {
        const Bytes file = handFile(c.entries, kTwoTopics);
        EXPECT_EQ(lookUp(file, c.name), c.want) << c.label;
    }
}

TEST(HelpFileIndex, NamesAreTrimmedAndUpperCasedBeforeTheSearch) {
    // Blanks go from both ends, but the one between the words stays; a name of nothing but blanks
    // becomes empty.
    EXPECT_EQ(normalisedTopicName("  file Load   "), "FILE LOAD");
    EXPECT_EQ(normalisedTopicName("   "), "");
    EXPECT_EQ(normalisedTopicName("Rewind & record"), "REWIND & RECORD");
}

// The tables must lie inside the file; a short file is refused whole.
struct TablesCase {
    const char* label;
    Bytes file;
    bool isRead;
};
// The smallest file accepted is the two-byte count of zero. A count of 2 promises 72 bytes of
// index, far more than the two that follow it here.
const TablesCase kTablesCases[] = {
    {"empty file", {}, false},
    {"one byte", {1}, false},
    {"no entries", {0, 0}, true},
    {"index runs past the end", {2, 0, 'A', 0}, false},
    {"topic table runs past the end",
     [] {
         // The highest topic number sets the size of the table: number 3 means topics 0 to 3, so
         // 32 bytes, of which 31 are present.
         Bytes b = handFile({{"A", 3}}, {});
         b.resize(b.size() + 8 * 4 - 1);  // four entries needed, one byte short
         return b;
     }(),
     false},
    {"topic table exactly at the end", handFile({{"A", 1}}, {{0, 0}, {0, 0}}), true},
};

TEST(HelpFileTables, MustLieInsideTheFile) {
    for (const TablesCase& c : kTablesCases) {
        MemoryHelpSource source(c.file);
        EXPECT_EQ(readHelpTables(source).has_value(), c.isRead) << c.label;
    }
}

// Reads until the reader gives nothing more; the end of the span and a read error look the same
// from here.
std::string readAll(HelpByteSource& source, HelpTextSpan span) {
    HelpTextReader reader(source, span);
    std::string text;
    while (std::optional<std::uint8_t> c = reader.next()) text += static_cast<char>(*c);
    return text;
}

TEST(HelpFileTables, OffsetsAndLengthsAreClippedToTheFile) {
    // Header 2 + index 36 + table 3 × 8 = 62: the text "HELLO" starts there.
    const Bytes file = handFile({{"A", 2}}, {{62, 5}, {64, 1000}, {5000, 10}}, "HELLO");
    MemoryHelpSource source(file);
    const std::optional<HelpTables> tables = readHelpTables(source);
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->topics.size(), 3u);
    EXPECT_EQ(readAll(source, tables->topics[0]), "HELLO");
    // The file ends at byte 67, so of the 1000 bytes claimed from offset 64 three are left.
    EXPECT_EQ(readAll(source, tables->topics[1]), "LLO");
    // An offset beyond the end gives an empty topic; the other topics of the file stay readable.
    EXPECT_EQ(tables->topics[2].length, 0u);
    EXPECT_EQ(readAll(source, tables->topics[2]), "");
}

// A source whose reads fail from some offset on, as a bad disk would.
class FailingSource : public HelpByteSource {
  public:
    FailingSource(const Bytes& bytes, std::uint64_t failFrom)
        : bytes_(bytes), failFrom_(failFrom) {}
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // A read that crosses the limit fails whole, with no partial count; one that ends exactly
        // on it still succeeds.
        if (offset + out.size() > failFrom_) return std::nullopt;
        return MemoryHelpSource(bytes_).readAt(offset, out);
    }
    std::uint64_t size() const override { return bytes_.size(); }

  private:
    // A copy, because a test passes in a temporary that is gone after the constructor call.
    Bytes bytes_;
    std::uint64_t failFrom_;
};

TEST(HelpFileText, AReadErrorEndsTheTextAsIfTheLengthRanOut) {
    const Bytes file(1000, 'x');
    FailingSource source(file, 600);
    // Buffers of 256 bytes end at 256 and 512; the third would end at 768, past 600, so the 88
    // good bytes from 512 on are lost with it.
    EXPECT_EQ(readAll(source, {0, 1000}).size(), 512u);  // two whole buffers, then the error
    // The index entry ends at byte 38, so reading it must cross the limit of 10.
    FailingSource tables(handFile({{"A", 0}}, {{0, 0}}), 10);
    EXPECT_FALSE(readHelpTables(tables));  // a failed table read is a refusal
}

// Takes the text as it stands after the first tilde, which is why the first name in each case has
// none and the later ones do.
std::vector<std::string> relatedOf(const std::string& afterTilde) {
    const Bytes bytes(afterTilde.begin(), afterTilde.end());
    MemoryHelpSource source(bytes);
    HelpTextReader reader(source, {0, bytes.size()});
    return readRelatedNames(reader);
}

TEST(HelpFileText, RelatedNames) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(relatedOf("FILE LOAD\r\n~FILE SAVE\r\n"), (Names{"FILE LOAD", "FILE SAVE"}));
    EXPECT_EQ(relatedOf("A\r\nB\r\n"), Names{"A"}) << "a line without ~ ends the list";
    EXPECT_EQ(relatedOf("A\r\n~B"), (Names{"A", "B"})) << "the length running out ends it";
    EXPECT_EQ(relatedOf(""), Names{});
    const std::string long40(40, 'L');
    EXPECT_EQ(relatedOf(long40 + "\r\n~NEXT\r\n"), (Names{std::string(31, 'L'), "NEXT"}))
        << "a long name keeps 31 bytes and the rest of its line is skipped";
    std::string twenty;
    // Gives R1 to R20, each on its own line; the list stops at fifteen, so R16 to R20 are dropped.
    for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? "~R" : "R") + std::to_string(i) + "\r\n";
    const Names fifteen = relatedOf(twenty);
    ASSERT_EQ(fifteen.size(), 15u);
    EXPECT_EQ(fifteen.back(), "R15");
}

}  // namespace
}  // namespace tram::screen
