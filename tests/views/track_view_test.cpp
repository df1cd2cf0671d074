/*
 * Drives the real Track view with scripted keys and mouse events, then checks the stored tracks,
 * the cursor state and the text on the headless screen. A test queues its input first and then
 * calls runView(), which works through the queue until something arrives that the view does not
 * handle, usually a closing F10. Tracks, ports and channels count from 0 in the store and from 1
 * on screen. The current track, top track and cursor column are shared view state and carry over
 * from one run to the next inside a test.
 */
#include "views/track_view.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/term_session.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "views/views_fixture.h"

namespace tram::test {
namespace {

using platform::scriptClick;
using platform::scriptDoubleClick;
using platform::scriptKey;
using platform::scriptKeys;

class TrackViewTest : public ViewTest {
  protected:
    // Moves the cursor to a column with Right presses, then the keys, then F10.
    void inColumn(int column, std::initializer_list<int> keyCodes) {
        // The presses are relative to where the cursor stands, so a second call in the same test
        // needs trackView.cursorColumn set back to 0 first. With the cursor left on column 5,
        // asking for column 5 again would press Right five more times.
        for (int i = 0; i < column; ++i) scriptKey(keys::Right);
        for (int k : keyCodes) scriptKey(k);
        scriptKey(keys::F10);
        // A failed ASSERT returns from this helper alone; the calling test carries on with its own
        // checks.
        ASSERT_EQ(runView(), keys::F10);
    }
};

// Rows as written by hand from the row layout: markers, number, two 15-wide
// names, status, loop, key, velocity, offset, port, channel, events.
const std::string kFreshCurrentRow =
    "\x1a  1 --------------- --------------- mute no     +0   +0     +0  1  0     0 \x1b ";
// An index into these strings is a window column: number 1-3, names 5-19 and 21-35, status 37-40,
// loop from 42, key 47-50, velocity 52-55, offset 57-62, port 64-65, channel 67-68, events 70-74,
// right marker 76. The substr calls in the tests below depend on these positions, so a layout
// change has to be carried through to them.
const std::string kFreshSecondRow =
    "   2 --------------- --------------- mute no     +0   +0     +0  1  0     0   ";

TEST_F(TrackViewTest, HeaderLineStandsAboveTheWindow) {
    EXPECT_EQ(screenRowText(1).substr(1, 78),
              " Num Name            Name2           Stat Loop Key+ Vel+ Offset Pt Ch Events  ");
}

TEST_F(TrackViewTest, TracksWithoutNamesShowHyphensAndTheCursorMarksNumber) {
    EXPECT_EQ(viewRow(0), kFreshCurrentRow);
    EXPECT_EQ(viewRow(1), kFreshSecondRow);
    // The cursor covers the Num field (window columns 1-3) in reverse.
    const screen::RoleColours c = screen::roleColours(screen::ColourUse::ViewsWindows);
    // An attribute byte holds the background in its high four bits and the text colour in the low
    // four. Reverse swaps the two, which is why normal is shifted here and background is shifted
    // in the next two.
    const std::uint8_t reverse = static_cast<std::uint8_t>(c.normal << 4 | c.background);
    const std::uint8_t highlighted = static_cast<std::uint8_t>(c.background << 4 | c.highlighted);
    const std::uint8_t normal = static_cast<std::uint8_t>(c.background << 4 | c.normal);
    EXPECT_EQ(screenAttribute(2, 1), highlighted);
    // screenAttribute takes screen columns, one more than window columns, so 2-4 here are the Num
    // field at 1-3. The cells on both sides, 1 and 5, must be highlighted but not reversed.
    for (int column = 2; column <= 4; ++column) EXPECT_EQ(screenAttribute(2, column), reverse);
    EXPECT_EQ(screenAttribute(2, 5), highlighted);
    EXPECT_EQ(screenAttribute(3, 2), normal);
}

TEST_F(TrackViewTest, LongNamesAreCutSoLaterColumnsStayInPlace) {
    ASSERT_TRUE(store::setTrackName(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"));
    ASSERT_TRUE(store::setTrackName2(1, "Second name that runs on and on"));
    track(1).keyPlus = -12;
    track(1).channel = 9;
    // The fields above are written straight into the table, which draws nothing, so the row has to
    // be refreshed before its text is read.
    views::refreshActiveView();
    EXPECT_EQ(viewRow(1),
              "   2 ABCDEFGHIJKLMNO Second name tha mute no    -12   +0     +0  1 10     0   ");
}

TEST_F(TrackViewTest, RowShowsEverySetting) {
    ASSERT_TRUE(store::setTrackName(2, "Bass"));
    // Leaving out kTrackMuted is what makes the row read PLAY.
    track(2).flags = store::kTrackLoop | store::kTrackSelected;  // playing, looped
    track(2).velPlus = 5;
    // Six characters, the full width of the Offset field; the row text shows that it still leaves
    // a blank before the port.
    track(2).offset = -32767;
    track(2).port = 11;  // from the Port command: two digits
    // Both flags are set to show which one wins: Stat reads "arch", not "mute".
    track(3).flags = store::kTrackArchived | store::kTrackMuted;
    store::countSelected();
    views::refreshActiveView();
    EXPECT_EQ(
        viewRow(2),
        "\x10  3 Bass            --------------- PLAY YES    +0   +5 -32767 12  0     0 \x11 ");
    EXPECT_EQ(viewRow(3).substr(37, 4), "arch");
}

// One key press from a given position. Tracks are indexes from 0 to 255, and a top track is the
// index shown on the window's first row. With 16 rows the highest top is 240, since 240 + 15 =
// 255.
struct MoveCase {
    const char* label;
    int startTrack;
    int startTop;
    int key;
    int wantTrack;
    int wantTop;
};
// Paging moves the track and the top together by 16, so 5 with top 0 becomes 21 with top 16 and
// the cursor stays on row 5. At the ends the key goes to the outermost track instead: from top 224
// the cursor lands on 255, not on 230 + 16 = 246.
const MoveCase kMoveCases[] = {
    {"down inside the window", 3, 0, keys::Down, 4, 0},
    {"down on the last row scrolls", 15, 0, keys::Down, 16, 1},
    {"up on the first row scrolls", 20, 20, keys::Up, 19, 19},
    {"up on track 1 stays", 0, 0, keys::Up, 0, 0},
    {"down on track 256 stays", 255, 240, keys::Down, 255, 240},
    {"line down keeps the cursor's row", 5, 0, keys::CtrlZ, 6, 1},
    {"line down at the bottom stays", 250, 240, keys::CtrlZ, 250, 240},
    {"line up keeps the cursor's row", 25, 20, keys::AltZ, 24, 19},
    {"page down", 5, 0, keys::PgDn, 21, 16},
    {"page down from 224 acts as End", 230, 224, keys::PgDn, 255, 240},
    {"page up near the top acts as Home", 20, 10, keys::PgUp, 0, 0},
    {"page up", 40, 32, keys::PgUp, 24, 16},
    {"end", 7, 0, keys::End, 255, 240},
    {"home", 100, 90, keys::Home, 0, 0},
};

TEST_F(TrackViewTest, MovementKeysKeepTheCursorOnScreen) {
    for (const MoveCase& c : kMoveCases) {
        // Position is set while the view is closed, so that open() works out the cursor row and
        // the scroll bar from it. Changing these values under an open view would leave its cursor
        // row from the previous case.
        views::trackViewOperations().close();
        store::setCurrentTrack(c.startTrack);
        views::viewFramework.topTrack = c.startTop;
        ASSERT_TRUE(views::trackViewOperations().open()) << c.label;
        scriptKey(c.key);
        scriptKey(keys::F10);
        ASSERT_EQ(runView(), keys::F10) << c.label;
        EXPECT_EQ(store::currentTrack(), c.wantTrack) << c.label;
        EXPECT_EQ(views::viewFramework.topTrack, c.wantTop) << c.label;
        EXPECT_EQ(views::trackView.cursorRow, c.wantTrack - c.wantTop) << c.label;
        EXPECT_EQ(views::trackView.bar.value, static_cast<std::uint32_t>(c.wantTop)) << c.label;
        // The cursor's row carries the current-track arrow, and only it.
        for (int row = 0; row < views::kViewRows; ++row)
            EXPECT_EQ(viewRow(row)[0] == '\x1a', row == c.wantTrack - c.wantTop)
                << c.label << " row " << row;
    }
}

TEST_F(TrackViewTest, PageDownFromTrack225ReachesTheLastTrackOnTheLastRow) {
    // 14 pages of 16 rows bring the top from 0 to 224 with the cursor on row 0, which is track
    // 225. One more page would give 240 for both, yet the cursor must go to 255 on row 15.
    for (int i = 0; i < 14; ++i) scriptKey(keys::PgDn);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    ASSERT_EQ(views::viewFramework.topTrack, 224);
    scriptKey(keys::PgDn);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::currentTrack(), 255);
    EXPECT_EQ(views::trackView.cursorRow, 15);
    // The literal is split because a hex escape takes in as many hex digits as follow it;
    // "\x1a256" would be read as one oversized escape.
    EXPECT_EQ(viewRow(15).substr(0, 4),
              "\x1a"
              "256");
}

TEST_F(TrackViewTest, HomeOnTheFirstTrackDrawsNothing) {
    // The frame counter is read after SetUp has drawn the view, so equality means that neither
    // Home nor the closing F10 caused another drawing.
    const int frames = headlessTerminal().frames;
    scriptKey(keys::Home);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(headlessTerminal().frames, frames);
}

// One step key on one field. Start and want are stored values, so port 7 is shown as 8 and channel
// -1 stands for none.
struct StepCase {
    const char* label;
    int column;
    int start;
    int key;
    int want;
};
// Limits as the step thresholds give them, worked by hand.
const StepCase kStepCases[] = {
    {"Key+ ] from 114", 5, 114, ']', 126},
    {"Key+ ] from 115 does nothing", 5, 115, ']', 115},
    {"Key+ + from 126", 5, 126, '+', 127},
    {"Key+ + at 127 does nothing", 5, 127, '+', 127},
    {"Key+ [ from -114", 5, -114, '[', -126},
    {"Key+ [ from -115 does nothing", 5, -115, '[', -115},
    {"Vel+ ] from 116", 6, 116, ']', 126},
    {"Vel+ ] from 117 does nothing", 6, 117, ']', 117},
    {"Vel+ - at -127 does nothing", 6, -127, '-', -127},
    {"Vel+ [ from -116", 6, -116, '[', -126},
    {"Offset ] from 32757", 7, 32757, ']', 32767},
    {"Offset ] from 32758 does nothing", 7, 32758, ']', 32758},
    {"Offset [ from -32757", 7, -32757, '[', -32767},
    {"Offset [ from -32756", 7, -32756, '[', -32766},
    {"Offset - at -32767 does nothing", 7, -32767, '-', -32767},
    {"Ch - on channel 1 gives none", 9, 0, '-', -1},
    {"Ch - on none does nothing", 9, -1, '-', -1},
    {"Ch + on none gives channel 1", 9, -1, '+', 0},
    {"Ch + on 16 does nothing", 9, 15, '+', 15},
    {"Pt + on 8 does nothing", 8, 7, '+', 7},
    {"Pt - on 1 does nothing", 8, 0, '-', 0},
    {"Pt + on 1", 8, 0, '+', 1},
    {"Pt - on a wide port 12 gives 11", 8, 11, '-', 10},
    {"Pt ] does nothing", 8, 3, ']', 3},
    {"Ch [ does nothing", 9, 5, '[', 5},
};

// Reads the field under a cursor column as an int, so the narrow stored types compare and print as
// numbers. Any column outside 5-8 gives the channel, which the table uses as column 9.
int settingOf(int column, const store::Track& t) {
    switch (column) {
        case 5:
            return t.keyPlus;
        case 6:
            return t.velPlus;
        case 7:
            return t.offset;
        case 8:
            return t.port;
        default:
            return t.channel;
    }
}

// Counterpart of settingOf with the same column numbers. The casts narrow without a check, so a
// start value in the table has to fit its field: -127 to 127 for Key+, for example.
void setSetting(int column, store::Track& t, int v) {
    switch (column) {
        case 5:
            t.keyPlus = static_cast<std::int8_t>(v);
            break;
        case 6:
            t.velPlus = static_cast<std::int8_t>(v);
            break;
        case 7:
            t.offset = static_cast<std::int16_t>(v);
            break;
        case 8:
            t.port = static_cast<std::uint8_t>(v);
            break;
        default:
            t.channel = static_cast<std::int8_t>(v);
    }
}

TEST_F(TrackViewTest, StepKeysStopAtTheirThresholds) {
    for (const StepCase& c : kStepCases) {
        // The previous case left the cursor on its own column, and inColumn counts from there.
        views::trackView.cursorColumn = 0;
        setSetting(c.column, track(0), c.start);
        inColumn(c.column, {c.key});
        // A large step that is refused leaves the value alone instead of clamping it. Key+ moves
        // by 12, so 114 becomes 126, while 115 stays 115 even though 115 + 12 is exactly 127.
        // Offset moves by 10: 32757 reaches 32767 and 32758 stays.
        EXPECT_EQ(settingOf(c.column, track(0)), c.want) << c.label;
    }
}

TEST_F(TrackViewTest, MinusOnChannelOneShowsNoneAsZero) {
    track(0).channel = 0;
    views::refreshActiveView();
    EXPECT_EQ(viewRow(0).substr(67, 2), " 1");
    inColumn(9, {'-'});
    EXPECT_EQ(track(0).channel, -1);
    EXPECT_EQ(viewRow(0).substr(67, 2), " 0");
}

TEST_F(TrackViewTest, KeyPlusReachesItsLimitByLargeThenSmallSteps) {
    track(0).keyPlus = 114;
    // The first ] gives 126, the second is past the threshold and changes nothing, and + adds the
    // last 1 to make 127.
    inColumn(5, {']', ']', '+'});
    EXPECT_EQ(track(0).keyPlus, 127);
    EXPECT_EQ(viewRow(0).substr(47, 4), "+127");
}

TEST_F(TrackViewTest, NameEditorStoresTrimmedTextOnEnter) {
    inColumn(1, {keys::Return, keys::Return});  // opened and closed unchanged
    // The hyphens shown for a missing name are not text: accepting the untouched editor must not
    // store them or create an empty name.
    EXPECT_EQ(track(0).name, store::kNoHandle);
    // The cursor is still on Name from the call above, so no Right is needed here.
    scriptKey(keys::Return);
    scriptKeys("  Lead  ");
    scriptKey(keys::Return);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::nameText(track(0).name), "Lead");
    EXPECT_EQ(viewRow(0).substr(5, 15), "Lead           ");
}

TEST_F(TrackViewTest, LongNameAcceptedUnchangedKeepsItsWholeText) {
    const std::string kLong = "A name from a file, longer than the field shows";
    ASSERT_TRUE(store::setTrackName(0, kLong));
    // The field shows 15 characters of this name. Accepting it unchanged must not write the
    // shortened text back over the stored one.
    inColumn(1, {keys::Return, keys::Return});
    EXPECT_EQ(store::nameText(track(0).name), kLong);
    EXPECT_TRUE(capturedMessages().empty());
}

TEST_F(TrackViewTest, BlankNameRemovesIt) {
    ASSERT_TRUE(store::setTrackName2(0, "Old"));
    views::refreshActiveView();
    scriptKey(keys::Right);
    scriptKey(keys::Right);
    scriptKey(keys::Return);
    // Three Del presses take away the three letters of "Old". The spaces typed next are trimmed to
    // nothing, and an empty result must drop the handle, which brings the hyphens back.
    for (int i = 0; i < 3; ++i) scriptKey(keys::Del);
    scriptKeys("   ");
    scriptKey(keys::Return);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(track(0).name2, store::kNoHandle);
    EXPECT_EQ(viewRow(0).substr(21, 15), std::string(15, '-'));
}

TEST_F(TrackViewTest, EditorEndedByAnAltLetterStoresNothingAndPassesTheKeyOn) {
    track(0).keyPlus = 3;
    for (int i = 0; i < 5; ++i) scriptKey(keys::Right);
    scriptKey(keys::Return);
    scriptKeys("9");
    scriptKey(keys::AltT);
    // The key that closed the editor is also the value runView() returns, so the caller can still
    // act on it. The typed 9 is dropped and Key+ stays 3.
    EXPECT_EQ(runView(), keys::AltT);
    EXPECT_EQ(track(0).keyPlus, 3);
}

TEST_F(TrackViewTest, EditorEndedByAClickElsewhereStoresNothing) {
    scriptKey(keys::Right);
    scriptKey(keys::Return);
    scriptKeys("Zed");
    platform::scriptIdle(1);
    scriptClick(views::kViewOriginRow + 4, 1 + 10);  // track 5's Name field
    platform::scriptIdle(1);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(track(0).name, store::kNoHandle);
    EXPECT_EQ(store::currentTrack(), 4);  // the click then placed the cursor
}

TEST_F(TrackViewTest, TypedTrackNumberGoesToThatTrack) {
    scriptKey(keys::Return);
    scriptKeys("100");
    scriptKey(keys::Return);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::currentTrack(), 99);
    // Track 100 is outside the window, so it becomes the top row. Compare the next test, where
    // that rule would leave empty rows.
    EXPECT_EQ(views::viewFramework.topTrack, 99);
    EXPECT_EQ(viewRow(0).substr(0, 4),
              "\x1a"
              "100");
}

TEST_F(TrackViewTest, TypedTrackNumberNearTheEndKeepsTheWindowFull) {
    views::trackViewOperations().close();
    store::setCurrentTrack(5);
    views::viewFramework.topTrack = 0;
    ASSERT_TRUE(views::trackViewOperations().open());
    scriptKey(keys::Return);
    scriptKeys("250");
    scriptKey(keys::Return);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::currentTrack(), 249);
    // Index 249 as the top would leave room for just 7 tracks, so the top stops at 240 and the
    // cursor stands on row 249 - 240 = 9.
    EXPECT_EQ(views::viewFramework.topTrack, 240);
    EXPECT_EQ(views::trackView.cursorRow, 9);
}

