/*
 * Drives the command loop with scripted keys and clicks on a headless screen. A test queues its
 * input first, then calls the key reader, dispatchEvent or a command, and checks bells, files or
 * the shared loop, song and store state. Prompts and dialogs read from the same script, so the
 * order of the queued keys decides which question each one answers. A last key such as z, still
 * readable afterwards, shows that nothing took more input than it should.
 */
#include "app/command_loop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_table.h"
#include "app/options.h"
#include "app/saving_changes.h"
#include "app/song_files.h"
#include "app/status_source.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_service.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/term_session.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/status_window.h"
#include "screen/window.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "support/small_file_system.h"
#include "support/temp_dir.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::key_codes;

// The key code of Ctrl-F1 is the same with and without Shift; the modifiers tell the screen dump
// from the plain key.
constexpr std::uint8_t kShiftCtrl = platform::kModShift | platform::kModCtrl;

// A headless screen, the command loop's key reader installed, and a
// temporary current directory for whatever the commands write.
class CommandLoop : public test::ScreenTest {
  protected:
    // The old directory is noted before the move, so that TearDown can return to it.
    void SetUp() override {
        ScreenTest::SetUp();
        screen::initMouse();
        screen::setKeyReader(commandReadKey);
        screen::setKeyPeek(commandKeyWaiting);
        old_ = fs::current_path();
        fs::current_path(dir.path());
        buildMenus();
    }
    // Leaves the temporary directory while it still exists: dir is destroyed with the fixture,
    // after this has run.
    void TearDown() override {
        fs::current_path(old_);
        ScreenTest::TearDown();
    }
    // Looks before it reads, so an empty script gives false instead of a wait for input. The key
    // is taken from the queue even when it is not the expected one.
    static bool isKeyLeft(int key) { return screen::keyWaiting() != 0 && commandReadKey() == key; }
    test::TempDir dir;
    fs::path old_;
};

// What countHelp has recorded.
struct HelpCalls {
    int count = 0;
    std::string topic;
};
// Outlives a single test, so a test that counts help calls clears it first.
HelpCalls helpCalls;
void countHelp(std::string_view topic) {
    ++helpCalls.count;
    // Copied, because the view need not outlive the call.
    helpCalls.topic = std::string(topic);
}

// Shift+Ctrl-F1 as typed: the key with both modifiers, then a pause.
void scriptDumpKeys() {
    platform::scriptKey(keys::CtrlF1, kShiftCtrl);
    platform::scriptIdle(1);
}

// A pushed-back key counts as waiting and is returned ahead of the script, which keeps its own key
// for the next read.
TEST_F(CommandLoop, PushedBackKeyComesFirst) {
    platform::scriptKeys("a");
    pushBackKey('b');
    EXPECT_EQ(commandKeyWaiting(), 1);
    EXPECT_EQ(commandReadKey(), 'b');
    EXPECT_EQ(commandReadKey(), 'a');
}

// One read handles both keys: F1 calls the help display with the topic on top of the stack, and
// the reader goes on to return the letter.
TEST_F(CommandLoop, F1OpensHelpOnTheSpotAndIsNeverReturned) {
    helpCalls = {};
    screen::setHelpDisplay(countHelp);
    screen::pushHelpTopic("TRACK VIEW");
    platform::scriptKey(keys::F1);
    platform::scriptKeys("a");
    EXPECT_EQ(commandReadKey(), 'a');
    EXPECT_EQ(helpCalls.count, 1);
    EXPECT_EQ(helpCalls.topic, "TRACK VIEW");
}

// Many terminals keep F1, so Shift-F1 opens help wherever F1 does.
TEST_F(CommandLoop, ShiftF1OpensHelpAsF1Does) {
    helpCalls = {};
    screen::setHelpDisplay(countHelp);
    screen::pushHelpTopic("TRACK VIEW");
    platform::scriptKey(keys::ShiftF1);
    platform::scriptKeys("a");
    EXPECT_EQ(commandReadKey(), 'a');
    EXPECT_EQ(helpCalls.count, 1);
    EXPECT_EQ(helpCalls.topic, "TRACK VIEW");
    dispatchEvent(keys::ShiftF1);  // as a key a view hands back
    EXPECT_EQ(helpCalls.count, 2);
}

