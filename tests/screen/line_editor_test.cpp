/*
 * Scripts keys into the headless input and then calls a field editor, which reads them until an
 * exit key or Escape ends the edit. The script has to be queued before the call, because the
 * editor does not return while the field is open. The editing tests then compare the returned key
 * (0 for Escape), the caller's variable and, where it matters, messages, bells or cells. Number
 * conversion and field widths are checked without a screen.
 */
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/term_session.h"
#include "screen/keyboard.h"

namespace tram::screen {
namespace {

namespace keys = platform::key_codes;

struct NumberCase {
    const char* text;
    long long lowest, highest;
    std::optional<long long> want;
};
// Both bounds are inclusive: 16 passes in 1 to 16. A lone minus counts as 0, but an empty text is
// refused although 0 is in its range. The twenty nines exceed even a long long, so the conversion
// itself must notice the overflow.
const NumberCase kNumberCases[] = {
    {"-40000", -32767, 32767, std::nullopt},  // never wraps to 25536
    {"-", -99, 99, 0},
    {" 12 ", 0, 99, 12},
    {"+7", 0, 99, 7},
    {"0", 1, 16, std::nullopt},
    {"16", 1, 16, 16},
    {"1-2", -99, 99, std::nullopt},
    {"", 0, 99, std::nullopt},
    {"99999999999999999999", 0, 65535, std::nullopt},
    {"-5", 0, 100, std::nullopt},
};

TEST(NumberFields, ConvertWideThenCheckTheRange) {
    for (const auto& c : kNumberCases)
        EXPECT_EQ(numberInRange(c.text, c.lowest, c.highest), c.want) << '"' << c.text << '"';
}

// The width is that of the longer bound, sign included: -32767 needs 6, while 0 to 127 needs no
// sign column and stays at 3.
TEST(NumberFields, WidthFollowsTheRange) {
    EXPECT_EQ(fieldWidthSigned(-99, 99), 3);
    EXPECT_EQ(fieldWidthSigned(-32767, 32767), 6);
    EXPECT_EQ(fieldWidthSigned(0, 127), 3);
    EXPECT_EQ(fieldWidthUnsigned(16), 2);
    EXPECT_EQ(fieldWidthUnsigned(65535), 5);
}

class Fields : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        window = createWindow(5, 40, 5, 5);
        ASSERT_NE(window, nullptr);
        clearWindow(window);
    }
    // Window row 2, column 3 is screen row 7, column 8. The exit keys are passed as a view, so the
    // array behind it must outlive the edit; kExits is static.
    FieldSpot spot(std::span<const int> exits) { return {window, 2, 3, false, exits}; }
    Window* window = nullptr;
    static constexpr int kExits[] = {keys::Return, keys::Tab, keys::Left, keys::Right};
};

// The first Return does not leave, since 0 is below 1: the message appears and the same call goes
// on reading. Exactly one message shows that 12 was accepted.
TEST_F(Fields, UnsignedOneToSixteenRefusesZero) {
    std::uint16_t v = 4;
    platform::scriptKeys("0");
    platform::scriptKey(keys::Return);
    platform::scriptKeys("12");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editUnsigned(spot(kExits), v, 1, 16), keys::Return);
    EXPECT_EQ(v, 12);
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Invalid number");
    EXPECT_EQ(test::capturedMessages()[0].detail, "Acceptable range is 1 thru 16");
}

// -40000 fits the six characters this range allows, so it is the range check that stops it. The
// edit is still open afterwards; Escape ends it and v keeps 100.
TEST_F(Fields, SignedFieldRefusesWhatWouldWrap) {
    std::int16_t v = 100;
    platform::scriptKeys("-40000");
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Escape);
    EXPECT_EQ(editNumber(spot(kExits), v, -32767, 32767), 0);
    EXPECT_EQ(v, 100);
    EXPECT_TRUE(test::wasReported("Invalid number"));
}

// The 5 takes the place of the whole 120. Left is in kExits, so it ends the edit and stores the
// value instead of moving the cursor.
TEST_F(Fields, FirstDigitReplacesAndLeftLeavesWhenItIsAnExitKey) {
    std::int16_t v = 120;
    platform::scriptKeys("5");
    platform::scriptKey(keys::Left);
    EXPECT_EQ(editNumber(spot(kExits), v, 0, 127), keys::Left);
    EXPECT_EQ(v, 5);
}

TEST_F(Fields, MinusAloneStoresZero) {
    std::int16_t v = 9;
    platform::scriptKeys("-");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editNumber(spot(kExits), v, -99, 99), keys::Return);
    EXPECT_EQ(v, 0);
}

TEST_F(Fields, CtrlTDeletesTheWordAndTheSpaceAfterIt) {
    std::string text = "ab cd";
    platform::scriptKey(keys::CtrlT);
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editText(spot(kExits), text, 0, 20), keys::Return);
    EXPECT_EQ(text, "cd");
}

// The text already has the five characters allowed, so X and Y replace a and b. Unlike in a number
// field, typing does not discard the old text.
TEST_F(Fields, AFullFieldOverwritesAtTheCursor) {
    std::string text = "abcde";
    platform::scriptKeys("XY");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editText(spot(kExits), text, 0, 5), keys::Return);
    EXPECT_EQ(text, "XYcde");
}

