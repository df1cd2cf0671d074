/*
 * Checks the title page, whose file holds text with its bits inverted, and the one-line title
 * shown when that file cannot be had. The first tests cover decoding a piece and encoding a text.
 * The others write an encoded file with invertTitleText, draw it with drawTitleScreen and read the
 * rows back. The result of drawTitleScreen tells whether the file was shown.
 */
#include "app/title_screen.h"

#include <gtest/gtest.h>

#include "support/headless_screen.h"
#include "support/temp_dir.h"

namespace tram::app {
namespace {

// Stored bytes written by hand: 'A' is 0x41, stored 0xBE; 'B' 0x42 → 0xBD.
struct PieceCase {
    const char* label;
    std::string stored;
    std::string text;
};
// Inverting 0xF5 gives 0x0A and inverting 0xFF gives 0. The zero drops the rest of its piece, line
// feed included, while bytes after a plain line feed are kept but stay undecoded.
const PieceCase kPieces[] = {
    {"plain line", "\xBE\xBD\n", "AB\n"},
    {"no line feed at the end", "\xBE\xBD", "AB"},
    {"stored 0xF5 is a line feed inside the line", "\xBE\xF5\xBD\n", "A\nB\n"},
    {"stored 0xFF is a zero byte that cuts the line", "\xBE\xFF\xBD\n", "A"},
    {"the plain line feed ends the decoding", "\xBE\n\xBD", "A\n\xBD"},
};

TEST(TitlePage, PiecesDecode) {
    for (const auto& c : kPieces) EXPECT_EQ(decodeTitlePiece(c.stored), c.text) << c.label;
}

TEST(TitlePage, StoringInvertsAllButLineFeeds) {
    // Line feeds stay as they are, so the stored file can still be read line by line.
    EXPECT_EQ(invertTitleText("AB\nC\n"), "\xBE\xBD\n\xBC\n");
}

class TitleScreen : public test::ScreenTest {};

TEST_F(TitleScreen, WithoutTheFileTheOneLineTitleShows) {
    EXPECT_FALSE(drawTitleScreen(screen::windows.root, std::nullopt));
    EXPECT_EQ(test::screenRowText(0).substr(0, 18), "Trambelo Release 2");
    EXPECT_EQ(test::screenRowText(24).substr(60, 14), "Please wait...");
    // The low four bits of an attribute are the foreground colour; the top bit, tested next, makes
    // the text blink.
    EXPECT_EQ(test::screenAttribute(0, 0) & 0x0F, 13);   // light magenta
    EXPECT_NE(test::screenAttribute(24, 60) & 0x80, 0);  // blinking
}

TEST_F(TitleScreen, TheFileIsShownLineByLineAndLongLinesGoOnInPieces) {
    test::TempDir dir;
    // 100 characters take 80 columns of row 2 and 20 of row 3, so END lands on row 4.
    const std::string longLine(100, 'x');
    test::writeFileText(dir / "TRAMBELO.SCT",
                        invertTitleText("First line\n  Second\n" + longLine + "\nEND\n"));
    EXPECT_TRUE(drawTitleScreen(screen::windows.root, dir / "TRAMBELO.SCT"));
    EXPECT_EQ(test::screenRowText(0).substr(0, 11), "First line ");
    EXPECT_EQ(test::screenRowText(1).substr(0, 8), "  Second");
    EXPECT_EQ(test::screenRowText(2), std::string(80, 'x'));
    EXPECT_EQ(test::screenRowText(3).substr(0, 21), std::string(20, 'x') + " ");
    EXPECT_EQ(test::screenRowText(4).substr(0, 4), "END ");
}

// An 80-character line fills its piece; its line feed comes as the next piece
// after the cursor has already wrapped, so a blank row follows it.
TEST_F(TitleScreen, ALineOfExactlyEightyCharactersIsFollowedByABlankRow) {
    test::TempDir dir;
    test::writeFileText(dir / "TRAMBELO.SCT", invertTitleText(std::string(80, 'y') + "\nEND\n"));
    EXPECT_TRUE(drawTitleScreen(screen::windows.root, dir / "TRAMBELO.SCT"));
    EXPECT_EQ(test::screenRowText(0), std::string(80, 'y'));
    EXPECT_EQ(test::screenRowText(1), std::string(80, ' '));
    EXPECT_EQ(test::screenRowText(2).substr(0, 4), "END ");
}

TEST_F(TitleScreen, AFileThatCannotBeOpenedGivesTheOneLineTitle) {
    test::TempDir dir;
    // A path is given this time, but opening it fails, which has to end in the same title as no
    // path at all.
    EXPECT_FALSE(drawTitleScreen(screen::windows.root, dir / "nothing-here"));
    EXPECT_EQ(test::screenRowText(0).substr(0, 18), "Trambelo Release 2");
}

}  // namespace
}  // namespace tram::app
