/*
 * Checks the file selector from its text columns up to whole sessions on a real temporary
 * directory. The plain tests format single lines; the fixture tests script keys or clicks first,
 * run selectFile to its end, and then look at the result, the path and the current directory.
 * Walking into a directory changes the process's current directory, so the fixture saves it and
 * puts it back.
 */
#include "screen/file_selector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "kit_fixture.h"
#include "platform/dir_listing.h"
#include "platform/disk_errors.h"
#include "support/temp_dir.h"

namespace tram::screen {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::key_codes;

TEST(ListingLines, DateTimeAndSizeColumns) {
    // Hour 13 prints as 1 with a p, the year keeps two digits, and a one-digit month is padded
    // with a blank while the day keeps its zero.
    platform::DirEntry file{platform::EntryKind::File, "A.WRK", 1234, {1988, 7, 4, 13, 5}};
    EXPECT_EQ(listingLine(file), "A.WRK             1234  7-04-88  1:05p");
    platform::DirEntry dir{platform::EntryKind::Directory, "SUB", 0, {2026, 12, 22, 9, 30}};
    EXPECT_EQ(listingLine(dir), "SUB            <DIR>   12-22-26  9:30a");
}

TEST(ListingLines, NamesAreCutToFourteenColumnsInTheCodePage) {
    EXPECT_EQ(shownName("a-very-long-file-name.wrk"), "a-very-long-fi");
    // Two UTF-8 bytes shrink to one code page byte here and three to one below, so a byte of the
    // result is one screen column.
    EXPECT_EQ(shownName("caf\xc3\xa9.wrk"), "caf\x82.wrk");  // é is 0x82 in code page 437
    EXPECT_EQ(shownName("snow\xe2\x98\x83"), "snow?");       // no ☃ in the code page
}

TEST(ListingLines, PathLineKeepsTheTailOfALongDirectory) {
    EXPECT_EQ(pathLine("/home/user", "*.WRK"), "/home/user/*.WRK");
    // The directory has 1 + 70 + 6 = 77 characters and the pattern with its slash adds 6. At 83
    // the line is over 64, so three dots lead and 61 characters are left for the tail.
    const std::string deep = "/" + std::string(70, 'd') + "/songs";
    const std::string line = pathLine(deep, "*.WRK");
    EXPECT_EQ(line.size(), 64u);
    EXPECT_EQ(line.substr(0, 3), "...");
    EXPECT_EQ(line.substr(line.size() - 12), "/songs/*.WRK");
}

class FileSelector : public test::KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        start = fs::current_path();
        fs::create_directory(dir / "SUB");
        // A FIFO whose name fits the pattern: the list must leave it out because it is no regular
        // file.
        ASSERT_EQ(mkfifo((dir / "c.wrk").c_str(), 0600), 0);
        test::writeFileText(dir / "A.WRK", "abc");
        test::writeFileText(dir / "b.wrk", "");
        test::writeFileText(dir / "SUB" / "inner.wrk", "");
        // Comes after start is saved; the relative listing and the expected paths depend on being
        // inside the directory.
        fs::current_path(dir.path());
    }
    void TearDown() override {
        // Leaves the temporary directory while it still exists, as dir is destroyed only after
        // TearDown.
        fs::current_path(start);
        KitTest::TearDown();
    }
    // The list area: window at row 3, column 5; list at window (4, 2).
    std::string listRow(int i) { return test::snapshot().rows[7 + i].substr(7, 14); }
    test::TempDir dir;
    fs::path start;
};

TEST_F(FileSelector, ListsDirectoriesThenMatchingFilesOnly) {
    std::string path;
    // The idle step runs the snapshot hook while the box is open; Escape then closes it.
    platform::scriptIdle(1);
    platform::scriptKey(keys::Escape);
    EXPECT_EQ(selectFile(path, "*.WRK"), 0);
    // The last, empty name stands for a blank row after b.wrk, which proves that c.wrk is not
    // listed. The lower-case b.wrk shows that the pattern ignores case.
    const char* want[] = {".", "..", "SUB", "A.WRK", "b.wrk", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(listRow(i), (std::string(want[i]) + std::string(14, ' ')).substr(0, 14)) << i;
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
}

TEST_F(FileSelector, WalksIntoADirectoryAndPicksAFile) {
    std::string path;
    platform::scriptKeys("s");  // jumps to SUB
    platform::scriptKey(keys::Return);
    platform::scriptKeys("i");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(selectFile(path, "*.WRK"), 1);
    EXPECT_EQ(path, (fs::canonical(dir.path()) / "SUB" / "inner.wrk").string());
    // The walk stays in effect after the choice: the current directory is now SUB.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path() / "SUB"));
}

TEST_F(FileSelector, UnreadableDirectoryIsReportedAndTheSelectorStays) {
    platform::injectDirectoryFault((dir / "SUB").string(), EACCES);
    std::string path;
    // The bar starts on ".", so two steps down reach SUB.
    platform::scriptKey(keys::Down);
    platform::scriptKey(keys::Down);
    platform::scriptKey(keys::Return);  // SUB: refused
    // One step gets to A.WRK because the bar still stands on SUB after the refusal; from the top
    // it would reach "..".
    platform::scriptKey(keys::Down);
    platform::scriptKey(keys::Return);  // A.WRK, still in the first directory
    EXPECT_EQ(selectFile(path, "*.WRK"), 1);
    EXPECT_TRUE(test::wasReported("Cannot read the directory"));
    EXPECT_EQ(path, (fs::canonical(dir.path()) / "A.WRK").string());
}

TEST_F(FileSelector, DeviceErrorShowsItsMessageAndClearsTheFlag) {
    platform::installDiskErrorHandler();
    platform::injectDirectoryFault(dir.path().string(), ENOMEDIUM);
    std::string path;
    EXPECT_EQ(selectFile(path, "*.WRK"), 0);
    EXPECT_TRUE(test::wasReported("Drive not ready"));
    // A flag left set would make a later disk check see this old error.
    EXPECT_FALSE(platform::diskError());
}

TEST_F(FileSelector, LettersJumpForwardAndWrapToTheTop) {
    test::writeFileText(dir / "SONG.WRK", "");
    std::string path;
    platform::scriptKeys("s");  // from "." the next S entry is SUB
    platform::scriptKeys("s");  // then SONG.WRK
    platform::scriptKeys("s");  // and round again to SUB
    // The fourth press lands on SONG.WRK again. Return on SUB would open the directory instead of
    // choosing a file.
    platform::scriptKeys("s");
    platform::scriptKey(keys::Return);
    EXPECT_EQ(selectFile(path, "*.WRK"), 1);
    EXPECT_EQ(fs::path(path).filename(), "SONG.WRK");
}

TEST_F(FileSelector, DoubleClickOnAFileChoosesIt) {
    std::string path;
    // Row of A.WRK: list row 3 at screen row 10.
    platform::scriptDoubleClick(10, 9);
    EXPECT_EQ(selectFile(path, "*.WRK"), 1);
    EXPECT_EQ(fs::path(path).filename(), "A.WRK");
}

}  // namespace
}  // namespace tram::screen