TEST_F(TrackViewTest, StatAndLoopToggleAndArchivedTracksRefuse) {
    // A fresh track is muted, so one toggle makes it play.
    inColumn(3, {keys::Return});
    EXPECT_FALSE(store::isMuted(track(0)));
    EXPECT_EQ(viewRow(0).substr(37, 4), "PLAY");
    views::trackView.cursorColumn = 0;
    inColumn(4, {'+'});
    EXPECT_TRUE(store::isLooped(track(0)));
    EXPECT_EQ(viewRow(0).substr(42, 4), "YES ");

    track(0).flags = store::kTrackArchived;
    // The two bell counters are added so that a ring recorded by either one satisfies the check
    // below.
    const int bells = headlessTerminal().bells + platform::bellCount();
    views::trackView.cursorColumn = 0;
    inColumn(3, {keys::Return});
    EXPECT_EQ(track(0).flags, store::kTrackArchived);
    EXPECT_GT(headlessTerminal().bells + platform::bellCount(), bells);
}

TEST_F(TrackViewTest, OffsetAndPortRefuseEditsWhilePlaying) {
    // The view learns this through the hook that the fixture installed, which reads the same flag.
    transport().isPlaying = true;
    track(0).offset = 5;
    // The sum tells which keys were taken: 5 + 1 = 6. Had - been accepted too the result would be
    // 5, and had Return opened an editor the + would have gone into it.
    inColumn(7, {'-', '[', keys::Return, '+'});
    EXPECT_EQ(track(0).offset, 6);  // only "+" is taken
    views::trackView.cursorColumn = 0;
    inColumn(8, {'+'});
    EXPECT_EQ(track(0).port, 0);
}

