// View > Comments: the song's comments edited in the notepad and kept as its text.
#include "views/comments_notepad.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/message.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "sysx/comments.h"

namespace tram::views {
namespace {

namespace keys = platform::key_codes;
using namespace std::literals;

class Comments : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_EQ(screen::createMessageLine(), 1);
    }
    static std::string text() {
        auto bytes = sysx::commentsBytes();
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(Comments, AnEmptyTextIsEditedAndKept) {
    platform::scriptKeys("Take 3");
    platform::scriptKey(keys::Return);
    platform::scriptKeys("with strings");
    platform::scriptKey(keys::AltX);
    commentsNotepad();
    EXPECT_EQ(text(), "Take 3\nwith strings\n\0"s);
    EXPECT_EQ(sysx::commentsLength(), text().size());
    EXPECT_TRUE(store::isWorkChanged());
}

// A work file's comments are kept as read until the notepad opens them.
TEST_F(Comments, LongLinesAreSplitWhenTheNotepadOpensThem) {
    ASSERT_TRUE(sysx::setCommentsText(std::vector<std::uint8_t>(78, 'c')));
    EXPECT_EQ(sysx::commentsLength(), 80u);
    platform::scriptKey(keys::F10);
    commentsNotepad();
    EXPECT_EQ(text(), std::string(77, 'c') + "\nc\n\0"s);
}

}  // namespace
}  // namespace tram::views