// A paste types its first line's printable characters while the field has room, and never
// acts as keys; with no field waiting it is discarded with a beep.
TEST_F(Fields, APasteFillsTheFieldAndNothingMore) {
    // The last input is split into two literals because a hex escape takes in each hex digit that
    // follows, and b is one.
    const struct {
        const char* before;
        const char* pasted;
        const char* after;
    } cases[] = {
        {"", "abc", "abc"},
        {"xy", "abc", "xyabc"},          // inserted at the cursor's end of the text
        {"", "abcdefghij", "abcdefgh"},  // up to the field's width
        {"abcdefgh", "zz", "abcdefgh"},  // a full field takes nothing
        {"",
         "a\x82"
         "b",
         "a"},  // a character the field does not take ends it
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        platform::scriptKey(keys::End);
        platform::scriptPaste(c.pasted);
        platform::scriptKey(keys::Return);
        EXPECT_EQ(editText(spot(kExits), text, 0, 8), keys::Return) << c.pasted;
        EXPECT_EQ(text, c.after) << c.pasted;
    }
}

TEST_F(Fields, APasteWithNoFieldWaitingIsDiscardedWithABeep) {
    const int bells = platform::bellCount() + test::headlessTerminal().bells;
    platform::scriptPaste("abc");
    platform::scriptKey('x');
    EXPECT_EQ(readKey(), 'x');
    EXPECT_GT(platform::bellCount() + test::headlessTerminal().bells, bells);
    std::string text;
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editText(spot(kExits), text, 0, 8), keys::Return);
    EXPECT_EQ(text, "") << "the discarded paste does not wait for the next field";
}

// Escape returns 0 and drops the typed zz. With noEscape set it beeps and the edit stays open, so
// the Return after it ends the call.
TEST_F(Fields, EscapeKeepsTheTextAndNoEscapeBeeps) {
    std::string text = "keep";
    platform::scriptKeys("zz");
    platform::scriptKey(keys::Escape);
    EXPECT_EQ(editText(spot(kExits), text, 0, 10), 0);
    EXPECT_EQ(text, "keep");
    const int bells = platform::bellCount() + test::headlessTerminal().bells;
    platform::scriptKey(keys::Escape);
    platform::scriptKey(keys::Return);
    FieldSpot stuck = spot(kExits);
    stuck.noEscape = true;
    EXPECT_EQ(editText(stuck, text, 0, 10), keys::Return);
    EXPECT_GT(platform::bellCount() + test::headlessTerminal().bells, bells);
}

TEST_F(Fields, ShortTextCannotLeaveBelowItsMinimum) {
    std::string text;
    platform::scriptKey(keys::Return);
    platform::scriptKeys("a");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editText(spot(kExits), text, 1, 10), keys::Return);
    EXPECT_EQ(text, "a");
}

TEST_F(Fields, LongInitialTextNeverPaintsPastTheField) {
    std::string text(200, 'x');
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editText(spot(kExits), text, 0, 10), keys::Return);
    // Field at window column 3 (screen 8), 10 wide: screen columns 8-17 only.
    EXPECT_EQ(test::screenRowText(7).substr(8, 10), std::string(10, 'x'));
    EXPECT_EQ(test::screenCharacter(7, 18), ' ');
}

// What the terminal showed when the field first waited for a key.
struct FirstWait {
    int frames = -1;
    bool isCursorVisible = false;
    int row = -1;
    int column = -1;
};
FirstWait firstWait;
void noteFirstWait() {
    // A frame count of -1 means nothing has been noted yet; once it is set, later idle steps
    // cannot overwrite the first wait.
    if (firstWait.frames >= 0) return;
    const auto& t = test::headlessTerminal();
    firstWait = {t.frames, t.isCursorVisible, t.row, t.column};
}

TEST_F(Fields, OpensInOneFrameWithTheCursorOnTheField) {
    std::string text = "ab";
    firstWait = {};
    setIdleHook(noteFirstWait);
    const int before = test::headlessTerminal().frames;
    platform::scriptIdle(1);
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editText(spot(kExits), text, 0, 10), keys::Return);
    setIdleHook(nullptr);
    // Shown anywhere before it is moved, the cursor would flash there.
    EXPECT_EQ(firstWait.frames - before, 1);
    EXPECT_TRUE(firstWait.isCursorVisible);
    EXPECT_EQ(firstWait.row, 7);
    EXPECT_EQ(firstWait.column, 8);
}

std::uint32_t fromMarker() {
    return 960;
}
TypedTime parseAsTicks(std::string_view text) {
    TypedTime t;
    t.measure = 0;
    t.tick = static_cast<std::uint32_t>(std::stoul(std::string(text.empty() ? "0" : text)));
    return t;
}
// Measures count from 1: measure 3, tick 0 is 2 * 480 = 960. A measure of 0 would take 480 off,
// turning tick 960 into 480.
std::uint32_t measuresAndTicks(TypedTime t) {
    return (t.measure - 1) * 480 + t.tick;
}

TEST_F(Fields, TimeFieldTakesMarkersReadsMeasureZeroAsOneAndRefusesHugeTimes) {
    setTimeFieldHooks({nullptr, parseAsTicks, measuresAndTicks, nullptr, fromMarker, nullptr});
    std::uint32_t t = 5;
    platform::scriptKey(keys::F9);  // From's time into the field, without leaving it
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editTime(spot(kExits), t), keys::Return);
    EXPECT_EQ(t, 960u);  // measure 0 read as 1: no wrap below zero
    // 16777216 is one more than 0xFFFFFF, the largest time accepted here, so its Return leaves the
    // field open for the second number.
    platform::scriptKeys("16777216");
    platform::scriptKey(keys::Return);
    platform::scriptKeys("16777215");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(editTime(spot(kExits), t), keys::Return);
    EXPECT_EQ(t, 0xFFFFFFu);
}

}  // namespace
}  // namespace tram::screen