TEST_F(TrackViewTest, WidePortStaysUnlessANewValueIsTyped) {
    track(0).port = 11;
    views::refreshActiveView();
    EXPECT_EQ(viewRow(0).substr(64, 2), "12");
    // Stored port 11 reads as 12 in the field. Closing the editor untouched must keep it and raise
    // no message; typing 3 in the second part stores 2.
    inColumn(8, {keys::Return, keys::Return});
    EXPECT_EQ(track(0).port, 11);
    EXPECT_TRUE(capturedMessages().empty());
    views::trackView.cursorColumn = 0;
    inColumn(8, {keys::Return, '3', keys::Return});
    EXPECT_EQ(track(0).port, 2);
    EXPECT_EQ(viewRow(0).substr(64, 2), " 3");
}

TEST_F(TrackViewTest, RefreshWhileEditingWaitsForTheEditor) {
    // The hook below captures nothing, so its results travel through statics. They are reset first
    // because statics outlast a single run of the test.
    static std::string rowDuringEdit;
    static bool didRefresh = false;
    rowDuringEdit.clear();
    didRefresh = false;
    screen::setIdleHook([] {
        // Acts once, on the first idle round in which an editor is open. Before that a refresh
        // would draw at once and prove nothing.
        if (!views::viewFramework.isEditBusy || didRefresh) return;
        didRefresh = true;
        store::setTrackName(5, "Late");
        views::refreshActiveView();
        rowDuringEdit = screenRowText(views::kViewOriginRow + 5).substr(1 + 5, 4);
    });
    scriptKey(keys::Right);
    scriptKey(keys::Return);
    // These idle rounds fall between opening the editor and Escape, which gives the hook its
    // chance to run.
    platform::scriptIdle(2);
    scriptKey(keys::Escape);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    ASSERT_TRUE(didRefresh);
    // The name was already stored at this point, but the row had to keep its hyphens until the
    // editor closed; the next check finds the postponed drawing done.
    EXPECT_EQ(rowDuringEdit, "----");
    EXPECT_EQ(viewRow(5).substr(5, 4), "Late");
    screen::setIdleHook(nullptr);
}

