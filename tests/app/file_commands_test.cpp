/*
 * Runs the file commands with scripted keys and checks what they leave behind: the files in a
 * temporary directory, the current file name, the changed mark and the reported messages. Keys are
 * queued before the command is called, so they must stand in the order in which its dialogs and
 * questions read them. Song, clipboard, undo store and file name are global state that the tests
 * set up directly and read back afterwards.
 */
#include "app/file_commands.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/auto_save.h"
#include "app/saving_changes.h"
#include "app/song_files.h"
#include "app/start_directory.h"
#include "edit/clipboard.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/rename_file.h"
#include "platform/safe_write.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "support/small_file_system.h"
#include "support/temp_dir.h"
#include "workfile/work_file_writer.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::key_codes;

// Runs in a fresh directory, which every command takes as the current one.
class FileCommands : public test::ScreenTest {
  protected:
    // The old directory has to be noted before the change, because TearDown goes back to it.
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    // Members are destroyed after TearDown, so the process has left the temporary directory before
    // dir_ goes. It also keeps the next test from noting a directory of this one as its starting
    // point.
    void TearDown() override {
        fs::current_path(saved_);
        ScreenTest::TearDown();
    }
    std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
    // Lists every entry with its extension, so comparing the whole list also shows that no stray
    // file was left. It is sorted because a directory iterator promises no order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Puts one note into track 0. The event is written straight into the list, so the changed mark
    // is set by hand.
    static void someSongChange() {
        store::allocateEventList(store::trackTable.tracks[0].events, 1)[0] =
            store::Event{480, 0x90, 60, 100, 120};
        store::markWorkChanged();
    }
    test::TempDir dir_;
    fs::path saved_;
};

