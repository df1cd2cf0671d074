/*
 * Checks the bytes that bring a terminal up to date with a row of character cells. The shadow
 * records what the terminal shows, along with its colour and cursor, and the encoder both reads
 * and updates it, so successive calls on one shadow depend on each other. The three styles differ
 * in when they move the cursor and how they spell colours. Expected strings are exact, because an
 * extra move or colour change is a failure too.
 */
#include "platform/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tram::platform {
namespace {

constexpr FrameFormat kAnsi{FrameStyle::PcAnsi, AttributeDrawing::Colour};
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

std::string encode(const FrameFormat& format, TerminalShadow& shadow, std::string_view text,
                   std::uint8_t attribute, int row, int column) {
    // Row and column count from 0 here, while the cursor sequences count from 1: row 3, column 10
    // is sent as 4;11.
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
// An attribute holds blink in bit 7, background in bits 4 to 6 and foreground in bits 0 to 3, with
// bit 3 as intensity. PC and ANSI colour numbers have red and blue swapped: in 0x1E, background 1
// becomes 44 and foreground 6 becomes 33 with bold. The Runs style spells intensity as 90 to 97 in
// place of bold, so foreground 15 is 97.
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
    // Column 1 already shows the wanted B, so the encoder skips it and needs a second move, to
    // column 3 counted from 1, before CD.
    shadow.cells[1] = Cell{'B', 0x1E};
    EXPECT_EQ(encode(kAnsi, shadow, "ABCD", 0x1E, 0, 0),
              "\x1b[1;1H\x1b[0m\x1b[1m\x1b[33m\x1b[44mA\x1b[1;3HCD");
    // Everything now matches: nothing to send.
    EXPECT_EQ(encode(kAnsi, shadow, "ABCD", 0x1E, 0, 0), "");
}

TEST(FrameWriter, PcAnsiSendsOneColourSequenceForTwoRunsOfOneAttribute) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kAnsi, shadow, "ab", 0x17, 3, 10), "\x1b[4;11H\x1b[0m\x1b[37m\x1b[44mab");
    // The shadow also remembers the colour last sent, so this span on another row needs a move but
    // no colour sequence.
    EXPECT_EQ(encode(kAnsi, shadow, "cd", 0x17, 5, 0), "\x1b[6;1Hcd");
    // A new span always starts with a move, even right after the last one.
    EXPECT_EQ(encode(kAnsi, shadow, "e", 0x17, 5, 2), "\x1b[6;3He");
}

TEST(FrameWriter, LastRowRuleDependsOnTheStyle) {
    const std::string row(80, 'x');
    TerminalShadow ansi = blankShadow();
    std::string out = encode(kAnsi, ansi, row, 0x07, 24, 0);
    EXPECT_EQ(out, "\x1b[25;1H\x1b[0m\x1b[37m\x1b[40m" + std::string(79, 'x'));
    // PcAnsi leaves out the bottom right cell, where a character could scroll the screen. The
    // shadow must keep the old blank there, or it would claim something the terminal does not
    // show.
    EXPECT_EQ(ansi.cells[kScreenCells - 1].character, ' ');

    TerminalShadow runs = blankShadow();
    out = encode(kRuns, runs, row, 0x07, 24, 0);
    EXPECT_EQ(out, "\x1b[25;1H\x1b[0;37;40m" + row);  // no newline, nothing that scrolls
    EXPECT_EQ(runs.cells[kScreenCells - 1].character, 'x');
}

TEST(FrameWriter, RunsContinueAcrossSpansAndStopAtTheLastColumn) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kRuns, shadow, "ab", 0x07, 2, 4), "\x1b[3;5H\x1b[0;37;40mab");
    // The cursor stands at column 6 after ab, just where this span begins, so no move is sent.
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
    // After b the cursor is at column 6, so reaching column 11 would mean resending five cells;
    // here a move is expected.
    EXPECT_EQ(encode(kRuns, shadow, "c", 0x07, 0, 11), "\x1b[1;12Hc");
    // Not over cells in another colour: they would need two colour changes.
    EXPECT_EQ(encode(kRuns, shadow, "d", 0x1F, 0, 12), "\x1b[0;97;44md");
    // The cursor is at column 13 and the cell there is 0x07, while the terminal is still set to
    // 0x1F. Even a gap of one cell is therefore jumped.
    EXPECT_EQ(encode(kRuns, shadow, "e", 0x07, 0, 14), "\x1b[1;15H\x1b[0;37;40me");
}