TEST_F(TrackViewTest, SelectionKeysMarkRows) {
    scriptKey(keys::CtrlA);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::trackTable.selectedCount, 256);
    EXPECT_EQ(viewRow(3)[0], '\x10');
    EXPECT_EQ(viewRow(3)[76], '\x11');
    // Ctrl-T must empty the selection of 256 before the comma adds the cursor's track, otherwise
    // the count below could not be 1. The full stop then takes that track out again.
    scriptKey(keys::CtrlT);
    scriptKey(',');
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::countSelected(), 1);
    EXPECT_TRUE(store::isSelected(track(0)));
    scriptKey('.');
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::countSelected(), 0);
}

TEST_F(TrackViewTest, SpaceSelectsOnlyWithOptionBOrShift) {
    scriptKey(keys::Space);
    // Without Shift or the option, Space is not the view's key and comes back to the caller, with
    // the selection untouched.
    EXPECT_EQ(runView(), keys::Space);
    EXPECT_FALSE(store::isSelected(track(0)));
    scriptKey(keys::Space, platform::kModShift);
    platform::scriptIdle(1);  // the shift state is that of the last key taken in
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_TRUE(store::isSelected(track(0)));
    views::setSpaceNotPlay(true);
    scriptKey(keys::Space);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    // Space toggles: the Shift press above had selected the track, so this one removes it.
    EXPECT_FALSE(store::isSelected(track(0)));
}