TEST_F(FileCommands, NameFieldsMakeTheFileOrAreRefused) {
    struct Case {
        const char* label;
        FileNameFields fields;
        std::optional<std::string> file;
    };
    // The third field is mayPathBeEmpty. The last two cases differ only there: an empty path is
    // refused when it is false, and gives the bare "song.WRK" when it is true.
    const Case cases[] = {
        {"path and name", {"song", "/tmp/a", false}, "/tmp/a/song.WRK"},
        {"path ending in a slash", {"song", "/", false}, "/song.WRK"},
        {"blanks trimmed", {"  song ", " /tmp ", false}, "/tmp/song.WRK"},
        {"empty name", {"", "/tmp", false}, std::nullopt},
        {"space in the name", {"my song", "/tmp", false}, std::nullopt},
        {"space in the path", {"song", "/my tmp", false}, std::nullopt},
        {"slash in the name", {"a/b", "/tmp", false}, std::nullopt},
        {"empty path refused", {"song", "", false}, std::nullopt},
        {"empty path when too long to show", {"song", "", true}, "song.WRK"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileNameFromFields(c.fields), c.file) << c.label;
}

// A name or path that does not fit its field is left empty, since a cut one would point to some
// other file. "take" is offered, the 11 letters of "a_long_take" are not, and the 71-character
// path comes back empty with mayPathBeEmpty set, so that the user may leave it so.
TEST_F(FileCommands, DefaultsComeFromTheCurrentFileAndNeverShowACutPath) {
    const FileNameFields named = fileNameDefaults("/music/take.WRK", "/home");
    EXPECT_EQ(named.name, "take");
    EXPECT_EQ(named.path, "/music");
    const FileNameFields relative = fileNameDefaults("take.WRK", "/home/me");
    EXPECT_EQ(relative.path, "/home/me");
    const FileNameFields unnamed = fileNameDefaults("", "/home/me");
    EXPECT_EQ(unnamed.name, "");
    EXPECT_EQ(unnamed.path, "/home/me");
    const FileNameFields longName = fileNameDefaults("/music/a_long_take.WRK", "/home");
    EXPECT_EQ(longName.name, "");
    EXPECT_EQ(longName.path, "/music");
    const std::string deep = "/" + std::string(70, 'd');
    const FileNameFields tooLong = fileNameDefaults("", deep);
    EXPECT_EQ(tooLong.path, "");
    EXPECT_TRUE(tooLong.mayPathBeEmpty);
}

TEST_F(FileCommands, SaveWithoutANameCancelledWritesNothingAndKeepsTheChange) {
    someSongChange();
    // There is no current file name, so saveSong asks for one, and Escape answers that dialog.
    platform::scriptKey(keys::Escape);
    EXPECT_FALSE(saveSong());
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_EQ(currentFileName(), "");
}

TEST_F(FileCommands, ANameWithASpaceIsRefusedAndAskedForAgain) {
    someSongChange();
    platform::scriptKeys("my song");
    platform::scriptKey(keys::Return);
    // Ctrl-U empties the field; without it "song" would be typed into the refused text.
    platform::scriptKey(keys::CtrlU);  // the dialog is back with the refused name
    platform::scriptKeys("song");
    platform::scriptKey(keys::Return);
    EXPECT_TRUE(saveSong());
    EXPECT_TRUE(test::wasReported(std::string(kSpacesMessage)));
    EXPECT_EQ(files(), std::vector<std::string>{"song.WRK"});
    EXPECT_EQ(currentFileName(), at("song.WRK"));
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(FileCommands, DecliningToReplaceIsAFailedSave) {
    test::writeFileText(at("song.WRK"), "old bytes");
    someSongChange();
    platform::scriptKeys("song");
    platform::scriptKey(keys::Return);
    // Answers the question about replacing song.WRK. The save must then return false, or a caller
    // that saves before discarding the song would take the work as stored.
    platform::scriptKeys("n");
    EXPECT_FALSE(saveSong());
    EXPECT_EQ(test::readFileText(at("song.WRK")), "old bytes");
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(FileCommands, AFailedSaveOverAFileLeavesItAsItWasAndNothingBeside) {
    test::writeFileText(at("song.WRK"), "the last good copy");
    songFiles.currentFileName = at("song.WRK");
    someSongChange();
    // Every write fails as on a full disk, without storing a byte, so the old contents survive
    // only if the save never touches song.WRK before its new data is complete.
    platform::safeWrite.calls.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_FALSE(saveSong());
    EXPECT_TRUE(test::wasReported("Cannot save:"));
    EXPECT_EQ(test::readFileText(at("song.WRK")), "the last good copy");
    EXPECT_EQ(files(), std::vector<std::string>{"song.WRK"});
    EXPECT_TRUE(store::isWorkChanged());
}

using test::SmallFileSystem;

// Fills track 1 with 6,000 events of 8 bytes each, 48,000 in all against the 16 KB of the small
// disk.
void bigSong() {
    store::Event* e = store::allocateEventList(store::trackTable.tracks[1].events, 6000);
    for (std::uint32_t i = 0; i < 6000; ++i) e[i] = store::Event{i * 10, 0x90, 60, 100, 5};
    store::markWorkChanged();
}

TEST_F(FileCommands, SaveOnAFullOrReadOnlyDiskKeepsTheOldFileByteForByte) {
    SmallFileSystem disk(dir_.path() / "disk", "size=16k");
    // Mounting needs rights that a test run may lack, so the test is skipped then, not failed.
    if (!disk.isMounted()) GTEST_SKIP() << "cannot mount a file system here";
    const std::string song = (dir_.path() / "disk" / "song.WRK").string();
    test::writeFileText(song, "the last good copy");
    songFiles.currentFileName = song;
    bigSong();  // 48,000 bytes of events: more than the disk holds
    EXPECT_FALSE(saveSong());
    EXPECT_TRUE(test::wasReported("Cannot save:"));
    EXPECT_EQ(test::readFileText(song), "the last good copy");
    // One entry means song.WRK alone: the partly written data was removed again.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "disk"), {}), 1);
    EXPECT_TRUE(store::isWorkChanged());

    ASSERT_TRUE(disk.makeReadOnly());
    // Drops the 6,000 events, so that size cannot be the reason why the second save fails.
    store::clearTrackTable();
    someSongChange();  // small enough, but nothing may be written now
    EXPECT_FALSE(saveSong());
    EXPECT_EQ(test::readFileText(song), "the last good copy");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "disk"), {}), 1);
}

// The "y" asks for a save, which needs a name, and Escape cancels that dialog. A cancelled save
// must count as a refusal to discard, or quitting would lose the song.
TEST_F(FileCommands, QuitAnsweredYesThenCancelInFileNameKeepsTheWork) {
    someSongChange();
    platform::scriptKeys("y");
    platform::scriptKey(keys::Escape);
    EXPECT_FALSE(confirmDiscardingChanges());
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_TRUE(files().empty());
}

// A plain Return accepts the song's own file, which would put the clipboard in place of the song.
// Only the question prevents that, and "n" must leave the file as it was.
TEST_F(FileCommands, ExtractAsksBeforeReplacingTheSongsOwnFile) {
    test::writeFileText(at("song.WRK"), "the song");
    songFiles.currentFileName = at("song.WRK");
    platform::scriptKey(keys::Return);  // the dialog comes filled with the song's name
    platform::scriptKeys("n");
    extractCommand();
    EXPECT_EQ(test::readFileText(at("song.WRK")), "the song");
}

