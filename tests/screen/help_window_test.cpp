/*
 * Runs the help window against small help files on a headless screen and checks what the user
 * would have seen at each prompt. A test installs a file, queues keys with an idle tick before
 * each, and calls showHelp, which returns once help has been left. During those idle ticks the
 * hook noteScreen copies the screen into the global seen, whose entries the tests then check in
 * order. The later tests check that help restores the screen, closes its file, and copes with
 * missing, odd or damaged files.
 */
#include "screen/help_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hand_help_file.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/window.h"
#include "support/headless_screen.h"
#include "support/temp_dir.h"

namespace tram::screen {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::key_codes;
using test::NamedText;

// What the terminal showed at each wait for input, each screen once.
struct SeenScreens {
    // Has the same index as attributes: noteScreen adds to both together.
    std::vector<std::string> texts;
    std::vector<std::vector<std::uint8_t>> attributes;  // row 1 of the help window, per screen
};
SeenScreens seen;

void noteScreen() {
    const std::string text = test::screenText();
    // Several waits on one prompt count once. Only the text is compared, so a change of colours
    // alone adds no entry.
    if (!seen.texts.empty() && seen.texts.back() == text) return;
    seen.texts.push_back(text);
    std::vector<std::uint8_t> row;
    for (int c = 0; c < 80; ++c) row.push_back(test::screenAttribute(1, c));
    seen.attributes.push_back(row);
}

// Rows count from 0 and are found by their newlines, so the row asked for must exist. For
// "ab\ncd\n" and row 1 the start is 3 and the result "cd".
std::string rowOf(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int r = 0; r < row; ++r) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
}

// The directory iterator holds a descriptor of its own while it counts. That adds the same amount
// to each call, so compare two results and do not read one alone.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class HelpWindow : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The record is global and would otherwise carry over from the test before.
        seen = {};
        setIdleHook(noteScreen);
        // Names the file before it exists; each test decides whether to install one, and with what
        // bytes.
        initHelp((dir / "TRAMBELO.HLP").string(), nullptr);
    }
    void install(const test::HelpBytes& bytes) {
        test::writeFileText(dir / "TRAMBELO.HLP", std::string(bytes.begin(), bytes.end()));
    }
    // Keys for the page prompts and lists, each after one wait.
    static void keysAfterWaits(std::initializer_list<int> codes) {
        for (int code : codes) {
            // The idle tick lets the hook record the screen before the key changes it; without it
            // that prompt could be missing from seen.
            platform::scriptIdle(1);
            platform::scriptKey(code);
        }
    }
    bool anySeen(const std::string& text) const {
        for (const std::string& s : seen.texts)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    test::TempDir dir;
};

TEST_F(HelpWindow, NoTopicPushedShowsHelpOnHelp) {
    // A tilde with nothing after it ends the text and gives an empty list of related topics.
    install(test::helpFileOf({{"HELP USING HELP!", "How to read help.\r\n~"}}));
    keysAfterWaits({keys::Escape});
    // Connects the topic stack to the window, so that showHelpForCurrentTopic ends up in showHelp.
    setHelpDisplay(showHelp);
    showHelpForCurrentTopic();  // nothing pushed: the stack names help on help
    ASSERT_FALSE(seen.texts.empty());
    EXPECT_NE(rowOf(seen.texts[0], 0).find(" HELP USING HELP! "), std::string::npos);
    EXPECT_NE(rowOf(seen.texts[0], 1).find("How to read help."), std::string::npos);
}

TEST_F(HelpWindow, LowerCaseNameWithBlanksIsFound) {
    install(test::helpFileOf({{"FILE LOAD", "Loading.\r\n~"}}));
    keysAfterWaits({keys::Escape});
    showHelp("  file Load   ");
    ASSERT_FALSE(seen.texts.empty());
    EXPECT_NE(rowOf(seen.texts[0], 0).find(" FILE LOAD "), std::string::npos);
    EXPECT_NE(seen.texts[0].find("Loading."), std::string::npos);
}