TEST_F(TrackViewTest, SoloKeysMuteTheOthersAndRestore) {
    // Both tracks start out playing, so that the mute on track 0 can come only from the solo key,
    // and * has a playing state to restore.
    track(0).flags = 0;
    track(1).flags = 0;
    scriptKey(keys::Down);
    scriptKey('/');
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_TRUE(store::isMuted(track(0)));
    EXPECT_FALSE(store::isMuted(track(1)));
    EXPECT_EQ(viewRow(0).substr(37, 4), "mute");
    scriptKey('*');
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_FALSE(store::isMuted(track(0)));
    EXPECT_EQ(viewRow(0).substr(37, 4), "PLAY");
}

TEST_F(TrackViewTest, LeftClickPutsTheCursorOnTheFieldAndEventsColumnIsIgnored) {
    scriptClick(views::kViewOriginRow + 3, 1 + 48);  // window column 48: Key+
    platform::scriptIdle(1);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::currentTrack(), 3);
    EXPECT_EQ(views::trackView.cursorColumn, 5);
    scriptClick(views::kViewOriginRow + 7, 1 + 72);  // Events
    platform::scriptIdle(1);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    // The click on Events is ignored as a whole: the row does not change to 7 either.
    EXPECT_EQ(store::currentTrack(), 3);
    EXPECT_EQ(views::trackView.cursorColumn, 5);
}

