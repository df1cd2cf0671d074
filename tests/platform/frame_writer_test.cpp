/*
 * Compares the exact bytes the frame encoder produces with sequences written out by hand. A
 * TerminalShadow holds what the terminal is taken to show, its cursor and its colour;
 * encodeRowSpan sends what differs from it and updates it, so later calls on the same shadow
 * depend on earlier ones. FrameFormat picks the style, colour or monochrome drawing, and whether
 * repeats may be used. Rows and columns count from 0 in the calls and from 1 in the sequences.
 */
#include "platform/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tram::platform {
namespace {

constexpr FrameFormat kAnsi{FrameStyle::PcAnsi, AttributeDrawing::Colour};
// The repeat setting is left at its default, under which five equal cells are still written out
// one by one.
constexpr FrameFormat kRuns{FrameStyle::Runs, AttributeDrawing::Colour};
constexpr FrameFormat kEveryCell{FrameStyle::EveryCell, AttributeDrawing::Colour};

std::vector<Cell> cells(std::string_view text, std::uint8_t attribute) {
    std::vector<Cell> out;
    for (char c : text) out.push_back({static_cast<std::uint8_t>(c), attribute});
    return out;
}

// A terminal just cleared to grey-on-black blanks.
TerminalShadow blankShadow() {
    TerminalShadow shadow;
    assumeTerminalShows(shadow, Cell{' ', 0x07});
    return shadow;
}

// Returns the bytes of this one call, while the shadow carries over: a second call with the same
// text shows whether the first was recorded.
std::string encode(const FrameFormat& format, TerminalShadow& shadow, std::string_view text,
                   std::uint8_t attribute, int row, int column) {
    std::string out;
    encodeRowSpan(format, cells(text, attribute), row, column, shadow, out);
    return out;
}

// Sequences written by hand from the PC's ANSI rules: reset, bold for
// intensity, 5 for blink, then foreground and background.
struct SequenceCase {
    const char* label;
    FrameFormat format;
    std::uint8_t attribute;
    const char* bytes;
};
// The low four bits are the foreground, the next three the background and the top bit blink. PC
// and ANSI number red and blue the other way round: 0x34 is foreground 4, red, sent as 31, and
// background 3, cyan, sent as 46. In 0x1E the foreground 14 is 6 plus intensity, so the PC style
// sends bold and 33, where the runs style would use the bright code 93.
const SequenceCase kSequences[] = {
    {"pc yellow on blue", kAnsi, 0x1E, "\x1b[0m\x1b[1m\x1b[33m\x1b[44m"},
    {"pc blinking black on grey", kAnsi, 0xF0, "\x1b[0m\x1b[5m\x1b[30m\x1b[47m"},
    {"pc red on cyan", kAnsi, 0x34, "\x1b[0m\x1b[31m\x1b[46m"},
    {"runs bright white on blue", kRuns, 0x1F, "\x1b[0;97;44m"},
    {"runs blinking yellow", kRuns, 0x8E, "\x1b[0;5;93;40m"},
    {"runs cyan on red", kRuns, 0x43, "\x1b[0;36;41m"},
    {"mono underline", {FrameStyle::Runs, AttributeDrawing::Monochrome}, 0x01, "\x1b[0;4m"},
    {"mono reverse", {FrameStyle::Runs, AttributeDrawing::Monochrome}, 0x70, "\x1b[0;7m"},
    {"mono bold", {FrameStyle::Runs, AttributeDrawing::Monochrome}, 0x0F, "\x1b[0;1m"},
    {"mono blink", {FrameStyle::Runs, AttributeDrawing::Monochrome}, 0x87, "\x1b[0;5m"},
    {"mono black", {FrameStyle::Runs, AttributeDrawing::Monochrome}, 0x00, "\x1b[0;8m"},
    {"mono pc bold underline",
     {FrameStyle::PcAnsi, AttributeDrawing::Monochrome},
     0x09,
     "\x1b[0m\x1b[1m\x1b[4m"},
};

TEST(FrameWriter, ColourSequences) {
    for (const auto& c : kSequences) {
        std::string out;
        appendAttributeSequence(c.format, c.attribute, out);
        EXPECT_EQ(out, c.bytes) << c.label;
    }
}

TEST(FrameWriter, PcAnsiMovesOnlyWhereARunBreaks) {
    TerminalShadow shadow = blankShadow();
    // Column 1 already shows the B, so it is skipped. After A the cursor stands at column 1, C
    // needs a move to the third column, and D follows without one.
    shadow.cells[1] = Cell{'B', 0x1E};
    EXPECT_EQ(encode(kAnsi, shadow, "ABCD", 0x1E, 0, 0),
              "\x1b[1;1H\x1b[0m\x1b[1m\x1b[33m\x1b[44mA\x1b[1;3HCD");
    // Everything now matches: nothing to send.
    EXPECT_EQ(encode(kAnsi, shadow, "ABCD", 0x1E, 0, 0), "");
}

TEST(FrameWriter, PcAnsiSendsOneColourSequenceForTwoRunsOfOneAttribute) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kAnsi, shadow, "ab", 0x17, 3, 10), "\x1b[4;11H\x1b[0m\x1b[37m\x1b[44mab");
    // The shadow remembers the colour across spans, so the second run pays for a move and no
    // colour.
    EXPECT_EQ(encode(kAnsi, shadow, "cd", 0x17, 5, 0), "\x1b[6;1Hcd");
    // A new span always starts with a move, even right after the last one.
    EXPECT_EQ(encode(kAnsi, shadow, "e", 0x17, 5, 2), "\x1b[6;3He");
}

