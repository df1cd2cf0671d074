/*
 * Feeds terminal byte sequences to the key decoder and checks the key codes, modifiers, mouse
 * reports and paste texts that come out. Most key tables go through keysOf, which runs decodeAll
 * on a finished string and keeps the key codes. Where timeouts or the split into reads matter,
 * tests call takeTerminalBytes and then decodeTerminalBytes with made-up clock values in
 * milliseconds. Input state outlives a test, so resetTermInput comes before a new stream of bytes.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term_input.h"

namespace tram::platform {
namespace {

using D = KeyDialect;

// Every key the bytes decode to, the escape timeout expiring at the end.
std::vector<int> keysOf(std::string_view bytes, KeyDialect dialect = D::Xterm) {
    // Bytes held back from an earlier call could otherwise join up with these, so a sequence
    // cannot be continued by calling keysOf twice.
    resetTermInput();
    std::vector<SourceItem> items;
    decodeAll(bytes, dialect, items);
    std::vector<int> codes;
    for (const auto& i : items)
        if (i.kind == SourceItem::Kind::Key) codes.push_back(i.key.code);
    return codes;
}

struct KeyCase {
    const char* label;
    // Rows such as Alt-A and Alt-1 split the literal after \x1b: a hex escape takes in all the hex
    // digits that follow it, so \x1ba would be one oversized character.
    std::string bytes;
    int code;  // from the PC's key code table
};

// Compares the whole list of codes with a list of one, so a sequence that falls apart into several
// keys fails like a wrong code does.
void expectKeys(const std::vector<KeyCase>& cases, KeyDialect dialect) {
    for (const auto& c : cases)
        EXPECT_EQ(keysOf(c.bytes, dialect), std::vector<int>{c.code}) << c.label;
}

// xterm, VTE, kitty and foot in their legacy encoding.
TEST(KeyDecoder, XtermFamily) {
    // The modifier parameter is 1 plus the sum of Shift 1, Alt 2 and Ctrl 4. For F1 to F10 the
    // expected code is the plain one plus 25 for Shift, 35 for Ctrl or 45 for Alt: F5 is 319,
    // Shift-F5 344, Ctrl-F5 354. With 6, Ctrl and Shift together, Ctrl decides, hence 350.
    expectKeys(
        {
            {"F1 SS3", "\x1bOP", 315},
            {"F2 SS3", "\x1bOQ", 316},
            {"F3 SS3", "\x1bOR", 317},
            {"F4 SS3", "\x1bOS", 318},
            {"F1 VT220", "\x1b[11~", 315},
            {"F4 VT220", "\x1b[14~", 318},
            {"F5", "\x1b[15~", 319},
            {"F6", "\x1b[17~", 320},
            {"F7", "\x1b[18~", 321},
            {"F8", "\x1b[19~", 322},
            {"F9", "\x1b[20~", 323},
            {"F10", "\x1b[21~", 324},
            {"Shift-F1", "\x1b[1;2P", 340},
            {"Shift-F4", "\x1b[1;2S", 343},
            {"Shift-F5", "\x1b[15;2~", 344},
            {"Shift-F10", "\x1b[21;2~", 349},
            {"Ctrl-F1", "\x1b[1;5P", 350},
            {"Ctrl-F5", "\x1b[15;5~", 354},
            {"Ctrl-F10", "\x1b[21;5~", 359},
            {"Alt-F1", "\x1b[1;3P", 360},
            {"Alt-F6", "\x1b[17;3~", 365},
            {"Alt-F10", "\x1b[21;3~", 369},
            {"Ctrl-Shift-F1 is Ctrl-F1", "\x1b[1;6P", 350},
            {"F3 kitty", "\x1b[13~", 317},
            {"F1 old xterm", "\x1bO2P", 340},
            {"F11", "\x1b[23~", 389},
            {"Up", "\x1b[A", 328},
            {"Down", "\x1b[B", 336},
            {"Right", "\x1b[C", 333},
            {"Left", "\x1b[D", 331},
            {"Up SS3", "\x1bOA", 328},
            {"Left SS3", "\x1bOD", 331},
            {"Ctrl-Left", "\x1b[1;5D", 371},
            {"Ctrl-Right", "\x1b[1;5C", 372},
            {"Shift-Up keeps Up", "\x1b[1;2A", 328},
            {"Home", "\x1b[H", 327},
            {"Home SS3", "\x1bOH", 327},
            {"Home VT220", "\x1b[1~", 327},
            {"End", "\x1b[F", 335},
            {"End VT220", "\x1b[4~", 335},
            {"Ctrl-Home", "\x1b[1;5H", 375},
            {"Ctrl-End", "\x1b[1;5F", 373},
            {"PgUp", "\x1b[5~", 329},
            {"PgDn", "\x1b[6~", 337},
            {"Ctrl-PgUp", "\x1b[5;5~", 388},
            {"Ctrl-PgDn", "\x1b[6;5~", 374},
            {"Ins", "\x1b[2~", 338},
            {"Del", "\x1b[3~", 339},
            {"Shift-Tab", "\x1b[Z", 271},
            {"Alt-Q", "\x1bq", 272},
            {"Alt-P", "\x1bp", 281},
            {"Alt-A",
             "\x1b"
             "a",
             286},
            {"Alt-L", "\x1bl", 294},
            {"Alt-Z", "\x1bz", 300},
            {"Alt-M", "\x1bm", 306},
            {"Alt-F",
             "\x1b"
             "f",
             289},
            {"Alt-Shift-F",
             "\x1b"
             "F",
             289},
            {"Alt-1",
             "\x1b"
             "1",
             376},
            {"Alt-9",
             "\x1b"
             "9",
             384},
            {"Alt-0",
             "\x1b"
             "0",
             385},
        },
        D::Xterm);
}

// The final byte carries the modifier here: ~ is plain, ^ Ctrl and $ Shift, while an extra escape
// in front means Alt. Shifted function keys have numbers of their own, so 23~ must give Shift-F1
// (340) where the Xterm dialect gives F11 (389).
TEST(KeyDecoder, RxvtFamily) {
    expectKeys(
        {
            {"F1", "\x1b[11~", 315},
            {"F5", "\x1b[15~", 319},
            {"F10", "\x1b[21~", 324},
            {"Shift-F1", "\x1b[23~", 340},
            {"Shift-F2", "\x1b[24~", 341},
            {"Shift-F3", "\x1b[25~", 342},
            {"Shift-F4", "\x1b[26~", 343},
            {"Shift-F5", "\x1b[28~", 344},
            {"Shift-F6", "\x1b[29~", 345},
            {"Shift-F7", "\x1b[31~", 346},
            {"Shift-F10", "\x1b[34~", 349},
            {"Ctrl-F1", "\x1b[11^", 350},
            {"Ctrl-F5", "\x1b[15^", 354},
            {"Ctrl-F10", "\x1b[21^", 359},
            {"Ctrl-Shift-F1", "\x1b[23^", 350},
            {"Alt-F1", "\x1b\x1b[11~", 360},
            {"Alt-F10", "\x1b\x1b[21~", 369},
            {"Shift-Up", "\x1b[a", 328},
            {"Ctrl-Left", "\x1bOd", 371},
            {"Ctrl-Right", "\x1bOc", 372},
            {"Alt-Up", "\x1b\x1b[A", 408},
            {"Home", "\x1b[7~", 327},
            {"End", "\x1b[8~", 335},
            {"Ctrl-Home", "\x1b[7^", 375},
            {"Ctrl-End", "\x1b[8^", 373},
            {"Ctrl-PgUp", "\x1b[5^", 388},
            {"Ctrl-PgDn", "\x1b[6^", 374},
            {"Shift-Ins", "\x1b[2$", 338},
            {"Del", "\x1b[3~", 339},
            {"Shift-Tab", "\x1b[Z", 271},
            {"Alt-F",
             "\x1b"
             "f",
             289},
            {"Alt-5",
             "\x1b"
             "5",
             380},
        },
        D::Rxvt);
}

TEST(KeyDecoder, LinuxConsole) {
    // The console shares the Rxvt dialect, its shifted function keys having the same numbers. The
    // second bracket in F1, F2 and F5 would end an ordinary CSI sequence; the decoder has to read
    // one more letter to know the key.
    expectKeys(
        {
            {"F1", "\x1b[[A", 315},
            {"F2", "\x1b[[B", 316},
            {"F5", "\x1b[[E", 319},
            {"F6", "\x1b[17~", 320},
            {"Shift-F1", "\x1b[23~", 340},
            {"Shift-F5", "\x1b[28~", 344},
            {"Shift-F8", "\x1b[32~", 347},
            {"Home", "\x1b[1~", 327},
            {"End", "\x1b[4~", 335},
            {"Ins", "\x1b[2~", 338},
            {"PgDn", "\x1b[6~", 337},
            {"Shift-Tab", "\x1b[Z", 271},
            {"Shift-Tab, older keymaps", "\x1b\t", 271},
            {"Alt-X", "\x1bx", 301},
        },
        D::Rxvt);
}

// tmux and screen speak xterm's dialect with VT220 Home and End.
TEST(KeyDecoder, TmuxAndScreen) {
    // Ctrl-F3 has the shape of a cursor position reply (row 1, column 5) but must come out as a
    // key, 317 + 35 = 352.
    expectKeys(
        {
            {"F1", "\x1bOP", 315},
            {"F5", "\x1b[15~", 319},
            {"Shift-F5", "\x1b[15;2~", 344},
            {"Ctrl-F3", "\x1b[1;5R", 352},
            {"Home", "\x1b[1~", 327},
            {"End", "\x1b[4~", 335},
            {"Ctrl-Home", "\x1b[1;5H", 375},
            {"Ctrl-PgUp", "\x1b[5;5~", 388},
            {"BTab", "\x1b[Z", 271},
            {"M-f",
             "\x1b"
             "f",
             289},
            {"C-z", "\x1a", 26},
            {"Alt-Del", "\x1b[3;3~", 419},
        },
        D::Xterm);
}

// Extended key reporting: kitty's CSI u and xterm's modifyOtherKeys.
TEST(KeyDecoder, ExtendedKeys) {
    // In CSI u the first number is the character and the second the modifiers: 102;3 is f with
    // Alt, the same 289 as escape and f. modifyOtherKeys puts 27 first and the character last. In
    // 49:33;2 the number after the colon is the shifted character, so ! is expected, not 1.
    expectKeys(
        {
            {"kitty Alt-f", "\x1b[102;3u", 289},
            {"kitty Ctrl-a", "\x1b[97;5u", 1},
            {"kitty Ctrl-Return", "\x1b[13;5u", 10},
            {"kitty Shift-Tab", "\x1b[9;2u", 271},
            {"kitty Escape", "\x1b[27u", 27},
            {"kitty Backspace", "\x1b[127u", 8},
            {"kitty shifted key", "\x1b[49:33;2u", '!'},
            {"kitty plain letter", "\x1b[97u", 'a'},
            {"kitty Alt-2", "\x1b[50;3u", 377},
            {"kitty keypad 7", "\x1b[57406u", '7'},
            {"modifyOtherKeys Ctrl-Return", "\x1b[27;5;13~", 10},
            {"modifyOtherKeys Alt-f", "\x1b[27;3;102~", 289},
            {"modifyOtherKeys Shift-Space", "\x1b[27;2;32~", 32},
        },
        D::Xterm);
    EXPECT_TRUE(keysOf("\x1b[57441;2u").empty()) << "a Shift key alone is no key";
    // After the colon stands the event type, 3 for a release. Without it the same sequence gives
    // 1, as in the table above.
    EXPECT_TRUE(keysOf("\x1b[97;5:3u").empty()) << "a release is no key";
}

// Reads the items directly because keysOf throws the modifiers away. They matter where codes
// coincide: Ctrl-F1 and Ctrl-Shift-F1 are both 350, and Space is 32 with or without Shift.
TEST(KeyDecoder, ModifiersTravelWithTheKey) {
    struct Case {
        const char* label;
        std::string bytes;
        int code;
        std::uint8_t modifiers;
    };
    // Ctrl-Space must report Shift as well as Ctrl in both its spellings. The NUL row builds its
    // string by length, since one made from a plain literal would stop at the NUL.
    const Case cases[] = {
        {"Shift-Space", "\x1b[32;2u", 32, kModShift},
        {"Ctrl-Space stands for Shift-Space", "\x1b[32;5u", 32, kModShift | kModCtrl},
        {"Ctrl-Space as NUL", std::string(1, '\0'), 32, kModShift | kModCtrl},
        {"Ctrl-Shift-F1", "\x1b[1;6P", 350, kModShift | kModCtrl},
        {"plain Space", " ", 32, 0},
    };
    for (const auto& c : cases) {
        resetTermInput();
        std::vector<SourceItem> items;
        decodeAll(c.bytes, D::Xterm, items);
        ASSERT_EQ(items.size(), 1u) << c.label;
        EXPECT_EQ(items[0].key.code, c.code) << c.label;
        EXPECT_EQ(items[0].key.modifiers, c.modifiers) << c.label;
    }
}

TEST(KeyDecoder, SingleBytesAndText) {
    EXPECT_EQ(keysOf("\x7f"), std::vector<int>{8}) << "DEL is Backspace";
    EXPECT_EQ(keysOf("\x08"), std::vector<int>{8});
    EXPECT_EQ(keysOf("\r\t\n"), (std::vector<int>{13, 9, 10}));
    EXPECT_EQ(keysOf("\x01\x1a\x1c"), (std::vector<int>{1, 26, 28}));
    EXPECT_TRUE(keysOf("\x03").empty()) << "Ctrl-C never arrives as a key";
    EXPECT_EQ(keysOf("aZ~"), (std::vector<int>{'a', 'Z', '~'}));
    // UTF-8 back to code page 437: e-acute is 82h, the pound sign 9Ch, a full block DBh.
    EXPECT_EQ(keysOf("\xc3\xa9\xc2\xa3\xe2\x96\x88"), (std::vector<int>{0x82, 0x9C, 0xDB}));
}

// A character with no place in code page 437 yields no item but is counted in termInput. The euro
// sign's three bytes count as 1, so the count goes by character, not by byte.
TEST(KeyDecoder, CharacterWithoutCodePageFormBeeps) {
    resetTermInput();
    std::vector<SourceItem> items;
    decodeAll(
        "\xe2\x82\xac"
        "a",
        D::Xterm, items);  // the euro sign, then a
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key.code, 'a');
    EXPECT_EQ(termInput.unmappableCount, 1);
}

// An escape byte may be the Escape key or the start of a sequence. The second argument of
// decodeInput says whether the wait is over: false gives Partial, true gives Complete.
TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
    EXPECT_EQ(decodeInput("\x1b", false, D::Xterm).match, Match::Partial);
    const Decoded d = decodeInput("\x1b", true, D::Xterm);
    EXPECT_EQ(d.match, Match::Complete);
    EXPECT_EQ(d.item.key.code, 27);
    // Through the reader: nothing before the timeout, Escape after it.
    resetTermInput();
    std::vector<SourceItem> items;
    takeTerminalBytes("\x1b", 1000);
    // Checks both sides of the limit: one millisecond short of it the byte is still held, at
    // exactly kEscapeTimeoutMs it becomes a key, with no new bytes in between.
    decodeTerminalBytes(1000 + kEscapeTimeoutMs - 1, D::Xterm, items);
    EXPECT_TRUE(items.empty());
    decodeTerminalBytes(1000 + kEscapeTimeoutMs, D::Xterm, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key.code, 27);
}

// When nothing follows, the bytes that would open a sequence count as Alt with a typed character:
// Alt-[ is 282 and Alt-O 280, either side of Alt-P's 281.
TEST(KeyDecoder, TimedOutIntroducersAreAltKeys) {
    EXPECT_EQ(keysOf("\x1b["), std::vector<int>{282});
    EXPECT_EQ(keysOf("\x1bO"), std::vector<int>{280});
    EXPECT_EQ(keysOf("\x1b\x1b"), (std::vector<int>{27, 27}));
}

TEST(KeyDecoder, SplitSequenceDecodesOnce) {
    resetTermInput();
    std::vector<SourceItem> items;
    // F5 is cut in the middle of its number. The clock moves by one millisecond, so the first half
    // must wait rather than time out.
    takeTerminalBytes("\x1b[1", 0);
    decodeTerminalBytes(1, D::Xterm, items);
    EXPECT_TRUE(items.empty());
    takeTerminalBytes("5~x", 2);
    decodeTerminalBytes(3, D::Xterm, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].key.code, 319);
    EXPECT_EQ(items[1].key.code, 'x');
}

// What a bracketed paste delivers: one Paste item with the printable characters of its first
// line, in code page 437, and never a key; the keys around it stay keys.
TEST(KeyDecoder, BracketedPasteIsTextAndNeverKeys) {
    struct Case {
        const char* label;
        std::vector<std::string> reads;  // as the bytes arrive
        std::vector<std::string> pastes;
        std::vector<int> keys;
    };
    // The text ends at the first line break, so xyz is dropped. An escape sequence inside a paste
    // goes as a whole, leaving no [A behind, and the tab goes too. The heart in the UTF-8 row is
    // left out as well. An empty paste still gives an item, and half an end mark adds nothing to
    // the text.
    const Case cases[] = {
        {"two lines", {"\x1b[200~abc\nxyz\x1b[201~"}, {"abc"}, {}},
        {"carriage return", {"\x1b[200~ab\rF\x1b[201~"}, {"ab"}, {}},
        {"escapes inside", {"\x1b[200~a\x1b[Ab\tc\x1b[201~"}, {"abc"}, {}},
        {"UTF-8", {"\x1b[200~\xc3\xa9\xc2\xa3\xe2\x99\xa5\x1b[201~"}, {"\x82\x9c"}, {}},
        {"keys around", {"x\x1b[200~ab\x1b[201~\x1b[B"}, {"ab"}, {'x', 336}},
        {"marks split across reads", {"\x1b[20", "0~ab\ncd\x1b[2", "01~y"}, {"ab"}, {'y'}},
        {"empty", {"\x1b[200~\x1b[201~"}, {""}, {}},
        // A start mark with no end (it used to be dropped as garbage): what follows is text.
        {"no end mark", {"\x1b[200~q\x1b[20"}, {"q"}, {}},
        {"long line",
         {"\x1b[200~" + std::string(2000, 'k') + "\x1b[201~"},
         {std::string(kMaxPasteLine, 'k')},
         {}},
    };
    for (const Case& c : cases) {
        resetTermInput();
        std::vector<SourceItem> items;
        long long now = 0;
        // Decoding after each read makes the decoder keep unfinished marks between calls: the
        // split row's start mark arrives as 20 and 0~.
        for (const std::string& bytes : c.reads) {
            takeTerminalBytes(bytes, ++now);
            decodeTerminalBytes(++now, D::Xterm, items);
        }
        // Whatever has not ended yet ends when the bytes stop.
        decodeTerminalBytes(now + kPasteTimeoutMs, D::Xterm, items);
        std::vector<std::string> pastes;
        std::vector<int> keys;
        // Pastes and keys are gathered in separate lists, so their order relative to each other is
        // not checked.
        for (const auto& i : items) {
            if (i.kind == SourceItem::Kind::Paste) pastes.push_back(i.text);
            if (i.kind == SourceItem::Kind::Key) keys.push_back(i.key.code);
        }
        EXPECT_EQ(pastes, c.pastes) << c.label;
        EXPECT_EQ(keys, c.keys) << c.label;
    }
}

// Each garbage string is followed by q, and exactly one q must come out: no part of the garbage
// became a key, and the decoder found its end without swallowing the next byte.
TEST(KeyDecoder, GarbageIsDroppedWithoutLosingTheNextKey) {
    const std::string overlong = "\x1b[" + std::string(300, '1') + "~";
    const std::pair<const char*, std::string> cases[] = {
        {"unknown tilde number", "\x1b[99~"},
        {"too many parameters", "\x1b[1;2;3;4;5;6A"},
        {"huge number", "\x1b[99999999999999999999999~"},
        {"overlong sequence", overlong},
        {"focus report", "\x1b[I"},
        {"unknown SS3", "\x1bOz"},
        {"stray continuation byte", "\x80"},
        {"invalid UTF-8 lead", "\xff"},
        {"device attributes reply", "\x1b[?62;22c"},
    };
    for (const auto& [label, garbage] : cases)
        EXPECT_EQ(keysOf(garbage + "q"), std::vector<int>{'q'}) << label;
    // A sequence broken off by a new one: the new one still decodes.
    EXPECT_EQ(keysOf("\x1b[12\x1bOP"), std::vector<int>{315});
    EXPECT_EQ(keysOf("\xc3"
                     "a"),
              std::vector<int>{'a'})
        << "broken UTF-8";
}

struct MouseCase {
    const char* label;
    std::string bytes;
    MouseAction action;
    // 0 is left, 1 right, 2 middle and -1 none, which is not the order in the reports: there 1 is
    // middle and 2 is right.
    int button;
    // Row and column count from 0, while reports count from 1 and put the column first: 11;6
    // becomes row 5, column 10.
    int row;
    int column;
    std::uint8_t modifiers;
};

TEST(KeyDecoder, MouseReports) {
    // SGR reports add flags to the button number: 4 Shift, 8 Alt, 16 Ctrl, 32 motion, so 35 is
    // motion with 3, no button. A final m is a release. The legacy form has three bytes raised by
    // 32: # (35) gives 3, a release that names no button, and * (42) gives 10, so row or column 9.
    const MouseCase cases[] = {
        {"SGR left press", "\x1b[<0;11;6M", MouseAction::Press, 0, 5, 10, 0},
        {"SGR left release", "\x1b[<0;11;6m", MouseAction::Release, 0, 5, 10, 0},
        {"SGR right press", "\x1b[<2;1;1M", MouseAction::Press, 1, 0, 0, 0},
        {"SGR middle press", "\x1b[<1;80;25M", MouseAction::Press, 2, 24, 79, 0},
        {"SGR drag with left", "\x1b[<32;3;4M", MouseAction::Motion, 0, 3, 2, 0},
        {"SGR motion, no button", "\x1b[<35;3;4M", MouseAction::Motion, -1, 3, 2, 0},
        {"SGR shift press", "\x1b[<4;2;2M", MouseAction::Press, 0, 1, 1, kModShift},
        {"SGR alt press", "\x1b[<8;2;2M", MouseAction::Press, 0, 1, 1, kModAlt},
        {"SGR ctrl press", "\x1b[<16;2;2M", MouseAction::Press, 0, 1, 1, kModCtrl},
        {"SGR beyond the screen", "\x1b[<0;200;90M", MouseAction::Press, 0, 89, 199, 0},
        {"legacy press", "\x1b[M !!", MouseAction::Press, 0, 0, 0, 0},
        {"legacy release", "\x1b[M#**", MouseAction::Release, -1, 9, 9, 0},
    };
    for (const auto& c : cases) {
        resetTermInput();
        std::vector<SourceItem> items;
        decodeAll(c.bytes, D::Xterm, items);
        ASSERT_EQ(items.size(), 1u) << c.label;
        ASSERT_EQ(items[0].kind, SourceItem::Kind::Mouse) << c.label;
        const MouseReport& m = items[0].mouse;
        EXPECT_EQ(m.action, c.action) << c.label;
        EXPECT_EQ(m.button, c.button) << c.label;
        EXPECT_EQ(m.row, c.row) << c.label;
        EXPECT_EQ(m.column, c.column) << c.label;
        EXPECT_EQ(m.modifiers, c.modifiers) << c.label;
    }
    EXPECT_EQ(keysOf("\x1b[<64;5;5Mk"), std::vector<int>{'k'}) << "wheel is dropped";
    EXPECT_EQ(keysOf("\x1b[<0;5Mk"), std::vector<int>{'k'}) << "short report is dropped";
}

// The terminal name decides what ambiguous bytes mean: 23~ is Shift-F1 under Rxvt, which the linux
// console needs too, and F11 under Xterm.
TEST(KeyDecoder, DialectFollowsTerm) {
    EXPECT_EQ(keyDialectForTerm("rxvt-unicode-256color"), D::Rxvt);
    EXPECT_EQ(keyDialectForTerm("linux"), D::Rxvt);
    EXPECT_EQ(keyDialectForTerm("xterm-256color"), D::Xterm);
    EXPECT_EQ(keyDialectForTerm("tmux-256color"), D::Xterm);
    EXPECT_EQ(keyDialectForTerm("screen"), D::Xterm);
    EXPECT_EQ(keyDialectForTerm(""), D::Xterm);
}

// Table properties: every PC code of a base key is distinct across keys and
// modifiers (apart from Shift forms of cursor keys, which keep their plain code).
TEST(KeyDecoder, DistinctCodesForDistinctKeys) {
    const char* sequences[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                               "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~",
                               "\x1b[23~", "\x1b[24~", "\x1b[A",   "\x1b[B",   "\x1b[C",
                               "\x1b[D",   "\x1b[H",   "\x1b[F",   "\x1b[2~",  "\x1b[3~",
                               "\x1b[5~",  "\x1b[6~"};
    std::vector<int> seen;
    for (const char* s : sequences) {
        // 5 is Ctrl and 3 is Alt, so the 22 sequences give 44 codes, and each new one is compared
        // with those before it.
        for (const char* m : {"5", "3"}) {
            std::string bytes(s);
            // Insert ";m" before the final: "1;m" for letter forms.
            const char final = bytes.back();
            bytes.pop_back();
            // Letter forms have no number to hang the modifier on, so their start is replaced:
            // escape O P becomes escape [1;5P. Forms with a number keep it: 15~ becomes 15;5~.
            if (bytes.back() == 'O' || bytes.back() == '[') bytes = "\x1b[1";
            bytes += std::string(";") + m + final;
            const auto codes = keysOf(bytes);
            ASSERT_EQ(codes.size(), 1u) << bytes.substr(1);
            for (int earlier : seen) EXPECT_NE(earlier, codes[0]) << bytes.substr(1);
            seen.push_back(codes[0]);
        }
    }
}

}  // namespace
}  // namespace tram::platform