TEST_F(TrackViewTest, ColumnMapFollowsTheStartTable) {
    // Pairs of window column and expected field. The blank after a field belongs to the field on
    // its left, as 4 and 20 show. Column 64, where a two-digit port begins, still counts as
    // Offset. From 70 on there is no field to edit, so the result is -1.
    const std::pair<int, int> kHits[] = {{0, 0},  {4, 0},  {5, 1},  {20, 1},  {21, 2}, {37, 3},
                                         {46, 4}, {47, 5}, {56, 6}, {57, 7},  {64, 7}, {65, 8},
                                         {66, 8}, {67, 9}, {69, 9}, {70, -1}, {77, -1}};
    for (auto [column, want] : kHits) EXPECT_EQ(views::trackColumnAt(column), want) << column;
}

TEST_F(TrackViewTest, DoubleClickEditsTheField) {
    scriptDoubleClick(views::kViewOriginRow + 2, 1 + 8);  // track 3's Name
    platform::scriptIdle(1);
    scriptKeys("Keys");
    scriptKey(keys::Return);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::nameText(track(2).name), "Keys");
}

TEST_F(TrackViewTest, DraggingUpOnAFieldSteps) {
    const int row = views::kViewOriginRow + 1;
    platform::scriptMousePress(row, 1 + 48);
    platform::scriptIdle(1);
    platform::scriptMouseMove(row - 1, 1 + 48);
    platform::scriptIdle(1);
    // Two rows above the press is the header line, outside the track rows, and it still counts as
    // a step. Each row upward adds 1 to the track where the button went down, giving 2, whatever
    // row the mouse is over.
    platform::scriptMouseMove(row - 2, 1 + 48);
    platform::scriptIdle(1);
    platform::scriptMouseRelease(row - 2, 1 + 48);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(track(1).keyPlus, 2);
}