TEST(FrameWriter, LastRowRuleDependsOnTheStyle) {
    const std::string row(80, 'x');
    TerminalShadow ansi = blankShadow();
    std::string out = encode(kAnsi, ansi, row, 0x07, 24, 0);
    EXPECT_EQ(out, "\x1b[25;1H\x1b[0m\x1b[37m\x1b[40m" + std::string(79, 'x'));
    // The PC style leaves the bottom right cell unsent, and the shadow must keep the old blank
    // there or it would claim something the terminal never got.
    EXPECT_EQ(ansi.cells[kScreenCells - 1].character, ' ');

    TerminalShadow runs = blankShadow();
    out = encode(kRuns, runs, row, 0x07, 24, 0);
    EXPECT_EQ(out, "\x1b[25;1H\x1b[0;37;40m" + row);  // no newline, nothing that scrolls
    EXPECT_EQ(runs.cells[kScreenCells - 1].character, 'x');
}

TEST(FrameWriter, RunsContinueAcrossSpansAndStopAtTheLastColumn) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kRuns, shadow, "ab", 0x07, 2, 4), "\x1b[3;5H\x1b[0;37;40mab");
    // ab filled columns 4 and 5, which left the cursor at 6 in the right colour, so two bare
    // letters are enough.
    EXPECT_EQ(encode(kRuns, shadow, "cd", 0x07, 2, 6), "cd");
    EXPECT_EQ(encode(kRuns, shadow, "e", 0x07, 2, 79), "\x1b[3;80He");
    // Autowrap is off: the next row needs a move of its own.
    EXPECT_EQ(encode(kRuns, shadow, "f", 0x07, 3, 0), "\x1b[4;1Hf");
}

TEST(FrameWriter, RunsResendShortGapsInsteadOfMoving) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kRuns, shadow, "a", 0x07, 0, 0), "\x1b[1;1H\x1b[0;37;40ma");
    // Four unchanged blanks cost four bytes, a move six or more.
    EXPECT_EQ(encode(kRuns, shadow, "b", 0x07, 0, 5), "    b");
    // b left the cursor at column 6; column 11 is five blanks on, and here the move is sent.
    EXPECT_EQ(encode(kRuns, shadow, "c", 0x07, 0, 11), "\x1b[1;12Hc");
    // Not over cells in another colour: they would need two colour changes.
    EXPECT_EQ(encode(kRuns, shadow, "d", 0x1F, 0, 12), "\x1b[97;44md");
    // d left bright white on blue in force at column 13, whose blank is grey on black, so the
    // cursor moves past it before the colour changes.
    EXPECT_EQ(encode(kRuns, shadow, "e", 0x07, 0, 14), "\x1b[1;15H\x1b[37;40me");
}

TEST(FrameWriter, EveryCellStyleMovesBeforeEachCell) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kEveryCell, shadow, "ab", 0x07, 0, 0), "\x1b[1;1H\x1b[0;37;40ma\x1b[1;2Hb");
}

TEST(FrameWriter, StaleCellsAreWrittenEvenWhenTheyLookAlike) {
    TerminalShadow shadow;
    forgetTerminal(shadow);
    EXPECT_EQ(encode(kRuns, shadow, " ", 0x07, 0, 0), "\x1b[1;1H\x1b[0;37;40m ");
    EXPECT_EQ(encode(kRuns, shadow, " ", 0x07, 0, 0), "");
}

TEST(FrameWriter, CharactersGoOutAsUtf8) {
    TerminalShadow shadow = blankShadow();
    // As raw bytes 0x1B and 0x00 would be controls; they have to go out as an arrow and a space.
    const std::vector<Cell> frame = {{0xC9, 0x07}, {0xCD, 0x07}, {0x1B, 0x07}, {0x00, 0x07}};
    std::string out;
    encodeRowSpan(kRuns, frame, 0, 0, shadow, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0;37;40m╔═← ");
}

TEST(FrameWriter, SpansAreCutAtTheScreenEdge) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kRuns, shadow, "abc", 0x07, 0, 78), "\x1b[1;79H\x1b[0;37;40mab");
    EXPECT_EQ(encode(kRuns, shadow, "abc", 0x07, 25, 0), "");
}

