/*
 * Runs small real programs through runOnTerminal and checks the returned Result, then probes
 * isRunnableProgram and modificationTime, mostly against files in a temporary directory. The
 * fixture opens /dev/null for each of its tests and passes it where a terminal descriptor is
 * expected. Shells, files and timestamps are the system's own, so the tests need a POSIX system
 * with /bin/sh and /bin/false.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "support/temp_dir.h"

namespace tram::platform {
namespace {

class ChildProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        fd_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { ::close(fd_); }
    int fd_ = -1;
};

// Only a start that fails is an error; how the child ended is its own affair.
TEST_F(ChildProcess, OnlyAFailedStartIsAnError) {
    EXPECT_TRUE(runOnTerminal({"/bin/false"}, fd_));
    // $$ is the shell's own process id, so the child dies by a signal and the start still counts
    // as a success.
    EXPECT_TRUE(runOnTerminal({"/bin/sh", "-c", "kill -KILL $$"}, fd_));
    const Result<Done> missing = runOnTerminal({"/nonexistent/shell"}, fd_);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(missing.error().detail.empty());
    test::TempDir dir;
    test::writeFileText(dir / "plain", "not a program");
    const Result<Done> notRunnable = runOnTerminal({(dir / "plain").string()}, fd_);
    ASSERT_FALSE(notRunnable);
    EXPECT_EQ(notRunnable.error().code, EACCES);
}

// Arguments arrive as given: a word with a semicolon runs nothing else.
TEST_F(ChildProcess, ArgumentsAreNeverInterpreted) {
    test::TempDir dir;
    const std::string marker = (dir / "x").string();
    const std::string word = "a;touch " + marker;
    const std::string out = (dir / "out").string();
    // sh -c takes the first word after the script as $0, so word becomes $1 and out becomes $2.
    ASSERT_TRUE(
        runOnTerminal({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", word, out}, fd_));
    EXPECT_EQ(test::readFileText(out), word);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ChildProgram, OnlyAbsoluteExecutableRegularFilesRun) {
    test::TempDir dir;
    test::writeFileText(dir / "plain", "x");
    struct Case {
        std::string path;
        bool runs;
    } cases[] = {{"/bin/sh", true},
                 {"sh", false},
                 {"", false},
                 {"/bin", false},
                 {(dir / "plain").string(), false},
                 {"/bin/sh -l", false}};
    for (const Case& c : cases) EXPECT_EQ(isRunnableProgram(c.path), c.runs) << c.path;
}

TEST(ModificationTime, CountsNanosecondsSoASaveInTheSameSecondIsSeen) {
    test::TempDir dir;
    const auto file = dir / "song.WRK";
    test::writeFileText(file, "one");
    const long long first = modificationTime(file);
    ASSERT_GT(first, 0);
    // The access time is left alone and the modification time moves on by one nanosecond. From
    // 999,999,999 that makes a full second, which is carried below because utimensat refuses a
    // nanosecond field that large.
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {first / 1'000'000'000LL, first % 1'000'000'000LL + 1}};
    if (times[1].tv_nsec >= 1'000'000'000L) times[1] = {times[1].tv_sec + 1, 0};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_GT(modificationTime(file), first);
    EXPECT_EQ(modificationTime(dir / "missing"), 0);
}

}  // namespace
}  // namespace tram::platform
