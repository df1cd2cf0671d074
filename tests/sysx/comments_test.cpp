// Comments text: plain text files turned into notepad text, and the text kept whole.
#include "sysx/comments.h"

#include <gtest/gtest.h>

#include <string>

#include "store/heapmem.h"
#include "support/test_state.h"

namespace tram::sysx {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct FileCase {
    const char* label;
    std::string file;
    std::uint32_t capacity;
    std::string text;  // without the final zero
    bool truncated;
};

// The capacity limits the text to three characters fewer: with 8, "abcdefgh" keeps "abcde" and
// counts as truncated, while "abcde" fits whole. A newline is added even where the file already
// ends in one, which is why "two\r\n" gives two.
TEST(NotepadTextFromFile, TurnsTextFilesIntoNotepadLines) {
    const std::string line77(77, 'a');
    const FileCase cases[] = {
        {"empty file", "", 100, "\n", false},
        {"CR before LF dropped", "one\r\ntwo\r\n", 100, "one\ntwo\n\n", false},
        {"lone CR kept", "a\rb", 100, "a\rb\n", false},
        {"stops at 0x1A",
         "kept\x1A"
         "dropped",
         100, "kept\n", false},
        {"77 characters stay one line", line77 + "\n", 200, line77 + "\n\n", false},
        {"78 characters are split", line77 + "bc", 200, line77 + "\nbc\n", false},
        {"capacity less 3 characters", "abcdefgh", 8, "abcde\n", true},
        {"exactly fits", "abcde", 8, "abcde\n", false},
    };
    for (const auto& c : cases) {
        NotepadText t = notepadTextFromFile(bytesOf(c.file), c.capacity);
        // The count-and-character constructor adds a real zero character; appending the literal
        // "\0" would add nothing.
        EXPECT_EQ(t.text, c.text + std::string(1, '\0')) << c.label;
        EXPECT_EQ(t.truncated, c.truncated) << c.label;
    }
}

class Comments : public test::StateTest {};

TEST_F(Comments, NewSongHasTheEmptyTextWithoutABlock) {
    // The initial text has length 2 yet takes no handle, so a block exists only once text has been
    // set.
    EXPECT_EQ(commentsLength(), 2);
    EXPECT_EQ(store::handlesInUse(), 0);
    ASSERT_TRUE(setCommentsText(bytesOf("note\n")));
    // Five characters and the final zero; no extra newline is added on this path.
    EXPECT_EQ(commentsLength(), 6);
    EXPECT_EQ(store::handlesInUse(), 1);
    resetComments();
    EXPECT_EQ(commentsLength(), 2);
    EXPECT_EQ(store::handlesInUse(), 0);
}

}  // namespace
}  // namespace tram::sysx