TEST_F(TrackViewTest, RightDragPaintsTheSelection) {
    const int column = 1 + 10;
    platform::scriptMousePress(views::kViewOriginRow + 2, column, 1);
    platform::scriptIdle(1);
    platform::scriptMouseMove(views::kViewOriginRow + 3, column);
    platform::scriptIdle(1);
    platform::scriptMouseMove(views::kViewOriginRow + 4, column);
    platform::scriptIdle(1);
    platform::scriptMouseRelease(views::kViewOriginRow + 4, column, 1);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    // Looks past both ends of the painted range, so a selection that is one row too long fails as
    // well.
    for (int t = 0; t < 7; ++t) EXPECT_EQ(store::isSelected(track(t)), t >= 2 && t <= 4) << t;
}

TEST_F(TrackViewTest, RightDoubleClickSelectsOnlyThatTrack) {
    store::setSelected(0, true);
    store::setSelected(9, true);
    platform::scriptDoubleClick(views::kViewOriginRow + 5, 1 + 10, 1);
    platform::scriptIdle(1);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(store::countSelected(), 1);
    EXPECT_TRUE(store::isSelected(track(5)));
    EXPECT_EQ(viewRow(5)[0], '\x10');
    EXPECT_EQ(viewRow(0)[0], '\x1a');  // still current, no longer selected
}

TEST_F(TrackViewTest, ClickOutsideTheViewIsReturned) {
    scriptClick(0, 3);  // the menu bar
    EXPECT_EQ(runView(), screen::kMouseEventCode);
}

TEST_F(TrackViewTest, ScrollBarArrowScrollsOneLine) {
    // The bar's bottom cell is its down arrow. It acts like line down: top and current track both
    // move from 0 to 1, and the cursor stays on the first row.
    scriptClick(views::kViewOriginRow + views::kViewRows - 1, views::kVerticalBarColumn);
    platform::scriptIdle(1);
    scriptKey(keys::F10);
    ASSERT_EQ(runView(), keys::F10);
    EXPECT_EQ(views::viewFramework.topTrack, 1);
    EXPECT_EQ(store::currentTrack(), 1);
}

}  // namespace
}  // namespace tram::test
