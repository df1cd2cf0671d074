/*
 * Checks the path from terminal settings and window cells to the bytes a terminal receives. Words
 * from the environment choose scheme, cell size and output mode; windows are then written to and
 * refreshed, and the headless terminal interprets the frames so that tests can read back
 * characters, attributes, cursor and frame counts. Writing to a window does not reach the terminal
 * until a refresh. The output layer keeps a shadow of what it believes is shown and sends the
 * differences, and a randomised test compares that shadow with the terminal.
 */
#include "screen/screen_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/state_reset.h"
#include "platform/term_session.h"
#include "screen/window.h"
#include "support/headless_screen.h"

namespace tram::screen {
namespace {

using test::headlessTerminal;
using test::screenAttribute;
using test::screenCharacter;
using test::screenRowText;

struct TermCase {
    const char* label;
    const char* value;  // nullptr: the variable is missing
    bool isColour;
    bool isBigCell;
    OutputMode mode;
};
// The words are read by place: scheme, cell size, mode. In "color,,ansi" the empty word is
// dropped, so ansi lands in the size place and matches nothing; with no third word the mode
// follows color and becomes Snow. A lone mono brings the big cell and Dump. Text whose words match
// nothing gives the same result as a missing variable.
const TermCase kTermCases[] = {
    {"missing: Linux detection", nullptr, true, false, OutputMode::Dump},
    {"mono", "mono", false, true, OutputMode::Dump},
    {"empty word skipped", "color,,ansi", true, false, OutputMode::Snow},
    {"no word matches: detection", "vt100", true, false, OutputMode::Dump},
    {"usual TERM value", "xterm-256color", true, false, OutputMode::Dump},
    {"lower-cased", "COLOR,SMALL,ANSI", true, false, OutputMode::Ansi},
    {"words match exactly", "colour small ansi", true, false, OutputMode::Ansi},
    {"slash and space", "mono/small bios", false, false, OutputMode::Bios},
    {"colour follows with snow", "color big", true, true, OutputMode::Snow},
    {"only the third word", "x y dump", true, false, OutputMode::Dump},
    {"fourth word ignored", "mono big snow ansi", false, true, OutputMode::Snow},
};

TEST(TermWords, SelectSchemeCellAndMode) {
    for (const auto& c : kTermCases) {
        const TermChoice got =
            c.value ? parseTermWords(std::string_view(c.value)) : parseTermWords(std::nullopt);
        EXPECT_EQ(got.isColour, c.isColour) << c.label;
        EXPECT_EQ(got.isBigCell, c.isBigCell) << c.label;
        EXPECT_EQ(got.mode, c.mode) << c.label;
    }
}

TEST(TermWords, ProgramVariableComesBeforeTerm) {
    const char* oldTram = std::getenv("TRAM_TERM");
    const char* oldTerm = std::getenv("TERM");
    // The values are copied before the first setenv, which may invalidate what getenv returned.
    // Afterwards the old pointers are used just to tell an unset variable from an empty one, so
    // that each goes back to the state it had.
    const std::string savedTram = oldTram ? oldTram : "";
    const std::string savedTerm = oldTerm ? oldTerm : "";

    setenv("TERM", "color,,ansi", 1);
    unsetenv("TRAM_TERM");
    EXPECT_EQ(termChoiceFromEnvironment().mode, OutputMode::Snow);
    setenv("TRAM_TERM", "mono", 1);
    EXPECT_FALSE(termChoiceFromEnvironment().isColour);

    if (oldTram)
        setenv("TRAM_TERM", savedTram.c_str(), 1);
    else
        unsetenv("TRAM_TERM");
    if (oldTerm)
        setenv("TERM", savedTerm.c_str(), 1);
    else
        unsetenv("TERM");
}

// For foreground 14 on background 1 the colour scheme gives 0x10 + 0x0E = 0x1E. A background keeps
// its low three bits: 12 becomes 4, so 7 on 12 is 0x47. The monochrome scheme shows foreground 1
// on black as 0x01, other plain foregrounds such as 2 as 0x07, and 7 on 4 as 0x70.
struct MapCase {
    int foreground, background;
    std::uint8_t mono, colour;
};
// Worked by hand from the attribute layout: blink 80h, background << 4,
// intensity 8, foreground 0-7.
const MapCase kMapCases[] = {
    {1, 0, 0x01, 0x01},   {7, 4, 0x70, 0x47},    {15, 0, 0x0F, 0x0F},
    {128, 7, 0xF0, 0xF0}, {2, 0, 0x07, 0x02},    {0, 0, 0x00, 0x00},
    {14, 1, 0x78, 0x1E},  {0x89, 0, 0x89, 0x89}, {7, 12, 0x70, 0x47},
};

TEST(TermWords, RepeatFollowsTheTerminalTypeAndTheSwitchWords) {
    using platform::RepeatSupport;
    constexpr auto kAny = RepeatSupport::Any;
    constexpr auto kAscii = RepeatSupport::Ascii;
    constexpr auto kNone = RepeatSupport::None;
    struct Case {
        const char* tramTerm;  // null: unset
        const char* term;
        bool isInTmux;
        bool isInScreen;
        RepeatSupport repeats;
    };
    // TERM still decides the repeat support when TRAM_TERM holds mode words without a switch.
    // Being inside tmux lowers xterm-256color from Any to Ascii, and being inside screen lowers it
    // to None. The switch words overrule the detection: rep turns repeats on even for linux, norep
    // works from either variable, and norep wins when both words are given, whatever their order.
    const Case cases[] = {
        {nullptr, "xterm-256color", false, false, kAny},
        {nullptr, "xterm-kitty", false, false, kAny},
        {nullptr, "foot", false, false, kAny},
        {nullptr, "wezterm", false, false, kAny},
        {nullptr, "vte-256color", false, false, kAny},
        {nullptr, "tmux-256color", false, false, kAscii},
        {nullptr, "screen", true, false, kAscii},
        {nullptr, "xterm-256color", true, false, kAscii},
        {nullptr, "screen.xterm-256color", false, false, kNone},
        {nullptr, "xterm-256color", false, true, kNone},
        {nullptr, "linux", false, false, kNone},
        {nullptr, "vt100", false, false, kNone},
        {nullptr, nullptr, false, false, kNone},
        {"color,small,dump", "xterm-256color", false, false, kAny},
        {"color,small,dump,norep", "xterm-256color", false, false, kNone},
        {nullptr, "xterm norep", false, false, kNone},
        {"rep", "linux", false, false, kAny},
        {"norep rep", "xterm", false, false, kNone},
    };
    // Turns a null pointer into an absent value, which is not the same as an empty text. The views
    // point at string literals, so they stay valid.
    auto value = [](const char* v) {
        return v ? std::optional<std::string_view>(v) : std::nullopt;
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminalRepeats({value(c.tramTerm), value(c.term), c.isInTmux, c.isInScreen}),
                  c.repeats)
            << (c.tramTerm ? c.tramTerm : "-") << " / " << (c.term ? c.term : "-") << " tmux "
            << c.isInTmux << " screen " << c.isInScreen;
}

TEST(ColourMaps, BothSchemes) {
    for (const auto& c : kMapCases) {
        EXPECT_EQ(monochromeSchemeMap(c.foreground, c.background), c.mono)
            << c.foreground << "," << c.background;
        EXPECT_EQ(colourSchemeMap(c.foreground, c.background), c.colour)
            << c.foreground << "," << c.background;
    }
}

using ScreenOutput = test::ScreenTest;

// Blanks written out plus those a REP (CSI n b) repeats.
long cellsSent(const std::string& frame) {
    // A blank followed by a repeat of 79 counts as 1 + 79 = 80 cells. The repeat count is added
    // whatever character it repeats, so the total is meaningful just for a frame of blanks.
    long cells = std::count(frame.begin(), frame.end(), ' ');
    for (std::size_t at = frame.find("\x1b["); at != std::string::npos;
         at = frame.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < frame.size() && std::isdigit(static_cast<unsigned char>(frame[end]))) ++end;
        // At least one digit is required, so stol never gets an empty text.
        if (end < frame.size() && frame[end] == 'b' && end > at + 2)
            cells += std::stol(frame.substr(at + 2, end - at - 2));
    }
    return cells;
}

TEST_F(ScreenOutput, StartWritesTheWholeBlankScreenOnce) {
    EXPECT_EQ(headlessTerminal().frames, 1);
    EXPECT_EQ(screenRowText(0), std::string(80, ' '));
    EXPECT_EQ(screenAttribute(24, 79), 0x07);
    std::string frame = headlessTerminal().lastFrame;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(frame.rfind(platform::kFrameBegin, 0), 0u);
    EXPECT_TRUE(frame.ends_with(platform::kFrameEnd));
    // Every one of the 2000 cells was sent (written out or repeated), the bottom-right one
    // included, and nothing of the cursor, which start-up hides next.
    EXPECT_EQ(cellsSent(frame), platform::kScreenCells);
    EXPECT_EQ(frame.find("\x1b[?25"), std::string::npos);
}

TEST_F(ScreenOutput, NothingIsWrittenWhenNothingChanged) {
    // Hiding the cursor may write a frame of its own, so it comes before the count is taken.
    hideCursor();
    const int before = headlessTerminal().frames;
    refreshWindow(windows.root);
    redrawScreen();
    EXPECT_EQ(headlessTerminal().frames, before);
}

// The window has 3 rows and 20 columns with its origin at row 5, column 10, so the third line
// lands on screen row 7 and column 30 is the first cell outside. White 15 on background 1 gives
// 0x1F there and the old 0x07 beyond. The frame count is taken after the writes, so the single new
// frame is the refresh.
TEST_F(ScreenOutput, OneRefreshIsOneWrite) {
    Window* w = createWindow(3, 20, 5, 10);
    setWindowColours(w, 15, 1);
    clearWindow(w);
    writeText(w, "one\ntwo\nthree");
    const int before = headlessTerminal().frames;
    refreshWindow(w);
    EXPECT_EQ(headlessTerminal().frames, before + 1);
    EXPECT_EQ(screenRowText(7).substr(10, 20), "three               ");
    EXPECT_EQ(screenAttribute(5, 10), 0x1F);
    EXPECT_EQ(screenAttribute(5, 30), 0x07);
}

// Two hides need two shows before the cursor appears again. Bit 0x20 of cursorStart follows the
// hidden state. The position set on the window reaches the terminal with the refresh.
TEST_F(ScreenOutput, CursorVisibilityCountsNestedCalls) {
    Window* root = windows.root;
    hideCursor();
    EXPECT_FALSE(headlessTerminal().isCursorVisible);
    hideCursor();
    showCursor();
    EXPECT_FALSE(headlessTerminal().isCursorVisible);
    EXPECT_TRUE(screenOutput.cursorStart & 0x20);
    showCursor();
    EXPECT_TRUE(headlessTerminal().isCursorVisible);
    EXPECT_FALSE(screenOutput.cursorStart & 0x20);
    setCursor(root, 4, 7);
    refreshWindow(root);
    EXPECT_EQ(headlessTerminal().row, 4);
    EXPECT_EQ(headlessTerminal().column, 7);
}

TEST_F(ScreenOutput, CursorShapesBecomeTerminalShapes) {
    blockCursor();
    EXPECT_EQ(screenOutput.cursorStart, 0);
    EXPECT_EQ(screenOutput.cursorEnd, 7);
    EXPECT_EQ(headlessTerminal().cursorShape, 2);
    normalCursor();
    EXPECT_EQ(screenOutput.cursorStart, 6);
    EXPECT_EQ(headlessTerminal().cursorShape, 4);
    // While hidden, a new shape keeps the cursor off.
    hideCursor();
    blockCursor();
    EXPECT_EQ(screenOutput.cursorStart, 0x20);
    EXPECT_FALSE(headlessTerminal().isCursorVisible);
}

// placeCursor takes the column first, so (4, 3) is row 3, column 4. Of the nine pushes, rows 0 to
// 7 are saved and the ninth just raises the depth. The first pop therefore leaves the cursor at
// row 20, and the second restores row 7. Seven saved positions remain for the ten pops that
// follow, so the last three find nothing.
TEST_F(ScreenOutput, CursorStackSavesEightAndCountsTheRest) {
    placeCursor(4, 3);
    pushCursor();
    placeCursor(9, 9);
    popCursor();
    EXPECT_EQ(screenOutput.cursor.row, 3);
    EXPECT_EQ(screenOutput.cursor.column, 4);

    for (int i = 0; i < 9; ++i) {
        placeCursor(i, i);
        pushCursor();
    }
    placeCursor(70, 20);
    popCursor();  // the ninth push was only counted
    EXPECT_EQ(screenOutput.cursor.row, 20);
    popCursor();
    EXPECT_EQ(screenOutput.cursor.row, 7);
    for (int i = 0; i < 10; ++i) popCursor();  // extra pops do nothing
    EXPECT_EQ(screenOutput.cursor.row, 0);
    EXPECT_EQ(screenOutput.cursorDepth, 0);
}

// Here the row comes first, unlike in placeCursor. Rows 0 to 24 and columns 0 to 79 are accepted;
// anything else returns false.
TEST_F(ScreenOutput, SetCursorPositionStaysOnTheScreen) {
    EXPECT_FALSE(setCursorPosition(25, 0));
    EXPECT_FALSE(setCursorPosition(0, 80));
    EXPECT_FALSE(setCursorPosition(-1, 0));
    EXPECT_TRUE(setCursorPosition(24, 79));
    EXPECT_EQ(screenOutput.cursor.row, 24);
    EXPECT_EQ(screenOutput.cursor.column, 79);
}

// The bell rings while the text is written, without a refresh, and takes up no cell: b lands in
// column 1 and the cursor ends at 2.
TEST_F(ScreenOutput, BellCharacterBeepsWithoutMovingTheCursor) {
    const int before = platform::bellCount();
    writeText(windows.root, "a\ab");
    EXPECT_EQ(platform::bellCount(), before + 1);
    EXPECT_EQ(windows.root->cursorColumn, 2);
    EXPECT_EQ(windows.root->rows[0][1].character, 'b');
}

TEST_F(ScreenOutput, LeavingClearsTheLastRowAndShowsTheCursor) {
    // The cursor is hidden first, so that its being visible at the end is the work of leaveScreen.
    hideCursor();
    printAt(windows.root, 24, 0, "%s", "status line");
    refreshWindow(windows.root);
    EXPECT_EQ(screenRowText(24).substr(0, 6), "status");
    leaveScreen();
    EXPECT_EQ(screenRowText(24), std::string(80, ' '));
    EXPECT_TRUE(headlessTerminal().isCursorVisible);
    EXPECT_EQ(headlessTerminal().row, 23);
    EXPECT_EQ(headlessTerminal().column, 0);
}

TEST_F(ScreenOutput, RepaintRestoresALostPicture) {
    printAt(windows.root, 2, 3, "%s", "kept");
    refreshWindow(windows.root);
    // The new terminal is blank while the shadow still holds the text. A plain refresh would find
    // no difference to send, so repaintScreen has to send the picture regardless.
    test::attachHeadlessTerminal();  // the terminal forgot everything
    repaintScreen();
    EXPECT_EQ(screenRowText(2).substr(3, 4), "kept");
    EXPECT_EQ(screenAttribute(2, 3), 0x07);
}

TEST_F(ScreenOutput, LineModesKeepTwentyFiveRows) {
    set50Lines();
    set43Lines();
    ensure25Lines();
    EXPECT_EQ(screenOutput.rows, 25);
    // Zero rows and columns ask for a window as large as the screen, so its last row shows the
    // height in use.
    EXPECT_EQ(createWindow(0, 0, 0, 0)->lastRow, 24);
}

// Whatever mix of spans a frame holds, the terminal must end up showing exactly
// what the layer believes it shows; a wrong cursor guess would put cells astray.
TEST(FrameConsistency, TerminalMatchesTheShadowInEveryMode) {
    for (OutputMode mode : {OutputMode::Dump, OutputMode::Bios, OutputMode::Ansi}) {
        for (int variant = 0; variant < 4; ++variant) {
            // Even variants use the colour scheme and odd ones monochrome; variants 2 and 3 also
            // allow repeats. With three modes that makes twelve runs of 200 frames.
            const bool isColour = variant % 2 == 0;
            const auto repeats =
                variant >= 2 ? platform::RepeatSupport::Any : platform::RepeatSupport::None;
            resetAllState();
            ASSERT_NE(test::startHeadlessScreen({isColour, false, mode, repeats}), nullptr);
            // A fixed seed makes a failing frame come up again on the next run. The draws use the
            // upper bits, because the low bits of such a generator repeat after short periods. The
            // range must be above zero.
            std::uint32_t seed = 12345;
            auto next = [&seed](int range) {
                seed = seed * 1103515245u + 12345u;
                return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
            };
            // Few characters and attributes, so that many cells stay unchanged.
            const std::uint8_t characters[] = {' ', 'a', 0xC4, 0x1B, 0xDB};
            const std::uint8_t attributes[] = {0x07, 0x1F, 0x70, 0x8E, 0x01};
            for (int frame = 0; frame < 200; ++frame) {
                beginFrame();
                for (int span = next(6); span >= 0; --span) {
                    const int row = next(25);
                    const int column = next(80);
                    // Between 1 and 80 - column cells, so a span never runs over the end of its
                    // row; column 79 leaves exactly one.
                    const int count = 1 + next(80 - column);
                    std::vector<Cell> cells(static_cast<std::size_t>(count));
                    // Some spans all alike, so that runs worth a repeat come up.
                    const bool isUniform = next(3) == 0;
                    // Among the characters is 0x1B, the escape code itself, which has to come out
                    // as a cell and not begin a control sequence.
                    const Cell one{characters[next(5)], attributes[next(5)]};
                    for (Cell& c : cells)
                        c = isUniform ? one : Cell{characters[next(5)], attributes[next(5)]};
                    writeRowSpan(cells.data(), row, column, count);
                }
                if (next(4) == 0) placeCursor(next(80), next(25));
                if (next(8) == 0) next(2) ? showCursor() : hideCursor();
                endFrame();
                for (int i = 0; i < platform::kScreenCells; ++i) {
                    const int row = i / platform::kScreenColumns;
                    const int column = i % platform::kScreenColumns;
                    // For a stale cell the layer does not claim to know what is shown, so there is
                    // nothing to compare.
                    if (screenOutput.shadow
                            .stale[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                        continue;
                    const Cell believed = screenOutput.shadow.cells[static_cast<std::size_t>(i)];
                    // 0x00 is shown as a blank and comes back as one.
                    const std::uint8_t shown = believed.character ? believed.character : ' ';
                    ASSERT_EQ(screenCharacter(row, column), shown)
                        << "mode " << static_cast<int>(mode) << " variant " << variant << " frame "
                        << frame << " at " << row << "," << column;
                    // A monochrome terminal shows the mapped attribute while the shadow holds the
                    // unmapped one. The attribute is split again for the map: 0x1F becomes
                    // foreground 15 on background 1.
                    ASSERT_EQ(screenAttribute(row, column),
                              isColour ? believed.attribute
                                       : monochromeSchemeMap(believed.attribute & 0x8F,
                                                             believed.attribute >> 4));
                }
            }
            EXPECT_TRUE(headlessTerminal().problems.empty());
        }
    }
    // A plain TEST has no fixture to tear down, so the frame sink and the shared state are put
    // back here.
    setFrameSink(nullptr);
    resetAllState();
}

class AnsiScreen : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        root = test::startHeadlessScreen({true, false, OutputMode::Ansi});
        ASSERT_NE(root, nullptr);
        // Saved before hideCursor, which can send a frame and so replace lastFrame.
        startFrame = headlessTerminal().lastFrame;
        hideCursor();
    }
    Window* root = nullptr;
    std::string startFrame;
};

// In this mode start-up clears the screen with one sequence and sends no cell, so no colour has
// been set yet. The first cell must therefore bring a reset and both colours, 37 and 40, before
// its character.
TEST_F(AnsiScreen, StartsWithAClearAndTheFirstCellSendsAColour) {
    EXPECT_NE(startFrame.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(startFrame.find("\x1b[0m"), std::string::npos);  // no cell sent
    printAt(root, 0, 0, "%s", "A");
    refreshWindow(root);
    EXPECT_EQ(headlessTerminal().lastFrame,
              "\x1b[?2026h\x1b[1;1H\x1b[0m\x1b[37m\x1b[40mA\x1b[?2026l");
}

// A character in the last cell can make a terminal scroll. Of the 80 written, 79 are shown and
// column 79 stays blank.
TEST_F(AnsiScreen, TheBottomRightCellIsNeverWritten) {
    setCursor(root, 24, 0);
    writeRaw(root, std::string(80, '#'));
    refreshWindow(root);
    EXPECT_EQ(screenRowText(24), std::string(79, '#') + " ");
}

class MonochromeScreen : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        root = test::startHeadlessScreen({false, true, OutputMode::Dump});
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        // The recorded problems are read before the base class tears its state down.
        EXPECT_TRUE(headlessTerminal().problems.empty());
        StateTest::TearDown();
    }
    Window* root = nullptr;
};

// Foreground 1 becomes underline and 7 on 4 becomes reverse. Going from one to the other has to
// switch underline off; 0;7 does that in one character less than 24;7.
TEST_F(MonochromeScreen, DrawsUnderlineAndReverse) {
    setWindowColours(root, 1, 0);
    printAt(root, 0, 0, "%s", "u");
    setWindowColours(root, 7, 4);
    printAt(root, 0, 1, "%s", "r");
    refreshWindow(root);
    EXPECT_EQ(screenAttribute(0, 0), 0x01);
    EXPECT_EQ(screenAttribute(0, 1), 0x70);
    // Underline alone is added; from underline to reverse the whole sequence is shorter.
    EXPECT_NE(headlessTerminal().lastFrame.find("\x1b[4mu\x1b[0;7mr"), std::string::npos);
}

}  // namespace
}  // namespace tram::screen
