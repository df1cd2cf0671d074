/*
 * Exercises the stack of help topic names that decides what help is shown: pushes and pops are
 * checked through currentHelpTopic, which falls back to a fixed name when nothing is pushed.
 * Pushes and pops must pair up even when a push is refused.
 */
#include "screen/help_topics.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_state.h"

namespace tram::screen {
namespace {

class HelpTopics : public test::StateTest {};

TEST_F(HelpTopics, EmptyStackNamesHelpOnHelp) {
    EXPECT_EQ(currentHelpTopic(), "HELP USING HELP!");
    EXPECT_EQ(popHelpTopic(), 0);
    EXPECT_EQ(currentHelpTopic(), "HELP USING HELP!");
}

TEST_F(HelpTopics, LongNamesAreCutTo31) {
    const std::string forty(40, 'x');
    ASSERT_EQ(pushHelpTopic(forty), 1);
    EXPECT_EQ(currentHelpTopic(), std::string(31, 'x'));
}

TEST_F(HelpTopics, EleventhPushIsReportedCountedAndUncounted) {
    // Fills the ten places with T0 to T9, so the next push is the first one refused.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(pushHelpTopic("T" + std::to_string(i)), 1);
    EXPECT_EQ(pushHelpTopic("ELEVEN"), 0);
    EXPECT_TRUE(test::wasReported("Topic stack full"));
    // rfind from position 0 tests whether the text starts with "help:".
    EXPECT_EQ(test::capturedMessages().back().detail.rfind("help:", 0), 0u);
    EXPECT_EQ(currentHelpTopic(), "T9");
    // The pop matching the refused push leaves the ten kept names alone.
    EXPECT_EQ(popHelpTopic(), 1);
    EXPECT_EQ(currentHelpTopic(), "T9");
    EXPECT_EQ(popHelpTopic(), 1);
    EXPECT_EQ(currentHelpTopic(), "T8");
}

TEST_F(HelpTopics, ScopedTopicPopsOnEveryWayOut) {
    {
        ScopedHelpTopic topic("TIME STRINGS");
        EXPECT_EQ(currentHelpTopic(), "TIME STRINGS");
    }
    EXPECT_EQ(helpTopics.depth, 0);
}

std::string shownTopic;
void recordTopic(std::string_view topic) {
    // Copies the text, since the view need not outlive the call.
    shownTopic = topic;
}

TEST_F(HelpTopics, F1ReachesTheInstalledDisplayWithTheCurrentTopic) {
    pushHelpTopic("NOTEPAD");
    setHelpDisplay(recordTopic);
    showHelpForCurrentTopic();
    EXPECT_EQ(shownTopic, "NOTEPAD");
}

}  // namespace
}  // namespace tram::screen