// The file written holds the clipboard and not the song, so the song stays unsaved: it keeps its
// changed mark and its own file name.
TEST_F(FileCommands, ExtractWritesTheClipboardAndKeepsNameAndChange) {
    songFiles.currentFileName = at("song.WRK");
    someSongChange();
    store::allocateEventList(edit::clipboard.tracks[4], 1)[0] = store::Event{0, 0x90, 1, 2, 3};
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("part");
    platform::scriptKey(keys::Return);
    extractCommand();
    ASSERT_TRUE(fs::exists(at("part.WRK")));
    EXPECT_EQ(currentFileName(), at("song.WRK"));
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(FileCommands, MergeFillsTheClipboardAndClearsUndo) {
    store::allocateEventList(store::trackTable.tracks[2].events, 2)[1] =
        store::Event{960, 0x90, 62, 90, 60};
    test::writeFileText(at("other.WRK"), [] {
        auto bytes = workfile::songBytes();
        return std::string(bytes.begin(), bytes.end());
    }());
    // Emptied once other.WRK is written, so the 2 events found in the clipboard can only come from
    // the file, and the 0 in track 2 shows that the merge leaves the song alone.
    store::clearTrackTable();
    songFiles.currentFileName = at("mine.WRK");
    // Gives the undo store something to offer, so that clearing it can be seen.
    store::undoStore.label = "Cut";
    store::undoStore.phase = store::UndoPhase::CutSaved;
    platform::scriptKeys("o");  // the selector jumps to other.WRK
    platform::scriptKey(keys::Return);
    mergeCommand();
    EXPECT_EQ(edit::clipboard.tracks[2].count, 2u);
    EXPECT_EQ(store::trackTable.tracks[2].events.count, 0u);
    EXPECT_FALSE(store::isUndoAvailable());
    EXPECT_EQ(currentFileName(), at("mine.WRK"));
}

TEST_F(FileCommands, LoadReadsASavedSongByItsLowerCaseName) {
    someSongChange();
    const auto bytes = workfile::songBytes();
    test::writeFileText(at("take.wrk"), std::string(bytes.begin(), bytes.end()));
    store::clearTrackTable();
    // The name is given without an extension, and the current name becomes that of the file really
    // found, take.wrk. The changed mark is still set from someSongChange, so the last check shows
    // that a load clears it.
    EXPECT_TRUE(loadSongFile(at("take")));
    EXPECT_EQ(currentFileName(), at("take.wrk"));
    EXPECT_EQ(store::trackTable.tracks[0].events.count, 1u);
    EXPECT_FALSE(store::isWorkChanged());
}

// The upper-case extension wins when both files exist, and it is also the answer when neither
// does. The test needs a file system that tells the two cases apart.
TEST_F(FileCommands, LoadFindsTheLowerCaseExtension) {
    test::writeFileText(at("tune.wrk"), "x");
    EXPECT_EQ(workFileToRead(at("tune")), at("tune.wrk"));
    test::writeFileText(at("tune.WRK"), "x");
    EXPECT_EQ(workFileToRead(at("tune")), at("tune.WRK"));
    EXPECT_EQ(workFileToRead(at("none")), at("none.WRK"));
}

TEST_F(FileCommands, OnlyRegularFilesAreRead) {
    test::writeFileText(at("plain.WRK"), "x");
    ASSERT_EQ(::mkfifo(at("pipe.WRK").c_str(), 0600), 0);
    // A name is set beforehand to show that the failed load clears it. The next save then asks for
    // a name and does not write over old.WRK.
    songFiles.currentFileName = at("old.WRK");
    EXPECT_FALSE(loadSongFile(at("pipe")));  // would block for ever if it were opened
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Cannot open file");
    EXPECT_EQ(test::capturedMessages()[0].detail, at("pipe.WRK"));
    EXPECT_EQ(currentFileName(), "");
    EXPECT_TRUE(platform::isRegularFile(at("plain.WRK")));
    EXPECT_FALSE(platform::isRegularFile(at("pipe.WRK")));
    EXPECT_FALSE(platform::isRegularFile(dir_.path().string()));
}

// The system's plain rename replaces an existing target without asking, so the command has to
// refuse by itself. Both contents are read to show that neither file was lost.
TEST_F(FileCommands, RenameOntoAnExistingNameRefusesAndKeepsBoth) {
    test::writeFileText(at("a.WRK"), "first");
    test::writeFileText(at("b.WRK"), "second");
    platform::scriptKeys("a");  // the selector jumps to a.WRK
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("b");
    platform::scriptKey(keys::Return);
    renameCommand();
    EXPECT_TRUE(test::wasReported("Cannot rename."));
    EXPECT_EQ(test::readFileText(at("a.WRK")), "first");
    EXPECT_EQ(test::readFileText(at("b.WRK")), "second");
}

TEST_F(FileCommands, RenameKeepsTheDirectoryAndExtension) {
    test::writeFileText(at("a.WRK"), "first");
    platform::scriptKeys("a");
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("..");  // refused, asked again
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::CtrlU);
    // Only the bare name is typed; the directory and ".WRK" are taken from the old file.
    platform::scriptKeys("c");
    platform::scriptKey(keys::Return);
    renameCommand();
    EXPECT_TRUE(test::wasReported(std::string(kSpacesMessage)));
    EXPECT_EQ(files(), std::vector<std::string>{"c.WRK"});
}