TEST(FrameWriter, EveryCellStyleMovesBeforeEachCell) {
    TerminalShadow shadow = blankShadow();
    // The style repeats the move for each cell but not the colour, which has not changed.
    EXPECT_EQ(encode(kEveryCell, shadow, "ab", 0x07, 0, 0), "\x1b[1;1H\x1b[0;37;40ma\x1b[1;2Hb");
}

TEST(FrameWriter, StaleCellsAreWrittenEvenWhenTheyLookAlike) {
    TerminalShadow shadow;
    // After this no cell counts as known, so even a blank must be sent once; the second call finds
    // it recorded.
    forgetTerminal(shadow);
    EXPECT_EQ(encode(kRuns, shadow, " ", 0x07, 0, 0), "\x1b[1;1H\x1b[0;37;40m ");
    EXPECT_EQ(encode(kRuns, shadow, " ", 0x07, 0, 0), "");
}

TEST(FrameWriter, CharactersGoOutAsUtf8) {
    TerminalShadow shadow = blankShadow();
    // Byte 0x1B has to leave as the arrow glyph, because a raw ESC would start a control sequence.
    // Byte 0x00 is drawn as a space but is not equal to the blank in the shadow, so it is still
    // sent.
    const std::vector<Cell> frame = {{0xC9, 0x07}, {0xCD, 0x07}, {0x1B, 0x07}, {0x00, 0x07}};
    std::string out;
    encodeRowSpan(kRuns, frame, 0, 0, shadow, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0;37;40m╔═← ");
}

TEST(FrameWriter, SpansAreCutAtTheScreenEdge) {
    TerminalShadow shadow = blankShadow();
    EXPECT_EQ(encode(kRuns, shadow, "abc", 0x07, 0, 78), "\x1b[1;79H\x1b[0;37;40mab");
    // Row 25 is one past the last row, so the whole span is dropped.
    EXPECT_EQ(encode(kRuns, shadow, "abc", 0x07, 25, 0), "");
}

TEST(FrameWriter, CursorIsSentOnlyWhenItChanges) {
    TerminalShadow shadow = blankShadow();
    std::string out;
    encodeCursor({false, CursorLook::Underline, 0, 0}, shadow, out);
    EXPECT_EQ(out, "\x1b[?25l");
    out.clear();
    // While the cursor stays hidden, a new look or position has no visible effect and sends
    // nothing.
    encodeCursor({false, CursorLook::Block, 5, 5}, shadow, out);
    EXPECT_EQ(out, "");
    encodeCursor({true, CursorLook::Block, 3, 4}, shadow, out);
    // Look and position go out before the cursor is shown, so it never appears in its old place or
    // shape.
    EXPECT_EQ(out, "\x1b[2 q\x1b[4;5H\x1b[?25h");
    out.clear();
    encodeCursor({true, CursorLook::Underline, 3, 4}, shadow, out);
    EXPECT_EQ(out, "\x1b[4 q");
}

TEST(FrameWriter, RepaintSendsEveryCellAgain) {
    TerminalShadow shadow = blankShadow();
    encode(kRuns, shadow, "hello", 0x1F, 0, 0);
    std::string out;
    encodeRepaint(kRuns, shadow, out);
    // The prefix is a move of 6 bytes, a colour of 10, hello with 5 and the change back to grey
    // with 10, together 31.
    EXPECT_EQ(out.substr(0, 31), "\x1b[1;1H\x1b[0;97;44mhello\x1b[0;37;40m");
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kScreenCells - 5);
    // The screen text has no capital H, so each H ends a cursor move.
    EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), kScreenRows);  // one move per row
}

TEST(FrameWriter, FramesAreBracketedAndEmptyFramesVanish) {
    EXPECT_EQ(wrapFrame(""), "");
    // Mode 2026 is the terminal's synchronized output, which holds back drawing until the closing
    // sequence. An empty frame gets no brackets, so an unchanged screen writes nothing.
    EXPECT_EQ(wrapFrame("x"), "\x1b[?2026hx\x1b[?2026l");
}

}  // namespace
}  // namespace tram::platform