TEST_F(HelpWindow, TwoFormFeedsGiveThreePagesTheLaterOnesContinued) {
    install(test::helpFileOf({{"T", "one\r\n\ftwo\r\n\fthree\r\n~"}}));
    keysAfterWaits({'x', 'x', keys::Escape});
    showHelp("T");
    ASSERT_EQ(seen.texts.size(), 3u);
    const char* bodies[] = {"one", "two", "three"};
    for (int page = 0; page < 3; ++page) {
        const std::string& s = seen.texts[static_cast<std::size_t>(page)];
        // Text begins in column 6, and five columns are enough for the longest body, "three". A
        // result of 0 means the word starts right there.
        EXPECT_EQ(rowOf(s, 1).substr(6, 5).find(bodies[page]), 0u) << page;
        EXPECT_EQ(rowOf(s, 0).find(" T (Continued) ") != std::string::npos, page > 0) << page;
    }
    EXPECT_NE(rowOf(seen.texts[0], 19).find(" Press a key to continue, or <Escape> to quit help "),
              std::string::npos);
    // The last page has a prompt of its own, even for a topic that names no related ones.
    EXPECT_NE(rowOf(seen.texts[2], 19).find(" Press a key to see related topics"),
              std::string::npos);
}

TEST_F(HelpWindow, AnOddHighlightCarriesIntoTheNextTopic) {
    // "n" is drawn normal and "h" highlighted; B's "p" follows A's open highlight.
    install(test::helpFileOf({{"A", "n|h\r\n~B\r\n"}, {"B", "p\r\n~"}}));
    // The 'x' leads from A's page to the list, Return picks its first name, B, and Escape leaves
    // from B's page.
    keysAfterWaits({'x', keys::Return, keys::Escape});
    pushHelpTopic("A");
    setHelpDisplay(showHelp);
    showHelpForCurrentTopic();
    // Moving on to B changed only help's own copy of the topic.
    EXPECT_EQ(currentHelpTopic(), "A");
    EXPECT_EQ(helpTopics.depth, 1);
    ASSERT_GE(seen.attributes.size(), 3u);
    // The bar switches the highlight and takes no column, so 'n' stands in column 6 and 'h' in
    // column 7.
    const std::uint8_t normal = seen.attributes[0][6];
    const std::uint8_t highlighted = seen.attributes[0][7];
    ASSERT_NE(normal, highlighted);
    const std::vector<std::uint8_t>& b = seen.attributes.back();
    EXPECT_NE(rowOf(seen.texts.back(), 0).find(" B "), std::string::npos);
    // B has no bar of its own, so its 'p' can be highlighted only by the state left over from A.
    EXPECT_EQ(b[6], highlighted);
}

TEST_F(HelpWindow, TwentyRelatedNamesOfferFifteenAndHelpOnHelp) {
    std::string text = "Many.\r\n~";
    for (int i = 1; i <= 20; ++i) text += (i > 1 ? "~R" : "R") + std::to_string(i) + "\r\n";
    install(test::helpFileOf({{"T", text}}));
    keysAfterWaits({'x', keys::Escape});
    showHelp("T");
    // One screen for the topic's page and one for the list.
    ASSERT_EQ(seen.texts.size(), 2u);
    const std::string& list = seen.texts[1];
    // The list: window at row 1, column 35; its rows start at row 4, column 37.
    EXPECT_EQ(rowOf(list, 2).substr(36, 21), "Pick a related topic:");
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(rowOf(list, 4 + i).substr(37, 4),
                  ("R" + std::to_string(i + 1) + "   ").substr(0, 4));
    // Fifteen names fill rows 4 to 18, which puts help on help in row 19.
    EXPECT_EQ(rowOf(list, 19).substr(37, 16), "HELP USING HELP!");
    EXPECT_EQ(list.find("R16"), std::string::npos);
}

TEST_F(HelpWindow, AMissingTopicApologisesAfterClearingTheWindow) {
    install(test::helpFileOf({{"A", "Text of A.\r\n~NOWHERE\r\n"}}));
    // In order: leave A's page, pick NOWHERE from the list, leave the apology, cancel the second
    // list. That makes the apology screen 2 and the list after it screen 3.
    keysAfterWaits({'x', keys::Return, 'x', keys::Escape});
    showHelp("A");
    ASSERT_GE(seen.texts.size(), 4u);
    const std::string& apology = seen.texts[2];
    EXPECT_EQ(rowOf(apology, 2).substr(7, 42), "Sorry, no help is available on that topic.");
    EXPECT_EQ(apology.find("Text of A."), std::string::npos);
    // Only help on help is offered after it.
    EXPECT_NE(seen.texts[3].find("HELP USING HELP!"), std::string::npos);
    // Row 4 holds the first entry, so a blank row 5 shows that there is no second one.
    EXPECT_EQ(rowOf(seen.texts[3], 5).substr(37, 4), "    ");
}

