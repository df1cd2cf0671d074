/*
 * Feeds word lists to the command line parser and checks the start-up state it fills in. Words are
 * read from left to right: option words change the state letter by letter, and the first word that
 * is no option becomes the work file and ends the reading. An unknown letter stops everything at
 * once, but what was set before it stays.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_state.h"

namespace tram::app {
namespace {

class Options : public test::StateTest {};

Result<Done> parse(const std::vector<std::string_view>& words, StartupState& state) {
    return parseOptions(words, state);
}

// Each case: the words behind the program name and what they must leave behind.
struct WordsCase {
    const char* label;
    std::vector<std::string_view> words;
    std::string workFile;
    std::uint16_t reserve;
};
// "/tmp" is a file because it exists in the root, while "/M" is read as an option. The number
// after h takes the rest of its word: in "-h7q" the q is no unknown letter. Zero, a negative
// number, no digits or a value above 65535 leave the reserve at 1.
const WordsCase kWordCases[] = {
    {"no words", {}, "", 1},
    {"absolute path is a work file", {"/tmp/x/song.wrk"}, "/tmp/x/song.wrk", 1},
    {"existing root entry is a work file", {"/tmp"}, "/tmp", 1},
    {"slash option then dash option then file", {"/M", "-m", "song"}, "song", 1},
    {"file first ignores later options", {"song", "-x"}, "song", 1},
    {"later words ignored", {"a.wrk", "b.wrk"}, "a.wrk", 1},
    {"double dash ends options", {"-b", "--", "-odd.wrk"}, "-odd.wrk", 1},
    {"double dash alone", {"--"}, "", 1},
    {"h without digits", {"-h"}, "", 1},
    {"h zero", {"-h0"}, "", 1},
    {"h 2000", {"-h2000"}, "", 2000},
    {"upper-case H via slash", {"/H123"}, "", 123},
    {"h largest 16-bit value", {"-h65535"}, "", 65535},
    {"h one past 16 bits", {"-h65536"}, "", 1},
    {"h huge", {"-h99999999999999999999999"}, "", 1},
    {"h negative", {"-h-5"}, "", 1},
    {"h digits then junk", {"-h12abc"}, "", 12},
    {"h plus sign", {"-h+40"}, "", 40},
    {"h sign without digits", {"-h+"}, "", 1},
    {"h consumes the rest of the word", {"-h7q"}, "", 7},
    {"last h wins", {"-h5", "-h9"}, "", 9},
};

TEST_F(Options, WordsGiveWorkFileAndReserve) {
    for (const auto& c : kWordCases) {
        // A fresh state for each case, so that no reserve or file name is carried over from the
        // row before.
        StartupState state;
        ASSERT_TRUE(parse(c.words, state).ok()) << c.label;
        EXPECT_EQ(state.workFileName, c.workFile) << c.label;
        EXPECT_EQ(state.memoryReserve, c.reserve) << c.label;
    }
}

// One word may hold many letters, and their order does not matter. Two of the switches are on by
// default, break keys and mouse, so their letters turn them off.
TEST_F(Options, EachLetterSetsItsSwitchInEitherCase) {
    for (std::string_view word : {"-bcdmorsx", "/BCDMORSX", "-BcDmOrSx"}) {
        StartupState state;
        std::vector<std::string_view> words{word};
        ASSERT_TRUE(parse(words, state).ok()) << word;
        EXPECT_TRUE(state.isSpaceNotPlay) << word;
        EXPECT_FALSE(state.interceptBreakKeys) << word;
        EXPECT_TRUE(state.isSlowSysexSending) << word;
        EXPECT_FALSE(state.isMouseAllowed) << word;
        EXPECT_TRUE(state.isNoteOffAs8n) << word;
        EXPECT_TRUE(state.isNoRunningStatus) << word;
        EXPECT_TRUE(state.runSetupFirst) << word;
        EXPECT_TRUE(state.skipDumpMacroFile) << word;
    }
}

TEST_F(Options, DefaultsWithoutLetters) {
    StartupState state;
    ASSERT_TRUE(parse({"song"}, state).ok());
    EXPECT_FALSE(state.isSpaceNotPlay);
    EXPECT_TRUE(state.interceptBreakKeys);
    EXPECT_TRUE(state.isMouseAllowed);
    EXPECT_FALSE(state.runSetupFirst);
}

// The caller gets an error but also a partly filled state, and must not take that for untouched
// defaults.
TEST_F(Options, UnknownLetterStopsAfterEarlierLetters) {
    StartupState state;
    auto result = parse({"-bq", "-o", "song"}, state);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kUnknownOption);
    EXPECT_EQ(result.error().detail, "q");
    EXPECT_TRUE(state.isSpaceNotPlay);  // B came before q
    EXPECT_FALSE(state.isNoteOffAs8n);  // the next word was never looked at
    EXPECT_EQ(state.workFileName, "");
}

// Letters are matched in either case, yet the message repeats what the user typed.
TEST_F(Options, UnknownLetterKeepsItsCaseInTheMessage) {
    StartupState state;
    auto result = parse({"/Q"}, state);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().detail, "Q");
    EXPECT_EQ(unknownOptionMessage('Q'), "Unknown option: Q\a\n");
}

}  // namespace
}  // namespace tram::app