// The Undo item's label names the operation; its help topic stays Edit Undo.
TEST_F(CommandLoop, TheUndoItemsTopicIgnoresItsLabel) {
    // The hooks supply menuSelection.hook, which the test then calls as the menu would while its
    // highlight moves.
    installLoopHooks();
    buildMenus();
    setUndoText("Quantize");
    ASSERT_EQ(commandTableState.undoText, "Undo 'Quantize'");
    screen::menuSelection.hook("Edit", commandTableState.undoText);
    EXPECT_EQ(screen::currentHelpTopic(), "Edit Undo");
    screen::menuSelection.hook("Edit", "Quantize");
    EXPECT_EQ(screen::currentHelpTopic(), "Edit Quantize");
    // An open menu with no item chosen has its title alone as topic; with no menu either, the
    // topic is the general help.
    screen::menuSelection.hook("Edit", std::string_view{});
    EXPECT_EQ(screen::currentHelpTopic(), "Edit");
    screen::menuSelection.hook(std::nullopt, std::nullopt);
    EXPECT_EQ(screen::currentHelpTopic(), "HELP USING HELP!");
}

// F1 inside a command's dialog explains that command: the menu title, a
// space and the item text are the topic while it runs, and gone after.
TEST_F(CommandLoop, AMenuCommandsTopicHoldsWhileItRuns) {
    installLoopHooks();
    helpCalls = {};
    screen::setHelpDisplay(countHelp);
    screen::pushHelpTopic("TRACK VIEW");
    // Both keys are for the dialog that Name opens: F1 asks for help inside it, and Escape then
    // closes it.
    platform::scriptKey(keys::F1);
    platform::scriptKey(keys::Escape);
    const auto& items = commandTableState.items[kTrackMenu];
    int name = -1;
    // Found by its text, so the test does not depend on the item's place in the menu. A missing
    // item leaves -1, which the assertion below stops before it is used as an index.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[static_cast<std::size_t>(i)].text == "Name") name = i;
    ASSERT_GE(name, 0);
    screen::runMenuItem(menuBar(), kTrackMenu, name);
    EXPECT_EQ(helpCalls.count, 1);
    EXPECT_EQ(helpCalls.topic, "Track Name");
    // The command's own topic has been popped, so the view's topic shows through again.
    EXPECT_EQ(screen::currentHelpTopic(), "TRACK VIEW");
}

