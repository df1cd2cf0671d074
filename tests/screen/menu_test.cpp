/*
 * Runs pull-down menus on scripted keys and mouse moves and checks the chosen item, the picture
 * and what the menu hook is told. Input is queued first, because runMenuBar takes the opening key
 * as an argument and reads the rest from the script until something is chosen or cancelled. Its
 * result is menu * 256 + item, or -1 for no choice, and handler stores a number of the same form
 * in ran. To open a menu by mouse, waitEvent must take in the press before runMenuBar gets -1 as
 * its key.
 */
#include "screen/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "platform/term_session.h"

namespace tram::screen {
namespace {

namespace keys = platform::key_codes;

// Stays -1 until a handler runs; item 1 of menu 2 would store 2 * 256 + 1 = 513.
int ran = -1;
void handler(int menu, int item) {
    ran = menu * 256 + item;
}

class Menus : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        ran = -1;
        ASSERT_EQ(createMenuBar(bar, 0), 1);
    }
    // The number after the text is the index of the letter that picks the item, so 1 makes it h in
    // "Thru = Now". The separator has -1 there but still counts as an item, which makes Quit
    // number 3.
    MenuItem fileItems[4] = {{"New", 0, "", -1, 0, handler},
                             {"Load", 0, "", -1, kItemAsksMore, handler},
                             {"-", -1},
                             {"Quit", 0, "", -1, 0, handler}};
    MenuItem markItems[3] = {{"From = Now", 1, "F9", keys::F9, 0, handler},
                             {"Thru = Now", 1, "F10", keys::F10, 0, handler, false},
                             {"Region memory", 0, "Sh-F5", 344, kItemAsksMore, handler}};
    MenuItem viewItems[2] = {{"Tracks", 0, "F6", keys::F6, 0, handler},
                             {"Events", 0, "Ctrl-F6", 355, 0, handler}};
    // The last number is the title's screen column. Column 74 leaves too little room for the View
    // pull-down, and the right-edge test depends on that.
    Menu menus[3] = {{"File", fileItems, 2}, {"Mark", markItems, 18}, {"View", viewItems, 74}};
    MenuBar bar{menus, false, 9, 7, 0};
};

TEST(MenuNavigation, UpAndDownSkipSeparatorsAndDisabledItemsAndWrap) {
    MenuItem items[5] = {
        {"A", 0}, {"-", -1}, {"B", 0, "", -1, 0, nullptr, false}, {"C", 0}, {"-", -1}};
    // The flag is true for Down and false for Up. Only items 0 and 3 can be used here, since 1 and
    // 4 are separators and 2 is disabled.
    EXPECT_EQ(nextUsableItem(items, -1, false), 3);  // nothing highlighted: the lowest usable
    EXPECT_EQ(nextUsableItem(items, -1, true), 0);
    EXPECT_EQ(nextUsableItem(items, 3, true), 0);  // Down on the lowest wraps to the highest
    EXPECT_EQ(nextUsableItem(items, 0, false), 3);
    MenuItem none[2] = {{"-", -1}, {"X", 0, "", -1, 0, nullptr, false}};
    // With no usable item the search ends with -1 instead of wrapping round without end.
    EXPECT_EQ(nextUsableItem(none, -1, true), -1);
}

TEST_F(Menus, BarShowsTitlesWithHotFirstLetters) {
    refreshWindow(bar.window);
    EXPECT_EQ(test::screenRowText(0).substr(0, 24), "  File            Mark  ");
    EXPECT_EQ(test::screenAttribute(0, 2), 0x09);
    EXPECT_EQ(test::screenAttribute(0, 3), 0x07);
}

TEST_F(Menus, LetterOpensTheMenuAndAnItemLetterChoosesAtOnce) {
    platform::scriptKey('q');
    EXPECT_EQ(runMenuBar(bar, keys::AltF), 3);
    EXPECT_EQ(currentMenuItemText(), "Quit");
    platform::scriptKey(keys::Escape);
    EXPECT_EQ(runMenuBar(bar, keys::AltQ), -1);  // no title begins with Q: nothing opens
    // The Escape still in the script shows that runMenuBar returned without reading any input.
    EXPECT_EQ(platform::headlessInput.script.size(), 1u);
}

TEST_F(Menus, RightOnTheLastMenuOpensTheFirst) {
    platform::scriptKey(keys::Right);
    platform::scriptKey(keys::Down);
    platform::scriptKey(keys::Return);
    // Right wraps from menu 2 to menu 0, and since nothing is highlighted in a newly opened menu,
    // Down lands on item 0.
    EXPECT_EQ(runMenuBar(bar, 'v'), 0 + 256 * 0);
}

