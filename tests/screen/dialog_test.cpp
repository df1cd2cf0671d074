/*
 * Runs modal dialogs against scripted input: a test queues keys, clicks and idle steps first,
 * since runDialog returns only once the dialog has closed. Items pair by position with the
 * addresses of the caller's 16-bit values, and the dialog's edits are checked there, next to a
 * result that is 0 for a cancelled or refused dialog. What was on screen meanwhile is read from
 * the fixture's snapshot. Click positions are screen coordinates, worked out from a window centred
 * on row 12 and column 40.
 */
#include "screen/dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit_fixture.h"

namespace tram::screen {
namespace {

using namespace std::literals;
namespace keys = platform::key_codes;

class Dialogs : public test::KitTest {};

TEST_F(Dialogs, NarrowDialogIsShownTwentyOneWide) {
    // The box asks for 15 columns, fewer than the 21 it is shown with.
    const DialogItem items[] = {{2, 2, "Value", kSignedItem, 0, 99}};
    const DialogBox box{"", 10, 15, items};
    std::int16_t v = 5;
    platform::scriptIdle(1);
    platform::scriptKey(keys::Escape);
    EXPECT_EQ(runDialog(box, {&v}), 0);
    ASSERT_TRUE(test::snapshot().isTaken);
    // Row 12 - 5 - 1 = 6, column 40 - 10 - 1 = 29; 21 columns: 29 … 49.
    const std::string& top = test::snapshot().rows[6];
    EXPECT_EQ(top.find('\xc9'), 29u);
    EXPECT_EQ(top.find('\xbb'), 49u);
}

TEST_F(Dialogs, EscapeInANumberKeepsEarlierChangesButNotTheTypedNumber) {
    const DialogItem items[] = {{2, 2, "Loop", kCheckBox}, {4, 2, "Count", kSignedItem, 0, 99}};
    const DialogBox box{"Test", 10, 30, items};
    // Space writes 1 to loop at once, while the typed 42 is still pending when Escape arrives. So
    // Escape does not roll back loop, and count stays 7.
    std::int16_t loop = 0, count = 7;
    platform::scriptKeys(" ");
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("42");
    platform::scriptKey(keys::Escape);
    EXPECT_EQ(runDialog(box, {&loop, &count}), 0);
    EXPECT_EQ(loop, 1);
    EXPECT_EQ(count, 7);
}

TEST_F(Dialogs, APitchItemsFirstLetsItsEditorTakeAnyOctave) {
    // The editor stands in for the key-number field: it notes the flag, stores a key and
    // ends with Tab (on to the next item), then with Return (accepting the dialog).
    static std::vector<bool> flags;
    // The vector is static so that the lambda can use it without a capture. It outlives the test,
    // so a repeated run would otherwise start with two flags and return Return at the first item.
    flags.clear();
    setPitchFieldHooks({nullptr, nullptr, [](const FieldSpot&, std::int16_t& key, bool anyOctave) {
                            flags.push_back(anyOctave);
                            key = 40;
                            return static_cast<int>(flags.size() < 2 ? keys::Tab : keys::Return);
                        }});
    // The number after kPitchItem reaches the editor as anyOctave: 0 for Low gives false, 1 for
    // High gives true.
    const DialogItem items[] = {{2, 2, "Low", kPitchItem, 0}, {4, 2, "High", kPitchItem, 1}};
    const DialogBox box{"", 10, 30, items};
    std::int16_t low = 0, high = 0;
    platform::scriptIdle(1);
    const int result = runDialog(box, {&low, &high});
    // Cleared ahead of the checks, so that no later test finds this editor still installed.
    setPitchFieldHooks({});
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(high, 40);
}

TEST_F(Dialogs, WithTwoItemsAnyArrowMovesToTheOther) {
    const DialogItem items[] = {{2, 2, "Alpha", kCheckBox}, {2, 20, "Beta", kCheckBox}};
    const DialogBox box{"", 10, 40, items};
    std::int16_t a = 0, b = 0;
    platform::scriptKey(keys::Up);  // no item lies above, yet Up reaches Beta
    platform::scriptKeys(" ");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(runDialog(box, {&a, &b}), kDialogAccepted);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(Dialogs, NearestItemWeighsTheOtherAxisByAHundred) {
    const DialogItem items[] = {{2, 2, "A", kCheckBox},
                                {6, 2, "B", kCheckBox},
                                {3, 30, "C", kCheckBox},
                                {1, 1, "static", kStaticText}};
    EXPECT_EQ(nearestItem(items, 0, keys::Down), 1);  // same column, 4 rows down: 4 vs 2803
    EXPECT_EQ(nearestItem(items, 0, keys::Right), 2);
    // A is 4 rows up in B's own column and weighs 4. C is only 3 rows up but 28 columns across, so
    // it weighs 3 + 28 * 100 = 2803 and loses.
    EXPECT_EQ(nearestItem(items, 1, keys::Up), 0);
    // The static text at row 1, column 1 does lie left of A, but static text is no candidate.
    EXPECT_EQ(nearestItem(items, 0, keys::Left), 0);  // nothing to the left: stays
}

TEST_F(Dialogs, OptionListDownOnTheLastMovesOnAndReturnAccepts) {
    // The heading comes first, then the options, each ended by a zero. The sv suffix keeps the
    // full length; a plain literal turned into a view would stop after Mode.
    const DialogItem items[] = {{2, 3, "Mode\0One\0Two\0"sv, kOptionList},
                                {6, 3, "Flag", kCheckBox}};
    const DialogBox box{"", 12, 30, items};
    std::int16_t mode = 9, flag = 0;  // out of range: clamped when the dialog opens
    platform::scriptKey(keys::Down);  // on the last option already: to the check box
    platform::scriptKeys(" ");
    platform::scriptKey(keys::ShiftTab);
    // The letter picks the option starting with it: mode was clamped from 9 to 1 (Two), and o
    // takes it to 0 (One).
    platform::scriptKeys("o");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(runDialog(box, {&mode, &flag}), kDialogAccepted);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(Dialogs, AltLetterMovesToTheItemAndTogglesACapitalisedCheckBox) {
    const DialogItem items[] = {
        {2, 2, "Count", kSignedItem, 0, 99}, {5, 2, "Loop", kCheckBox}, {7, 2, "metro", kCheckBox}};
    const DialogBox box{"", 12, 30, items};
    std::int16_t count = 1, loop = 0, metro = 0;
    platform::scriptKey(keys::AltL);
    platform::scriptKey(keys::AltM);
    platform::scriptKey(keys::Return);
    EXPECT_EQ(runDialog(box, {&count, &loop, &metro}), kDialogAccepted);
    EXPECT_EQ(loop, 1);
    EXPECT_EQ(metro, 0);  // lower-case label: the Alt letter only moves there
}

TEST_F(Dialogs, TabWrapsAndSkipsStaticTextAndButtonRows) {
    Button own[] = {{"Go", 0, 6, 20, 1}};
    const DialogItem items[] = {{2, 2, "First", kCheckBox},
                                {3, 2, "just text", kStaticText},
                                {4, 2, "Second", kCheckBox},
                                {6, 20, "", kButtonRow, 1, 0, own}};
    const DialogBox box{"", 12, 40, items};
    std::int16_t first = 0, second = 0;
    // The first Tab passes the static text and lands on Second. If either the text or the button
    // row were a stop, two Tabs would not end on First and Space would leave first at 0.
    platform::scriptKey(keys::Tab);
    platform::scriptKey(keys::Tab);  // from the last editable item back to the first
    platform::scriptKeys(" ");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(runDialogWithButtons(box, [](int, int) { return 2; }, {&first, &second}),
              kDialogAccepted);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(Dialogs, ClickOnCancelEndsCancelledAndASecondButtonRowIsRefused) {
    const DialogItem items[] = {{2, 2, "Flag", kCheckBox}};
    const DialogBox box{"", 10, 30, items};
    std::int16_t flag = 0;
    // Window at row 6, column 24; Cancel at window (6, 14): its caption row is screen row 13.
    platform::scriptClick(13, 24 + 16);
    // The click column, 24 + 16 = 40, falls two columns inside the button, which starts at 24 + 14
    // = 38.
    EXPECT_EQ(runDialog(box, {&flag}), 0);

    Button one[] = {{"A", 0, 5, 2, 1}};
    Button two[] = {{"B", 0, 5, 10, 1}};
    const DialogItem twoRows[] = {{2, 2, "Flag", kCheckBox},
                                  {5, 2, "", kButtonRow, 1, 0, one},
                                  {5, 10, "", kButtonRow, 1, 0, two}};
    const DialogBox bad{"", 10, 30, twoRows};
    EXPECT_EQ(runDialog(bad, {&flag}), 0);
    // A cancelled dialog also returns 0, so the reported message is what proves the refusal.
    EXPECT_TRUE(test::wasReported("Multiple button list"));
    EXPECT_EQ(test::capturedMessages().back().detail, "dialog:152");
    // Nothing of the refused dialog is left behind.
    EXPECT_EQ(one[0].window, nullptr);
    // Repainting shows whether a window is still open: a box of height 10 would have its top left
    // corner on row 12 - 5 - 1 = 6.
    redrawScreen();
    EXPECT_EQ(test::screenRowText(6).find('\xc9'), std::string::npos);
}

TEST_F(Dialogs, ClicksChooseOptionsAndToggleCheckBoxes) {
    const DialogItem items[] = {{2, 3, "Mode\0One\0Two\0"sv, kOptionList},
                                {6, 3, "Flag", kCheckBox}};
    const DialogBox box{"", 12, 30, items};
    std::int16_t mode = 0, flag = 0;
    // Window at row 5, column 24: option Two at screen row 9, the check box's label at row 11.
    platform::scriptClick(9, 24 + 6);
    platform::scriptIdle(1);
    platform::scriptClick(11, 24 + 8);
    platform::scriptIdle(1);
    platform::scriptKey(keys::Return);
    EXPECT_EQ(runDialog(box, {&mode, &flag}), kDialogAccepted);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(flag, 1);
}

TEST_F(Dialogs, ClickOnAFieldMakesItTheOneTyped) {
    const DialogItem items[] = {{2, 3, "Flag", kCheckBox}, {5, 3, "Count", kSignedItem, 0, 99}};
    const DialogBox box{"", 12, 30, items};
    std::int16_t flag = 0, count = 5;
    // Window at row 5, column 24: the field's value at screen row 10, column 33.
    platform::scriptClick(10, 34);
    platform::scriptIdle(1);
    platform::scriptKeys("42");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(runDialog(box, {&flag, &count}), kDialogAccepted);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(flag, 0);
}

TEST_F(Dialogs, LabelsHaveTheirFirstLetterHighlighted) {
    const DialogItem items[] = {{2, 2, "Count", kSignedItem, 0, 99}};
    const DialogBox box{"", 10, 30, items};
    std::int16_t v = 3;
    platform::scriptIdle(1);
    platform::scriptKey(keys::Escape);
    runDialog(box, {&v});
    // Dialog colours by default: highlighted 9, normal 7 on 0.
    EXPECT_EQ(test::snapshot().attributes[6 + 2][24 + 2], 0x09);
    EXPECT_EQ(test::snapshot().attributes[6 + 2][24 + 3], 0x07);
    // Thirteen characters: five of label, a bar, six of value and a closing bar. The literal is
    // split after the first \xb3 because a hex escape takes in every hex digit that follows, and
    // the 3 would become part of it.
    EXPECT_EQ(test::snapshot().rows[6 + 2].substr(24 + 2, 13),
              "Count\xb3"
              "3     \xb3");
}

}  // namespace
}  // namespace tram::screen