// Without Shift the key neither starts a dump nor reaches the caller; the empty directory shows
// that no file was written.
TEST_F(CommandLoop, CtrlF1AloneIsSwallowed) {
    platform::scriptKey(keys::CtrlF1, platform::kModCtrl);
    platform::scriptKeys("a");
    EXPECT_EQ(commandReadKey(), 'a');
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(CommandLoop, ScreenDumpWritesTheCellsAsTheyWereBeforeTheQuestion) {
    screen::Window* root = screen::windows.root;
    screen::setWindowColours(root, 14, 1);
    screen::printAt(root, 0, 0, "HELLO");
    screen::refreshWindow(root);
    // Taken before the question is drawn, since the dump must hold this attribute and not one of
    // the dialog's.
    const std::uint8_t attribute = test::screenAttribute(0, 0);
    scriptDumpKeys();
    platform::scriptKeys("dump.bin\r");
    platform::scriptKeys("z");
    EXPECT_EQ(commandReadKey(), 'z');
    const std::string bytes = test::readFileText(dir / "dump.bin");
    // 25 rows of 80 cells with 2 bytes each, the character and then its attribute: 4000 bytes.
    ASSERT_EQ(bytes.size(), 25u * 80u * 2u);
    EXPECT_EQ(bytes.substr(0, 10),
              std::string({'H', static_cast<char>(attribute), 'E', static_cast<char>(attribute),
                           'L', static_cast<char>(attribute), 'L', static_cast<char>(attribute),
                           'O', static_cast<char>(attribute)}));
    // The five letters fill bytes 0 to 9, so byte 10 is the character of the blank cell after
    // them.
    EXPECT_EQ(bytes[10], ' ');
}

TEST_F(CommandLoop, ScreenDumpAsksBeforeReplacingAFile) {
    test::writeFileText(dir / "dump.bin", "old");
    scriptDumpKeys();
    platform::scriptKeys("dump.bin\r");
    platform::scriptKey(keys::Escape);  // the replace question: cancel
    platform::scriptKeys("z");
    EXPECT_EQ(commandReadKey(), 'z');
    EXPECT_EQ(test::readFileText(dir / "dump.bin"), "old");

    scriptDumpKeys();
    // This time Y answers the replace question and z is left for the caller. The new size, 4000,
    // shows that the old three bytes were replaced.
    platform::scriptKeys("dump.bin\rYz");
    EXPECT_EQ(commandReadKey(), 'z');
    EXPECT_EQ(test::readFileText(dir / "dump.bin").size(), 4000u);
}

// A second Shift+Ctrl-F1 while the name is asked for is a key of that question.
TEST_F(CommandLoop, ScreenDumpCannotStartInsideItsOwnQuestion) {
    scriptDumpKeys();
    platform::scriptKeys("one");
    platform::scriptIdle(1);
    scriptDumpKeys();
    platform::scriptKeys("two\rz");
    EXPECT_EQ(commandReadKey(), 'z');
    // The letters on both sides of the second key press form one name. A nested question would
    // have taken "two" as a name of its own.
    EXPECT_TRUE(fs::exists(dir / "onetwo"));
    EXPECT_FALSE(fs::exists(dir / "two"));
}

// dispatchedKey only translates: Space becomes F4, the key of Play, and other keys pass through.
// With the option set, Space passes through as well and finds no command.
TEST_F(CommandLoop, SpaceIsPlayUnlessOptionB) {
    EXPECT_EQ(dispatchedKey(' '), keys::F4);
    EXPECT_EQ(dispatchedKey('a'), 'a');
    startup.isSpaceNotPlay = true;
    EXPECT_EQ(dispatchedKey(' '), ' ');
    // Nothing else takes a plain Space: it is refused.
    const int bells = platform::bellCount();
    platform::scriptKeys("z");
    dispatchEvent(' ');
    EXPECT_EQ(platform::bellCount(), bells + 1);
    EXPECT_TRUE(isKeyLeft('z'));
}

// Each of the four keys must ring exactly once, whether its command is disabled or no command
// exists. The z left in the queue shows that no dialog opened and read it.
TEST_F(CommandLoop, DisabledShortcutAndUnknownKeysBeep) {
    startup.isMpuPresent = false;
    const int bells = platform::bellCount();
    platform::scriptKeys("z");
    dispatchEvent(keys::F4);     // Play needs the interface
    dispatchEvent(keys::F3);     // and so does Record
    dispatchEvent(keys::AltQ);   // no menu begins with Q
    dispatchEvent(keys::CtrlG);  // the bell key
    EXPECT_EQ(platform::bellCount(), bells + 4);
    EXPECT_FALSE(isPlaying());
    EXPECT_FALSE(isRecording());
    EXPECT_TRUE(isKeyLeft('z'));
}

// Passed as the second function of the transport query, the one that answers for recording.
bool alwaysRecording() {
    return true;
}

// A click and a letter key both lead to Play and must be refused under the same conditions as its
// shortcut.
TEST_F(CommandLoop, StatusButtonsObeyThePlayRule) {
    ASSERT_EQ(screen::createStatusWindow(), 1);
    screen::createStatusButtons();
    installStatusHooks();
    // Left presses have to be in the mask, or waitEvent would not report the click.
    screen::setEventMask(screen::kEventKey | screen::kEventLeftPress);
    // The Play button: status window row 1, its column 17 and on.
    const int row = screen::kStatusRow + 1;
    // Two cells to the right of the button's first column, so the click lands inside it.
    const int column = screen::kStatusColumn + 19;

    // Without the interface the click is refused as F4 would be.
    startup.isMpuPresent = false;
    int bells = platform::bellCount();
    platform::scriptClick(row, column);
    platform::scriptIdle(1);
    platform::scriptKeys("z");
    // waitEvent only reports that a mouse event came; dispatchEvent then finds the button and acts
    // on it.
    ASSERT_EQ(screen::waitEvent(), screen::kMouseEventCode);
    dispatchEvent(screen::kMouseEventCode);
    EXPECT_EQ(platform::bellCount(), bells + 1);
    EXPECT_FALSE(isPlaying());
    EXPECT_TRUE(isKeyLeft('z'));

    // While recording, the P key is refused too.
    startup.isMpuPresent = true;
    // Replaces the whole query: nothing answers for playing, and recording is reported as on.
    setTransportQuery({nullptr, alwaysRecording});
    bells = platform::bellCount();
    platform::scriptKeys("pz");
    dispatchEvent(screen::readKey());
    EXPECT_EQ(platform::bellCount(), bells + 1);
    EXPECT_TRUE(isKeyLeft('z'));
}

// A click inside the status window but on no button is still delivered as an event, and the
// dispatcher refuses it with one bell.
TEST_F(CommandLoop, UnclaimedMouseEventsBeep) {
    ASSERT_EQ(screen::createStatusWindow(), 1);
    screen::createStatusButtons();
    screen::setEventMask(screen::kEventKey | screen::kEventLeftPress);
    const int bells = platform::bellCount();
    platform::scriptClick(screen::kStatusRow + 2,
                          screen::kStatusColumn + 60);  // beside the buttons
    platform::scriptIdle(1);
    ASSERT_EQ(screen::waitEvent(), screen::kMouseEventCode);
    dispatchEvent(screen::kMouseEventCode);
    EXPECT_EQ(platform::bellCount(), bells + 1);
}

// Escape at the save question calls off the quit itself: the loop goes on, the song still counts
// as changed and no file appears.
TEST_F(CommandLoop, QuitCancelledLeavesEverythingAsItWas) {
    store::markWorkChanged();
    platform::scriptKey(keys::Escape);
    quitCommand();
    EXPECT_FALSE(commandLoop.isEnding);
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Declining to save is a normal end, so the exit code stays 0.
TEST_F(CommandLoop, QuitAnsweredNoEndsWithoutWriting) {
    store::markWorkChanged();
    platform::scriptKeys("N");
    quitCommand();
    EXPECT_TRUE(commandLoop.isEnding);
    EXPECT_EQ(commandLoop.exitCode, 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(CommandLoop, QuitAnsweredYesSavesUnderTheCurrentName) {
    store::markWorkChanged();
    // With a name already set, Y is the only answer needed; the save asks for no file name.
    songFiles.currentFileName = (dir / "song.WRK").string();
    platform::scriptKeys("Y");
    quitCommand();
    EXPECT_TRUE(commandLoop.isEnding);
    EXPECT_TRUE(fs::exists(dir / "song.WRK"));
    EXPECT_FALSE(store::isWorkChanged());
}

// The z would have been taken by a save question, so finding it afterwards proves that none was
// asked.
TEST_F(CommandLoop, QuitWithoutChangesAsksNothing) {
    platform::scriptKeys("z");
    quitCommand();
    EXPECT_TRUE(commandLoop.isEnding);
    EXPECT_TRUE(isKeyLeft('z'));
}

TEST_F(CommandLoop, NewForgetsTheNameAndClearsTheSong) {
    ASSERT_TRUE(store::setTrackName(3, "Bass"));
    songFiles.currentFileName = "old.WRK";
    store::markWorkChanged();
    // The song is marked as changed, so New asks first; N lets it go on without saving.
    platform::scriptKeys("N");
    newCommand();
    EXPECT_TRUE(currentFileName().empty());
    EXPECT_FALSE(store::isWorkChanged());
    // Clearing the song also gives up the name's handle, so the track is back to having none.
    EXPECT_EQ(store::trackTable.tracks[3].name, store::kNoHandle);
}

// The driver keeps its own filter and clock source. Both are set away from the defaults here, so
// the test fails if New resets only the store.
TEST_F(CommandLoop, NewTellsTheDriverTheNewSongsSettings) {
    store::songSettings.recordFilter = 0xFF;
    store::songSettings.clockSource = 1;
    mpu::setRecordFilter(0xFF);
    mpu::mpuSetClockSource(1);
    newCommand();
    // 0xDB is 0xFF with bits 2 and 5 cleared.
    EXPECT_EQ(mpu::recordFilter(), 0xDB);  // both after-touch kinds dropped again
    EXPECT_EQ(mpu::mpuClockSource(), mpu::ClockSource::Internal);
}

TEST_F(CommandLoop, QuitSignalWritesTheAutoSaveOnlyWhenChanged) {
    dispatchEvent(keys::Quit);
    EXPECT_TRUE(commandLoop.isEnding);
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
    EXPECT_TRUE(commandLoop.closingNotice.empty());

    // Clears the ending flag and the notice left by the first signal, so the second one is judged
    // on its own.
    resetCommandLoop();
    ASSERT_TRUE(store::setTrackName(0, "Lead"));
    store::markWorkChanged();
    dispatchEvent(keys::Quit);
    EXPECT_TRUE(commandLoop.isEnding);
    EXPECT_EQ(commandLoop.exitCode, 0);
    EXPECT_TRUE(fs::exists(dir / "AUTOSAVE.WRK"));
    // The current directory moves with the file selector and Drive: the notice says where.
    EXPECT_EQ(commandLoop.closingNotice, "The song had changed: it was saved in " +
                                             (fs::current_path() / "AUTOSAVE.WRK").string() +
                                             ".\n");
    EXPECT_TRUE(store::isWorkChanged());  // auto-saving never counts as saving
}

TEST_F(CommandLoop, AQuitSignalWhoseAutoSaveFailsSaysWhereAndWhyAndEndsWithOne) {
    // The disk holds 8 KiB and the filler takes all 8192 bytes, so not even a small song fits.
    test::SmallFileSystem disk(dir / "disk", "size=8k");
    ASSERT_TRUE(disk.isMounted()) << disk.whyNot();
    test::writeFileText(dir / "disk" / "filler", std::string(8192, 'x'));  // the disk is full
    // The auto-save goes to the current directory, which is why the test moves onto the full disk.
    fs::current_path(dir / "disk");
    ASSERT_TRUE(store::setTrackName(0, "Lead"));
    store::markWorkChanged();
    dispatchEvent(keys::Quit);
    // Moves off the disk before it is destroyed at the end of the test; a mounted file system that
    // is still in use cannot be unmounted.
    fs::current_path(dir.path());
    EXPECT_TRUE(commandLoop.isEnding);
    EXPECT_EQ(commandLoop.exitCode, 1);
    EXPECT_EQ(commandLoop.closingNotice,
              "The song had changed, and AUTOSAVE.WRK could not be "
              "written in " +
                  (dir / "disk").string() + ": No space left on device\n");
    // The failed attempt must not leave a partial file under the auto-save's name.
    EXPECT_FALSE(fs::exists(dir / "disk" / "AUTOSAVE.WRK"));
}

// Auto-save may write and report, so it runs only while the view waits with nothing open.
TEST_F(CommandLoop, AutoSaveRunsOnlyAtTheViewsTopLevelWait) {
    store::songSettings.autoSaveMinutes = 1;
    store::markWorkChanged();
    commandIdle();  // not in a view: not even the first time is taken
    EXPECT_FALSE(songFiles.hasAutoSaveTime);

    commandLoop.isInViewRun = true;
    // Noted before the view pushes its own mask. Top level is therefore one above this depth, and
    // a dialog's mask makes it two.
    commandLoop.viewBaseMaskDepth = screen::events.maskDepth;
    screen::pushEventMask();  // the view's own
    commandIdle();
    EXPECT_TRUE(songFiles.hasAutoSaveTime);
    // The clock runs at 18.2 ticks a second, so this gives 1110 ticks, about 61 seconds: just past
    // the one-minute interval.
    platform::advanceTicks(61 * 182 / 10);
    screen::pushEventMask();  // a dialog of a command
    // The save is due by now, but the extra mask holds it back; once that mask is popped, the next
    // idle call writes the file.
    commandIdle();
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
    screen::popEventMask();
    commandIdle();
    EXPECT_TRUE(fs::exists(dir / "AUTOSAVE.WRK"));
    screen::popEventMask();
}

}  // namespace
}  // namespace tram::app