TEST(FrameWriter, CursorIsSentOnlyWhenItChanges) {
    TerminalShadow shadow = blankShadow();
    std::string out;
    encodeCursor({false, CursorLook::Underline, 0, 0}, shadow, out);
    EXPECT_EQ(out, "\x1b[?25l");
    out.clear();
    // A hidden cursor's shape and place do not matter until it is shown, so these changes send
    // nothing.
    encodeCursor({false, CursorLook::Block, 5, 5}, shadow, out);
    EXPECT_EQ(out, "");
    encodeCursor({true, CursorLook::Block, 3, 4}, shadow, out);
    EXPECT_EQ(out, "\x1b[2 q\x1b[4;5H\x1b[?25h");
    out.clear();
    encodeCursor({true, CursorLook::Underline, 3, 4}, shadow, out);
    EXPECT_EQ(out, "\x1b[4 q");
}

TEST(FrameWriter, RepaintSendsEveryCellAgain) {
    TerminalShadow shadow = blankShadow();
    // Only the shadow matters here: the repaint draws from it, and the returned bytes are dropped.
    encode(kRuns, shadow, "hello", 0x1F, 0, 0);
    std::string out;
    encodeRepaint(kRuns, shadow, out);
    // The first colour in full (nothing is known after the loss), the next as a change.
    EXPECT_EQ(out.substr(0, 29), "\x1b[1;1H\x1b[0;97;44mhello\x1b[37;40m");
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kScreenCells - 5);
    // The text on the screen is lower case, so each capital H ends a cursor move.
    EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), kScreenRows);  // one move per row
}

TEST(FrameWriter, FramesAreBracketedUnlessSmallAndEmptyFramesVanish) {
    EXPECT_EQ(wrapFrame(kRuns, ""), "");
    EXPECT_EQ(wrapFrame(kAnsi, ""), "");
    // A frame of exactly kLongestBareFrame bytes is still sent bare; one byte more brings the
    // brackets.
    const std::string small(kLongestBareFrame, 'x');
    const std::string large(kLongestBareFrame + 1, 'x');
    EXPECT_EQ(wrapFrame(kRuns, small), small);
    EXPECT_EQ(wrapFrame(kEveryCell, small), small);
    EXPECT_EQ(wrapFrame(kRuns, large), "\x1b[?2026h" + large + "\x1b[?2026l");
    // The PC's stream keeps its brackets whatever the size.
    EXPECT_EQ(wrapFrame(kAnsi, "x"), "\x1b[?2026hx\x1b[?2026l");
}

// Changes written by hand: only the parts that differ, unless the whole is shorter.
struct ChangeCase {
    const char* label;
    FrameFormat format;
    // An int and not a byte, so that -1 can stand for no known colour beside all 256 attributes.
    int from;
    std::uint8_t to;
    const char* bytes;
};
constexpr FrameFormat kMono{FrameStyle::Runs, AttributeDrawing::Monochrome};
// The shorter form wins. Mono 0x0F to 0x07 takes a four-byte reset over the five-byte 22; 0x09 to
// 0x01 keeps the 22, because a reset would have to set underline again and take six.
const ChangeCase kChanges[] = {
    {"foreground alone", kRuns, 0x07, 0x01, "\x1b[34m"},
    {"background alone", kRuns, 0x07, 0x17, "\x1b[44m"},
    {"intensity is the foreground's", kRuns, 0x07, 0x0F, "\x1b[97m"},
    {"both colours", kRuns, 0x1F, 0x07, "\x1b[37;40m"},
    {"blink on", kRuns, 0x07, 0x87, "\x1b[5m"},
    {"blink off", kRuns, 0x87, 0x07, "\x1b[25m"},
    {"bios style too", kEveryCell, 0x07, 0x01, "\x1b[34m"},
    {"nothing known yet", kRuns, -1, 0x01, "\x1b[0;34;40m"},
    {"mono bold on", kMono, 0x07, 0x0F, "\x1b[1m"},
    {"mono bold off: a reset is shorter", kMono, 0x0F, 0x07, "\x1b[0m"},
    {"mono bold off, underline kept", kMono, 0x09, 0x01, "\x1b[22m"},
    {"mono underline to reverse: the whole is shorter", kMono, 0x01, 0x70, "\x1b[0;7m"},
    {"pc stream always whole", kAnsi, 0x07, 0x01, "\x1b[0m\x1b[34m\x1b[40m"},
    {"colours that draw alike", kMono, 0x07, 0x03, ""},
};