TEST_F(Menus, DisabledItemsBeepAndAreNotChosen) {
    const int bells = test::headlessTerminal().bells + platform::bellCount();
    platform::scriptKey('h');  // Thru = Now is disabled
    platform::scriptKey(keys::F10);
    platform::scriptKey(keys::F9);
    EXPECT_EQ(runMenuBar(bar, 'm'), 256 * 1 + 0);
    // The refused h and F10 must add at least two beeps, whichever of the two counters records
    // them. F9 is then accepted and ends the menu.
    EXPECT_GE(test::headlessTerminal().bells + platform::bellCount(), bells + 2);
}

TEST_F(Menus, UpWithNothingHighlightedThenReturnChoosesTheLowestUsable) {
    platform::scriptKey(keys::Up);
    platform::scriptKey(keys::Return);
    EXPECT_EQ(runMenuBar(bar, 'F'), 3);
}

TEST_F(Menus, PullDownNearTheRightEdgeIsShiftedToFit) {
    // View at column 74: text 6 + key 7 + 6 = 19 columns, moved to 80 - 6 - 7 - 7 = 60;
    // the key label sits at column text width + 5 of the pull-down.
    platform::scriptKey(keys::Escape);
    // The pull-down is gone once runMenuBar returns, so the picture is taken by the idle hook
    // while it is still open.
    screen::setIdleHook(test::takeSnapshot);
    platform::scriptIdle(1);
    // Moves the idle step ahead of the Escape queued before it; otherwise the menu would close
    // before the snapshot.
    platform::headlessInput.script.push_front(platform::headlessInput.script.back());
    platform::headlessInput.script.pop_back();
    EXPECT_EQ(runMenuBar(bar, 'V'), -1);
    ASSERT_TRUE(test::snapshot().isTaken);
    EXPECT_EQ(test::snapshot().rows[1].substr(60, 19),
              "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
    // The slice starts at column 61, inside the frame, so F6 at index 10 is on column 60 + 6 + 5 =
    // 71.
    EXPECT_EQ(test::snapshot().rows[2].substr(61, 17), " Tracks   F6     ");
}

TEST_F(Menus, HotKeyRunsTheFirstEnabledItemWithThatKey) {
    EXPECT_EQ(menuHotKey(bar, keys::F10), 0);  // disabled
    // 355 belongs to Events, item 1 of menu 2. The answer 1 means that the handler was run, and 0
    // above that none was.
    EXPECT_EQ(menuHotKey(bar, 355), 1);
    EXPECT_EQ(ran, 2 * 256 + 1);
}

TEST_F(Menus, ReleasingTheMouseOutsideEveryItemChoosesNothing) {
    platform::scriptMousePress(0, 3);
    ASSERT_EQ(waitEvent(), -1);
    platform::scriptMouseMove(10, 40);
    platform::scriptMouseRelease(10, 40);
    EXPECT_EQ(runMenuBar(bar, -1), -1);
    EXPECT_EQ(ran, -1);
}

TEST_F(Menus, DraggingFromTheTitleToAnItemChoosesItOnRelease) {
    platform::scriptMousePress(0, 3);
    ASSERT_EQ(waitEvent(), -1);
    // Idle steps keep the press, the move and the release from being taken in together.
    platform::scriptIdle(1);
    platform::scriptMouseMove(3, 5);  // Load: item 1 on window row 2, screen row 3
    platform::scriptIdle(1);
    platform::scriptMouseRelease(3, 5);
    EXPECT_EQ(runMenuBar(bar, -1), 1);
    EXPECT_EQ(currentMenuItemText(), "Load");
}

TEST_F(Menus, DraggingOntoAnotherTitleOpensThatMenu) {
    platform::scriptMousePress(0, 3);
    ASSERT_EQ(waitEvent(), -1);
    platform::scriptIdle(1);
    platform::scriptMouseMove(0, 19);  // the Mark title
    platform::scriptIdle(1);
    // Row 1 holds the top frame, so item n is on screen row 2 + n.
    platform::scriptMouseMove(2, 20);  // its first item
    platform::scriptIdle(1);
    platform::scriptMouseRelease(2, 20);
    EXPECT_EQ(runMenuBar(bar, -1), 256 * 1 + 0);
}

TEST_F(Menus, HookHearsTheOpenMenuAndTheHighlightedItem) {
    // The lambda captures nothing, so it can reach this vector only because it is static; being
    // static, it must be cleared before use.
    static std::vector<std::string> heard;
    heard.clear();
    setMenuHook([](std::optional<std::string_view> title, std::optional<std::string_view> item) {
        heard.push_back(title ? std::string(*title) + "|" + std::string(item.value_or("")) : "-");
    });
    platform::scriptKey(keys::Down);
    platform::scriptKey(keys::Escape);
    EXPECT_EQ(runMenuBar(bar, 'f'), -1);
    // The "-" entries are calls without a title. One comes before the highlight changes as well as
    // one at the close.
    EXPECT_EQ(heard, (std::vector<std::string>{"File|", "-", "File|New", "-"}));
}

}  // namespace
}  // namespace tram::screen
