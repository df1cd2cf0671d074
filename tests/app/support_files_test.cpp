/*
 * Checks the search for support files and the cache in front of it. The search goes through the
 * current directory, the directories listed in TRAM, those in PATH, and last the program's own
 * directory. The cache holds one name with its path, and it answers as long as that file still
 * exists. A test that adds a file in an earlier place therefore has to call resetSupportFiles
 * before the new file can be found.
 */
#include "app/support_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/options.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

// Runs in a temporary current directory with TRAM and PATH under the test's control.
class SupportFiles : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        oldCwd_ = fs::current_path();
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        // One directory for each place searched: cwd, t1 and t2 for TRAM, p1 for PATH, and prog,
        // which counts only once a test sets programDirectory.
        for (const char* d : {"cwd", "t1", "t2", "p1", "prog"}) fs::create_directory(dir / d);
        fs::current_path(dir / "cwd");
        ::unsetenv(kSupportPathVariable);
        ::setenv("PATH", (dir / "p1").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv(kSupportPathVariable);
        StateTest::TearDown();
    }
    // Writes a one-byte file and returns its full path, ready to compare with the search result.
    fs::path put(const fs::path& where, const char* name = "TRAMBELO.INI") {
        test::writeFileText(where / name, "x");
        return where / name;
    }
    test::TempDir dir;
    fs::path oldCwd_;
    std::string oldPath_;
};

TEST_F(SupportFiles, CurrentDirectoryBeatsTram) {
    ::setenv(kSupportPathVariable, (dir / "t1").c_str(), 1);
    put(dir / "t1");
    // Both files exist, so the result depends on the order of the search alone.
    fs::path inCwd = put(dir / "cwd");
    EXPECT_EQ(findSupportFile("TRAMBELO.INI"), inCwd);
}

TEST_F(SupportFiles, TramListTakesBothSeparatorsAndSkipsEmptyEntries) {
    fs::path want = put(dir / "t2");
    // Gives "::t1;;t2:" with full paths, so empty entries stand at the start, in the middle and at
    // the end. t1 holds no file, so the search also has to go on past a directory without a match.
    std::string list = "::" + (dir / "t1").string() + ";;" + (dir / "t2").string() + ":";
    ::setenv(kSupportPathVariable, list.c_str(), 1);
    EXPECT_EQ(findSupportFile("TRAMBELO.INI"), want);
}

TEST_F(SupportFiles, TramBeatsPathAndPathBeatsProgramDirectory) {
    // The places are filled from last to first, so each new file should win over the one found
    // before it, once the cache is reset.
    startup.programDirectory = dir / "prog";
    fs::path inProg = put(dir / "prog", "TRAMBELO.HLP");
    EXPECT_EQ(findSupportFile("TRAMBELO.HLP"), inProg);
    fs::path inPath = put(dir / "p1", "TRAMBELO.HLP");
    EXPECT_EQ(findSupportFile("TRAMBELO.HLP"), inProg);  // still cached
    resetSupportFiles();
    EXPECT_EQ(findSupportFile("TRAMBELO.HLP"), inPath);
    ::setenv(kSupportPathVariable, (dir / "t1").c_str(), 1);
    fs::path inTram = put(dir / "t1", "TRAMBELO.HLP");
    resetSupportFiles();
    EXPECT_EQ(findSupportFile("TRAMBELO.HLP"), inTram);
}

TEST_F(SupportFiles, RelativeEntriesGiveAbsolutePaths) {
    ::setenv(kSupportPathVariable, "../t1", 1);
    put(dir / "t1");
    auto found = findSupportFile("TRAMBELO.INI");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_absolute());
    // The path found may still contain "..", so both sides are made canonical before they are
    // compared.
    EXPECT_EQ(fs::canonical(*found), fs::canonical(dir / "t1" / "TRAMBELO.INI"));
}

TEST_F(SupportFiles, UpperCaseFirstThenLowerCase) {
    fs::path lower = put(dir / "cwd", "trambelo.sxt");
    EXPECT_EQ(findSupportFile("TRAMBELO.SXT"), lower);
    fs::path upper = put(dir / "cwd", "TRAMBELO.SXT");
    // Without this the cached lower-case file, which still exists, would be returned again.
    resetSupportFiles();
    EXPECT_EQ(findSupportFile("TRAMBELO.SXT"), upper);
}

TEST_F(SupportFiles, DirectoryOfThatNameDoesNotCount) {
    // The current directory is searched first, so the directory is met before the real file in p1
    // and has to be passed over.
    fs::create_directory(dir / "cwd" / "TRAMBELO.INI");
    fs::path real = put(dir / "p1");
    EXPECT_EQ(findSupportFile("TRAMBELO.INI"), real);
}

TEST_F(SupportFiles, SecondLookUpTestsOnlyTheCachedPath) {
    ::setenv(kSupportPathVariable, (dir / "t1").c_str(), 1);
    fs::path inTram = put(dir / "t1");
    ASSERT_EQ(findSupportFile("TRAMBELO.INI"), inTram);
    // A fresh search would now find this one first; the cache must not look.
    put(dir / "cwd");
    EXPECT_EQ(findSupportFile("TRAMBELO.INI"), inTram);
    // Once the cached file is gone the search runs again.
    fs::remove(inTram);
    EXPECT_EQ(findSupportFile("TRAMBELO.INI"), dir / "cwd" / "TRAMBELO.INI");
}

TEST_F(SupportFiles, FailureClearsTheCache) {
    put(dir / "cwd");
    ASSERT_TRUE(findSupportFile("TRAMBELO.INI"));
    // A failed search for another name empties both cache fields, so the earlier hit is forgotten
    // as well.
    EXPECT_FALSE(findSupportFile("TRAMBELO.SCT"));
    EXPECT_TRUE(supportFiles.cachedName.empty());
    EXPECT_TRUE(supportFiles.cachedPath.empty());
}

}  // namespace
}  // namespace tram::app