TEST_F(HelpWindow, F1InsideHelpDoesNothing) {
    install(test::helpFileOf({{"T", "one\r\n\ftwo\r\n~"}}));
    // Any other key here would turn the page. If F1 or Shift-F1 did so, the second page would be
    // recorded with "(Continued)" in its title.
    keysAfterWaits({keys::F1, keys::ShiftF1, keys::Escape});
    showHelp("T");
    EXPECT_FALSE(anySeen("(Continued)"));
    EXPECT_FALSE(helpWindow.isRunning);
}

TEST_F(HelpWindow, LeavingPutsTheScreenBackAndClosesTheFile) {
    install(test::helpFileOf({{"T", "one\r\n~"}}));
    printAt(windows.root, 5, 10, "%s", "under the help window");
    refreshWindow(windows.root);
    // Taken after the refresh, so it includes the line that the help window is going to cover.
    const std::string before = test::screenText();
    const int descriptors = openDescriptors();
    // Repeated, so that a descriptor left open in each run would show up in the count.
    for (int run = 0; run < 3; ++run) {
        keysAfterWaits({keys::Escape});
        showHelp("T");
    }
    keysAfterWaits({'x', keys::Escape});  // the related-topic list, cancelled
    showHelp("T");
    showHelp("T");  // the script has run dry: Quit ends every prompt
    EXPECT_EQ(test::screenText(), before);
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(HelpWindow, AMissingFileIsReportedAndNothingIsShown) {
    const std::string before = test::screenText();
    showHelp("T");
    EXPECT_TRUE(test::wasReported("Cannot access help file"));
    EXPECT_EQ(test::screenText(), before);
    EXPECT_FALSE(helpWindow.isRunning);
}

// A FIFO of the help file's name would block a plain open for ever.
TEST_F(HelpWindow, AHelpFileThatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "TRAMBELO.HLP").c_str(), 0600), 0);
    showHelp("T");
    EXPECT_TRUE(test::wasReported("Cannot access help file"));
    fs::remove(dir / "TRAMBELO.HLP");
    fs::create_directory(dir / "TRAMBELO.HLP");
    // Clears the message from the FIFO, or the check below would pass without the directory being
    // refused.
    test::resetCapturedMessages();
    showHelp("T");
    EXPECT_TRUE(test::wasReported("Cannot access help file"));
}

// Every cut of a small file, and its tables overwritten: help shows what it
// can or reports, and always ends.
TEST_F(HelpWindow, ADamagedFileNeverHangs) {
    const test::HelpBytes whole =
        test::helpFileOf({{"A", "one\r\n\ftwo|x\r\n~B\r\n"}, {"B", "b\r\n~A\r\n~B\r\n"}});
    std::vector<test::HelpBytes> damaged;
    // Takes each proper prefix, from the empty file to one byte short of the whole.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::uint8_t fill : {0x00, 0x7F, 0xFF}) {
        test::HelpBytes b = whole;
        // Overwrites both index entries and both topic entries, 88 bytes, but keeps the count of
        // 2. With 0x7F the topic numbers become 32639, which asks for a table of 261,120 bytes;
        // with 0xFF they become -1.
        std::fill(b.begin() + 2, b.begin() + 2 + 2 * 36 + 2 * 8, fill);
        damaged.push_back(b);
    }
    const int descriptors = openDescriptors();
    for (const test::HelpBytes& b : damaged) {
        install(b);
        test::resetCapturedMessages();
        // A and B name each other, so Return could lead round for ever; six of them, then Escape,
        // and the dry script's Quit after that bound each run.
        for (int i = 0; i < 6; ++i) keysAfterWaits({keys::Return});
        keysAfterWaits({keys::Escape});
        showHelp("A");
        EXPECT_FALSE(helpWindow.isRunning) << b.size();
        // A refused file leaves its keys unread; they must not reach the next file.
        platform::resetHeadlessInput();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
}  // namespace tram::screen
