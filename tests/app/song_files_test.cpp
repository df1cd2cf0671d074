/*
 * Tests loading, saving and auto-saving of songs together with the state around them: the current
 * file name, the changed flag, undo, the clipboard, the driver's settings and the messages shown.
 * The tests build a small song in the shared store, save it, put that state out of step on purpose
 * and check what a load or a failed operation leaves behind. Write errors are forced by replacing
 * calls in platform::safeWrite. Auto-save is driven by passing times in seconds to
 * runAutoSaveTimer, so no test has to wait.
 */
#include "app/song_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "edit/clipboard.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_service.h"
#include "platform/safe_write.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "time/markers.h"
#include "workfile/load_status.h"
#include "workfile/song_clear.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

class SongFiles : public test::StateTest {
  protected:
    // Relative names, AUTOSAVE.WRK among them, resolve against the current directory, so each test
    // works inside its own scratch directory.
    void SetUp() override {
        StateTest::SetUp();
        old_ = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override {
        fs::current_path(old_);
        StateTest::TearDown();
    }
    // Puts two notes, at times 0 and 480, on track 4. The song is marked changed by hand because
    // events are written straight into the store, and auto-save skips an unchanged song. A failed
    // ASSERT here returns from this helper only, not from the calling test.
    static void makeSong() {
        ASSERT_TRUE(store::setTrackName(4, "Bass"));
        store::Event* e = store::allocateEventList(store::trackTable.tracks[4].events, 2);
        ASSERT_NE(e, nullptr);
        e[0] = {};
        e[0].time = 0;
        e[0].status = 0x90;
        e[0].data1 = 60;
        e[0].data2 = 100;
        e[1] = e[0];
        e[1].time = 480;
        store::markWorkChanged();
    }
    test::TempDir dir;
    fs::path old_;
};

TEST_F(SongFiles, SavedSongLoadsBack) {
    makeSong();
    const std::string name = (dir / "song.WRK").string();
    ASSERT_TRUE(saveWorkFile(name));
    EXPECT_EQ(currentFileName(), name);
    EXPECT_FALSE(store::isWorkChanged());

    // Everything the load should set is first given the opposite value, so the checks below cannot
    // pass on what the save left behind.
    workfile::clearSong();
    forgetCurrentFileName();
    store::markWorkChanged();
    store::undoStore.phase = store::UndoPhase::Saved;
    ASSERT_TRUE(loadWorkFile(name));
    EXPECT_EQ(store::nameText(store::trackTable.tracks[4].name), "Bass");
    EXPECT_EQ(store::trackTable.tracks[4].events.count, 2);
    EXPECT_EQ(currentFileName(), name);
    EXPECT_FALSE(store::isWorkChanged());
    EXPECT_FALSE(store::isUndoAvailable());  // undo of another song would hit the wrong tracks
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(SongFiles, LoadTellsTheDriverTheSongsSettingsAndMarksNowMoved) {
    makeSong();
    store::songSettings.clockSource = 1;
    store::trackTable.tempoOffsets = {40, 64, 128};
    store::trackTable.tempoOffsetIndex = 0;
    const std::string name = (dir / "settings.WRK").string();
    ASSERT_TRUE(saveWorkFile(name));

    workfile::clearSong();
    // The driver gets values other than the saved ones: clock source 0 against 1, and tempo 64
    // against the 40 that index 0 selects in tempoOffsets.
    mpu::mpuSetClockSource(0);
    mpu::mpuSetRelativeTempo(64);
    (void)time::takeMovedMark();
    ASSERT_TRUE(loadWorkFile(name));
    EXPECT_EQ(mpu::mpuClockSource(), mpu::ClockSource::Midi);
    EXPECT_EQ(mpu::lastRelativeTempo(), 40);
    EXPECT_TRUE(time::takeMovedMark());
}

TEST_F(SongFiles, TheRecordFilterReachesTheDriverOnlyThroughTheResync) {
    makeSong();
    store::songSettings.recordFilter = 0xFF;
    const std::string name = (dir / "filter.WRK").string();
    ASSERT_TRUE(saveWorkFile(name));

    workfile::clearSong();
    // Differs from the 0xFF in the file, so the value seen after the load must have come from the
    // load.
    mpu::setRecordFilter(0x00);
    EXPECT_EQ(mpu::recordFilter(), 0x00) << "clearing the song tells the driver nothing";
    ASSERT_TRUE(loadWorkFile(name));
    EXPECT_EQ(mpu::recordFilter(), 0xFF);

    // A load that fails leaves a cleared song, and the driver hears the new song's filter.
    test::writeFileText(dir / "short.WRK", test::readFileText(name).substr(0, 40));
    EXPECT_FALSE(loadWorkFile("short.WRK"));
    // 0xDB is neither the 0x00 set by hand nor the 0xFF of the last good load, so the driver was
    // told again even though this load failed.
    EXPECT_EQ(mpu::recordFilter(), 0xDB);
}

TEST_F(SongFiles, LoadFailuresAreReportedAndForgetTheName) {
    songFiles.currentFileName = "before.WRK";
    EXPECT_FALSE(loadWorkFile("missing.WRK"));
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Cannot open file");
    EXPECT_EQ(test::capturedMessages()[0].detail, "missing.WRK");
    EXPECT_TRUE(currentFileName().empty());

    // Without this the count of one below would include the message from the missing file.
    test::resetCapturedMessages();
    test::writeFileText(dir / "text.WRK", "this is not a song at all");
    EXPECT_FALSE(loadWorkFile("text.WRK"));
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_TRUE(currentFileName().empty());
}

TEST_F(SongFiles, FailedSaveKeepsTheFileThatWasThere) {
    test::writeFileText(dir / "song.WRK", "old bytes");
    makeSong();
    // The file opens normally and the first write fails as on a full disk. errno must be set, as
    // the real call would do, because a bare -1 gives no reason.
    platform::safeWrite.calls.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_FALSE(saveWorkFile("song.WRK"));
    EXPECT_EQ(test::readFileText(dir / "song.WRK"), "old bytes");
    // The song still counts as unsaved, and the name is not taken over: that happens only when a
    // save succeeds.
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_TRUE(currentFileName().empty());
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Cannot save:");
    EXPECT_FALSE(test::capturedMessages()[0].detail.empty());
}

// What the status line showed, with the number of messages reported by then.
std::vector<std::pair<std::string, std::size_t>> statusShown;
// Storing the message count with each text shows the order of the two: 0 means the text came
// before the error box, 1 means after it.
void recordStatus(std::string_view text) {
    statusShown.emplace_back(std::string(text), test::capturedMessages().size());
}

TEST_F(SongFiles, LoadClearsTheClipboardAndUndoButAFileOfNoFormatKeepsEverything) {
    // Leaves one event in the clipboard and an undo that counts as available, so that both losing
    // and keeping them can be seen.
    const auto putClipboardAndUndo = [] {
        store::allocateEventList(edit::clipboard.tracks[3], 1)[0] = store::Event{0, 0x90, 1, 2, 3};
        store::undoStore.phase = store::UndoPhase::Saved;
    };
    makeSong();
    const std::string name = (dir / "song.WRK").string();
    ASSERT_TRUE(saveWorkFile(name));

    putClipboardAndUndo();
    store::markWorkChanged();
    test::writeFileText(dir / "text.WRK", "this is not a song at all");
    statusShown.clear();
    workfile::setLoadStatusSink(recordStatus);
    // The file is turned down before anything is cleared, so the two events on track 4, the
    // clipboard, undo and the changed flag all survive. The truncated song in the filter test, by
    // contrast, fails after the old song is gone.
    EXPECT_FALSE(loadWorkFile("text.WRK"));
    workfile::setLoadStatusSink(nullptr);
    EXPECT_EQ(edit::clipboardEventCount(), 1u);
    EXPECT_TRUE(store::isUndoAvailable());
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_EQ(store::trackTable.tracks[4].events.count, 2u);
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Not a Trambelo work file");
    // The status line tells why while the box is up, and is cleared after it.
    const std::vector<std::pair<std::string, std::size_t>> wanted = {
        {"Not a Trambelo 2.0 file. . .", 0}, {"", 1}};
    // Only the last two texts are compared, so any shown earlier in the load do not matter.
    EXPECT_EQ(std::vector(statusShown.end() - 2, statusShown.end()), wanted);

    ASSERT_TRUE(loadWorkFile(name));
    EXPECT_TRUE(edit::isClipboardEmpty());
    EXPECT_FALSE(store::isUndoAvailable());
}

TEST_F(SongFiles, SaveThatCannotOpenItsFileNamesIt) {
    makeSong();
    const std::string name = (dir / "no such directory" / "song.WRK").string();
    // A file that cannot be opened is reported under its full name, unlike a failed write, which
    // gives "Cannot save:" and a reason.
    EXPECT_FALSE(saveWorkFile(name));
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Cannot open file");
    EXPECT_EQ(test::capturedMessages()[0].detail, name);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(SongFiles, AutoSaveThatCannotOpenItsFileTurnsItselfOff) {
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);  // nothing can be made in the current directory now
    store::songSettings.autoSaveMinutes = 1;
    makeSong();
    // The first call only takes the time, so the attempt to save comes with the second, 60 seconds
    // later. Setting the minutes to 0 stops the same error from coming back every minute.
    runAutoSaveTimer(0);
    runAutoSaveTimer(60);
    EXPECT_EQ(store::songSettings.autoSaveMinutes, 0);
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Cannot open auto-save file");
    EXPECT_EQ(test::capturedMessages()[0].detail, "Disabling auto-save");
}

TEST_F(SongFiles, AutoSaveReplacesALinkPlantedUnderItsNameInsteadOfFollowingIt) {
    test::writeFileText(dir / "precious", "not a song");
    fs::create_symlink(dir / "precious", dir / "AUTOSAVE.WRK");
    store::songSettings.autoSaveMinutes = 1;
    makeSong();
    runAutoSaveTimer(0);
    runAutoSaveTimer(60);
    EXPECT_EQ(test::readFileText(dir / "precious"), "not a song");
    EXPECT_FALSE(fs::is_symlink(dir / "AUTOSAVE.WRK"));
    // The name now holds a real song file, which shows that the save went through and did not
    // merely avoid the link.
    EXPECT_EQ(test::readFileText(dir / "AUTOSAVE.WRK").substr(0, 8), "TRAMBELO");
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(SongFiles, NamesWithoutExtensionGetWrk) {
    const std::pair<const char*, const char*> kNames[] = {
        {"song", "song.WRK"},     {"song.wrk", "song.wrk"},
        {"SONG.WRK", "SONG.WRK"}, {"dir.d/song", "dir.d/song.WRK"},
        {"take.2", "take.2"},
    };
    // Any extension in the last part of the path is kept as it is, even the ".2" of "take.2". The
    // dot in "dir.d" belongs to a directory, so that name still gets .WRK.
    for (const auto& [given, wanted] : kNames) EXPECT_EQ(withWorkFileExtension(given), wanted);
}

TEST_F(SongFiles, AutoSaveWaitsForAChangeAndTheInterval) {
    store::songSettings.autoSaveMinutes = 1;
    songFiles.currentFileName = "mine.WRK";
    runAutoSaveTimer(1000);  // the first run only takes the time
    runAutoSaveTimer(1100);  // unchanged
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
    makeSong();
    // The clock is set back on purpose: 1059 is 59 seconds after the time taken at 1000. The run
    // at 1100 with an unchanged song did not take the time again, or the next call at 1100 would
    // find no time passed and save nothing.
    runAutoSaveTimer(1059);  // changed, but within the minute
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
    runAutoSaveTimer(1100);
    EXPECT_TRUE(fs::exists(dir / "AUTOSAVE.WRK"));
    // An auto-save is a side copy: the user's file is still unsaved, so neither its name nor the
    // changed flag may move.
    EXPECT_EQ(currentFileName(), "mine.WRK");
    EXPECT_TRUE(store::isWorkChanged());

    fs::remove(dir / "AUTOSAVE.WRK");
    runAutoSaveTimer(1159);  // the time was taken again at 1100
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
    // 1160 - 1100 is exactly 60 seconds, which is enough. The song was not edited again, but its
    // changed flag is still set, so it is saved once more.
    runAutoSaveTimer(1160);
    EXPECT_TRUE(fs::exists(dir / "AUTOSAVE.WRK"));
}

TEST_F(SongFiles, AutoSaveOffWritesNothing) {
    makeSong();
    // autoSaveMinutes is left as the fixture sets it up, which means off: even a changed song and
    // a very long wait produce no file.
    runAutoSaveTimer(0);
    runAutoSaveTimer(100000);
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
}

TEST_F(SongFiles, FailedAutoSaveTurnsItselfOff) {
    store::songSettings.autoSaveMinutes = 5;
    makeSong();
    runAutoSaveTimer(0);
    platform::safeWrite.calls.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    // Five minutes are 300 seconds, so this run is the first one due, and it meets the failing
    // write.
    runAutoSaveTimer(300);
    EXPECT_EQ(store::songSettings.autoSaveMinutes, 0);
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    // Here the text is the main line; when the file cannot be opened it is the detail under
    // "Cannot open auto-save file".
    EXPECT_EQ(test::capturedMessages()[0].main, "Disabling auto-save");
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
}

}  // namespace
}  // namespace tram::app
