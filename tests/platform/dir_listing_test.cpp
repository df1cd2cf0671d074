/*
 * Runs the directory listing against a real scratch directory: which names a DOS pattern takes,
 * what is listed and in what order, and how failures are reported. Each test gets its own tree
 * under the temporary directory, built in SetUp and removed in TearDown. Failures come from
 * injected errno values or a missing path, and a device error must also reach the flag in
 * disk_errors.
 */
#include "platform/dir_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/disk_errors.h"
#include "support/test_state.h"

namespace tram::platform {
namespace {

namespace fs = std::filesystem;

class DirListing : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // Process id and test name together keep test programs that run at the same time out of
        // each other's trees.
        root = fs::temp_directory_path() /
               ("tram_dir_listing_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a tree under a reused process id; its files would
        // show up in the listing.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        fs::remove_all(root);
        StateTest::TearDown();
    }
    void touch(const std::string& name, std::size_t bytes = 0) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the test lists it.
        std::ofstream(root / name) << std::string(bytes, 'x');
    }
    std::vector<std::string> names(std::string_view pattern) {
        auto listed = listDirectory(root.string(), pattern);
        // ASSERT cannot be used in a function that returns a value, so the check below guards the
        // dereference when the listing failed.
        EXPECT_TRUE(listed.ok());
        std::vector<std::string> out;
        if (listed)
            for (const auto& e : *listed)
                out.push_back((e.kind == EntryKind::Directory ? "D:" : "F:") + e.name);
        return out;
    }
    fs::path root;
};

struct PatternCase {
    const char* name;
    const char* pattern;
    bool matches;
};
// A pattern of *.* takes README although it has no dot, while *.WRK matches the last extension
// alone, so song.wrk.bak is out and a.b.wrk is in.
const PatternCase kPatternCases[] = {
    {"A.WRK", "*.WRK", true},       {"song.wrk", "*.WRK", true}, {"song.wrk.bak", "*.WRK", false},
    {"a.b.wrk", "*.WRK", true},     {"README", "*.*", true},     {"x.tar.gz", "*.*", true},
    {"WRK", "*.WRK", false},        {"ab.wrk", "?.WRK", false},  {"a.wrk", "?.WRK", true},
    {"song1.wrk", "SONG?.*", true}, {"anything", "*", true},     {"x.mid", "*.WRK", false},
};

TEST_F(DirListing, PatternsKeepTheirDosMeaning) {
    for (const auto& c : kPatternCases)
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " vs " << c.pattern;
}

TEST_F(DirListing, ListsDirectoriesThenMatchingRegularFilesInByteOrder) {
    fs::create_directory(root / "SUB");
    fs::create_directory(root / ".hidden");
    // The FIFO's name fits the pattern, so nothing but its file type can keep it out of the list.
    ASSERT_EQ(mkfifo((root / "c.wrk").c_str(), 0600), 0);
    touch("A.WRK", 3);
    touch("b.wrk");
    touch("notes.txt");
    EXPECT_EQ(names("*.WRK"),
              (std::vector<std::string>{"D:.", "D:..", "D:SUB", "F:A.WRK", "F:b.wrk"}));
}

TEST_F(DirListing, AFileWhoseNameStartsWithASpaceStaysAFile) {
    touch(" x.wrk");
    fs::create_directory(root / "Z");
    // A space, 0x20, sorts below Z, so this order shows that the kind of entry outranks its name.
    EXPECT_EQ(names("*.WRK"), (std::vector<std::string>{"D:.", "D:..", "D:Z", "F: x.wrk"}));
}

TEST_F(DirListing, KeepsSizeAndModificationTime) {
    touch("A.WRK", 5);
    std::tm when{};
    when.tm_year = 88;
    // Months count from 0 and years from 1900 in std::tm, so 6 and 88 must come back as 7 and
    // 1988.
    when.tm_mon = 6;
    when.tm_mday = 4;
    when.tm_hour = 13;
    when.tm_min = 5;
    // A value of -1 lets mktime work out daylight saving, so hour 13 stays 13 in local time.
    when.tm_isdst = -1;
    std::time_t t = std::mktime(&when);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "A.WRK").c_str(), times, 0), 0);
    auto listed = listDirectory(root.string(), "*.WRK");
    ASSERT_TRUE(listed.ok());
    // Directories come first, so the one file is the last entry.
    const auto& file = listed->back();
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(file.stamp.year, 1988);
    EXPECT_EQ(file.stamp.month, 7);
    EXPECT_EQ(file.stamp.day, 4);
    EXPECT_EQ(file.stamp.hour, 13);
    EXPECT_EQ(file.stamp.minute, 5);
}

TEST_F(DirListing, InjectedFaultFailsOnlyThatDirectory) {
    fs::create_directory(root / "SUB");
    // The fault is set on SUB/. and must hit a listing of SUB, so both spellings have to count as
    // the same directory.
    injectDirectoryFault((root / "SUB" / ".").string(), EACCES);
    auto refused = listDirectory((root / "SUB").string(), "*.*");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, EACCES);
    EXPECT_FALSE(diskError());  // permission is not a device error
    EXPECT_TRUE(listDirectory(root.string(), "*.*").ok());
}

TEST_F(DirListing, DeviceErrorWhileListingSetsTheDiskFlag) {
    // Without the handler the errno would still be classed as a device error, but the flag would
    // stay clear.
    installDiskErrorHandler();
    injectDirectoryFault(root.string(), EIO);
    EXPECT_FALSE(listDirectory(root.string(), "*.*").ok());
    EXPECT_TRUE(diskError());
    EXPECT_EQ(diskErrorText(), "Read fault");
}

TEST_F(DirListing, MissingDirectoryIsAnError) {
    auto listed = listDirectory((root / "nope").string(), "*.*");
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().code, ENOENT);
}

TEST_F(DirListing, JoinPathPutsOneSlash) {
    EXPECT_EQ(joinPath("/a/b", "c.wrk"), "/a/b/c.wrk");
    EXPECT_EQ(joinPath("/", "c.wrk"), "/c.wrk");
}

}  // namespace
}  // namespace tram::platform