TEST(FrameWriter, ColourChangesSendOnlyWhatChanged) {
    for (const auto& c : kChanges) {
        std::string out;
        appendAttributeChange(c.format, c.from, c.to, out);
        EXPECT_EQ(out, c.bytes) << c.label;
    }
}

constexpr FrameFormat kRunsRepeating{FrameStyle::Runs, AttributeDrawing::Colour,
                                     RepeatSupport::Any};

// One cell is written and the count covers the others: fifteen dashes are one dash and a repeat of
// 14. Five x cost five bytes either way, one plus a four-byte repeat, while for four the repeat
// would be longer.
TEST(FrameWriter, RunsOfFiveOrMoreEqualCellsGoOutAsOneAndARepeat) {
    struct Case {
        const char* label;
        FrameFormat format;
        std::string text;
        const char* bytes;
    };
    const Case cases[] = {
        {"fifteen dashes", kRunsRepeating, "ab" + std::string(15, '-') + "c",
         "\x1b[1;1H\x1b[0;37;40mab-\x1b[14bc"},
        {"five is enough", kRunsRepeating, "xxxxx", "\x1b[1;1H\x1b[0;37;40mx\x1b[4b"},
        {"four are written out", kRunsRepeating, "xxxx", "\x1b[1;1H\x1b[0;37;40mxxxx"},
        {"not without the word", kRuns, "xxxxx", "\x1b[1;1H\x1b[0;37;40mxxxxx"},
        {"not in the bios style",
         {FrameStyle::EveryCell, AttributeDrawing::Colour, RepeatSupport::Any},
         "xxxxx",
         "\x1b[1;1H\x1b[0;37;40mx\x1b[1;2Hx\x1b[1;3Hx\x1b[1;4Hx\x1b[1;5Hx"},
    };
    for (const Case& c : cases) {
        TerminalShadow shadow = blankShadow();
        EXPECT_EQ(encode(c.format, shadow, c.text, 0x07, 0, 0), c.bytes) << c.label;
        // Cells drawn by the repeat must be recorded too, or this second call would send them
        // again.
        EXPECT_EQ(encode(c.format, shadow, c.text, 0x07, 0, 0), "") << c.label << ": shadow";
    }
    // Where only one-byte characters repeat, box drawing is written out.
    constexpr FrameFormat kAsciiOnly{FrameStyle::Runs, AttributeDrawing::Colour,
                                     RepeatSupport::Ascii};
    TerminalShadow plain = blankShadow();
    std::string boxes;
    encodeRowSpan(kAsciiOnly, std::vector<Cell>(5, Cell{0xC4, 0x07}), 0, 0, plain, boxes);
    EXPECT_EQ(boxes, "\x1b[1;1H\x1b[0;37;40m─────");
    // The same format still repeats plain letters, and the colour is already in force from the box
    // drawing.
    EXPECT_EQ(encode(kAsciiOnly, plain, "xxxxx", 0x07, 1, 0), "\x1b[2;1Hx\x1b[4b");
    // Box drawing, three bytes each in UTF-8, to the last column.
    TerminalShadow shadow = blankShadow();
    const std::vector<Cell> line(10, Cell{0xC4, 0x07});
    std::string out;
    encodeRowSpan(kRunsRepeating, line, 3, 70, shadow, out);
    EXPECT_EQ(out, "\x1b[4;71H\x1b[0;37;40m─\x1b[9b");
    // Ten cells from column 70 end at 79, and the cursor stays on that column and does not go on
    // to 80.
    EXPECT_EQ(shadow.cursorColumn, kScreenColumns - 1);
    EXPECT_EQ(shadow.cells[3 * kScreenColumns + 79], (Cell{0xC4, 0x07}));
}

TEST(FrameWriter, ARepeatStopsWhereTheTerminalAlreadyShowsTheRest) {
    TerminalShadow shadow = blankShadow();
    // The row already holds blanks: six new x then blanks repeat only the x.
    EXPECT_EQ(encode(kRunsRepeating, shadow, "xxxxxx      ", 0x07, 0, 0),
              "\x1b[1;1H\x1b[0;37;40mx\x1b[5b");
    // Unchanged cells inside a run are covered: cheaper than breaking it.
    shadow = blankShadow();
    // One of the seven is already on the screen, yet the repeat of 6 runs straight over it.
    shadow.cells[3] = Cell{'x', 0x07};
    EXPECT_EQ(encode(kRunsRepeating, shadow, "xxxxxxx", 0x07, 0, 0),
              "\x1b[1;1H\x1b[0;37;40mx\x1b[6b");
}

}  // namespace
}  // namespace tram::platform
