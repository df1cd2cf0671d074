/*
 * Checks the message line, the question boxes and the notices by queuing the answer keys first and
 * reading the picture afterwards. Box widths come from the snapshot, and each of those scripts
 * puts an idle step before the answer key, while the box is still open.
 */
#include "screen/message.h"

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/term_session.h"
#include "screen/keyboard.h"

namespace tram::screen {
namespace {

namespace keys = platform::key_codes;

class Boxes : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_EQ(createMessageLine(), 1);
    }
    // The width of the box whose top frame is on row 9.
    int boxWidth() {
        // Looks for the two top corners and counts both: corners at columns 20 and 52 give 52 - 20
        // + 1 = 33.
        const std::string& top = test::snapshot().rows[9];
        return static_cast<int>(top.rfind('\xbb') - top.find('\xc9')) + 1;
    }
};

TEST_F(Boxes, QuestionBoxWidthFollowsTheMessage) {
    platform::scriptIdle(1);
    platform::scriptKeys("y");
    EXPECT_EQ(askYesNo("Ten chars!", 1), 1);
    EXPECT_EQ(boxWidth(), 33);
    // Dropping the first picture keeps its width from passing for the second one's.
    test::snapshot() = {};
    platform::scriptIdle(1);
    platform::scriptKey(keys::Return);
    EXPECT_EQ(askYesNo(std::string(40, 'm'), 0), 0);
    // 40 characters give 40 + 6 = 46. Ten would give 16 by the same sum, but the box above is 33
    // wide, so short messages meet a minimum.
    EXPECT_EQ(boxWidth(), 46);
}

TEST_F(Boxes, LongQuestionsFitEightyColumnsKeepingAPathsTail) {
    platform::scriptIdle(1);
    platform::scriptKey(keys::Escape);
    const std::string path = "Overwrite /home/user/" + std::string(80, 'd') + "/song.wrk?";
    EXPECT_EQ(askYesNo(path, 1), -1);
    EXPECT_EQ(boxWidth(), 79);
    EXPECT_NE(test::snapshot().rows[10].find("/song.wrk?"), std::string::npos);
}

TEST_F(Boxes, NotImplementedWaitsForOneWholeKey) {
    platform::scriptKey(keys::F5);
    platform::scriptKeys("x");
    notImplemented();
    // F5 must end the wait as a single key and leave x unread.
    EXPECT_EQ(readKey(), 'x');
    EXPECT_EQ(test::screenRowText(24).substr(0, 8), "Trambelo");
}

TEST_F(Boxes, PleaseWaitShowsOnceAndGoesAtTheNextRedraw) {
    showPleaseWait();
    // 17 columns at row 11, column 31; the text at (1, 2).
    EXPECT_EQ(test::screenRowText(12).substr(33, 13), " please wait ");
    EXPECT_EQ(test::screenAttribute(12, 33), 0xF0);  // blinking black on light grey
    redrawScreen();
    EXPECT_EQ(test::screenRowText(12).find("please"), std::string::npos);
}

TEST_F(Boxes, BellMessagesBlinkBrightWhite) {
    showMessage("\aDisk full");
    EXPECT_EQ(test::screenRowText(24).substr(0, 9), "Disk full");
    // 0x8F is blink 0x80 plus bright white 0x0F. The bell character takes no column, so the text
    // still starts at 0.
    EXPECT_EQ(test::screenAttribute(24, 0), 0x8F);
    showMessage("plain %d", 7);
    EXPECT_EQ(test::screenAttribute(24, 0), 0x07);
}

}  // namespace
}  // namespace tram::screen