// The 13-letter name does not fit the field. Were it offered cut, the second Return would rename
// the file to the shortened name; an empty field makes it a quiet cancel.
TEST_F(FileCommands, RenameOffersNoNameCutToTheField) {
    test::writeFileText(at("averylongname.WRK"), "long");
    platform::scriptKeys("a");
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Return);  // the field was left empty: nothing happens
    renameCommand();
    EXPECT_EQ(files(), std::vector<std::string>{"averylongname.WRK"});
    EXPECT_TRUE(test::capturedMessages().empty());
}

// A slash would move the file to another directory, and "." and ".." already name directories.
TEST_F(FileCommands, NewNameRule) {
    EXPECT_TRUE(isAcceptableNewName("take2"));
    for (const char* bad : {"", "a b", "a/b", ".", ".."})
        EXPECT_FALSE(isAcceptableNewName(bad)) << bad;
}

TEST_F(FileCommands, EraseAsksAndDeletes) {
    test::writeFileText(at("gone.WRK"), "x");
    platform::scriptKeys("g");
    platform::scriptKey(keys::Return);
    platform::scriptKeys("y");
    eraseCommand();
    EXPECT_TRUE(files().empty());
}

TEST_F(FileCommands, AnInvalidDirectoryIsReportedAndAskedForAgain) {
    fs::create_directory(at("sub"));
    EXPECT_EQ(directoryFieldWidth(), 49);  // 22-column label, 8 more, 79 in all
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys("nowhere");
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::CtrlU);
    platform::scriptKeys(at("sub"));
    platform::scriptKey(keys::Return);
    directoryCommand();
    EXPECT_TRUE(test::wasReported("Invalid directory"));
    // The system reports the current directory with symbolic links resolved, so this holds only if
    // the temporary directory is reached without one.
    EXPECT_EQ(fs::current_path(), fs::path(at("sub")));
}

TEST_F(FileCommands, StartUpDirectoryLosesItsTrailingSlashes) {
    fs::create_directory(at("songs"));
    // Blanks and slashes are both trimmed, so " .../songs// " becomes ".../songs". The later
    // message shows the trimmed path too.
    EXPECT_TRUE(changeToDefaultDirectory(" " + at("songs") + "// "));
    EXPECT_EQ(fs::current_path(), fs::path(at("songs")));
    EXPECT_FALSE(changeToDefaultDirectory(at("gone") + "/"));
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Invalid directory");
    EXPECT_EQ(test::capturedMessages()[0].detail, at("gone"));
    // The root is the exception: with its only slash removed, nothing would be left to change to.
    EXPECT_TRUE(changeToDefaultDirectory("/"));
    EXPECT_EQ(fs::current_path(), fs::path("/"));
}

TEST_F(FileCommands, AutoSaveWritesOnlyAfterAChangeAndKeepsNameAndMark) {
    // One minute is 60 in the times passed below. The run at 1100 finds no change and does not
    // restart the interval, or 1130 would come only 30 after it and save nothing. After the save
    // at 1130, 1150 is too early by 40, while 1190 is exactly 60 later and already counts as due.
    store::songSettings.autoSaveMinutes = 1;
    songFiles.currentFileName = at("song.WRK");
    autoSaveFromIdle(1000, false);  // the first run only takes the time
    autoSaveFromIdle(1100, false);
    EXPECT_TRUE(files().empty());  // unchanged: nothing to save
    someSongChange();
    autoSaveFromIdle(1130, true);  // never while recording
    EXPECT_TRUE(files().empty());
    autoSaveFromIdle(1130, false);
    EXPECT_EQ(files(), std::vector<std::string>{"AUTOSAVE.WRK"});
    EXPECT_EQ(currentFileName(), at("song.WRK"));
    EXPECT_TRUE(store::isWorkChanged());
    // Removed so that the next save shows as a new file. The song is not changed again: the mark
    // that auto-save left set is enough for the save at 1190.
    fs::remove(at("AUTOSAVE.WRK"));
    autoSaveFromIdle(1150, false);  // the interval counts from the last save
    EXPECT_TRUE(files().empty());
    autoSaveFromIdle(1190, false);
    EXPECT_EQ(files(), std::vector<std::string>{"AUTOSAVE.WRK"});
}

}  // namespace
}  // namespace tram::app
