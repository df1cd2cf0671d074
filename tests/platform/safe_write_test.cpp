/*
 * Checks that a save either replaces a file completely or leaves the old one as it was, using real
 * files in a temporary directory. A SafeFile takes text into a temporary file beside its target
 * and puts it in place only at commit; the tests then compare contents, permission bits and the
 * directory listing. Failures are forced by swapping entries of the shared safeWrite.calls, which
 * must be reset between cases. The temporary names carry the writer's process id, by which a later
 * save tells abandoned files from those still being written.
 */
#include "platform/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::platform {
namespace {

namespace fs = std::filesystem;

class SafeWrite : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // A fixed mask makes the mode of a new file predictable whatever the runner's own mask is:
        // 0666 without 022 gives 0644.
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        StateTest::TearDown();
    }
    // Every entry of the directory: a leftover temporary file shows up here.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    static mode_t modeOf(const fs::path& p) {
        // Zeroed, so that a failed stat yields mode 0, which matches none of the expected modes.
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    Result<Done> writeText(const fs::path& target, const std::string& text) {
        // No result of write is looked at here; a failed write has to come out of commit. The
        // SafeFile is destroyed on return, so callers see the directory after its cleanup.
        SafeFile file(target);
        file.write(text);
        return file.commit();
    }

    test::TempDir dir;
    mode_t oldMask_ = 0;
};

TEST_F(SafeWrite, NewFileGetsContentAndUmaskMode) {
    ASSERT_TRUE(writeText(dir / "A.INI", "hello").ok());
    EXPECT_EQ(test::readFileText(dir / "A.INI"), "hello");
    EXPECT_EQ(modeOf(dir / "A.INI"), 0644u);
    EXPECT_EQ(entries(), std::vector<std::string>{"A.INI"});
}

TEST_F(SafeWrite, ReplacementKeepsOldPermissionBits) {
    test::writeFileText(dir / "song.wrk", "old contents");
    ::chmod((dir / "song.wrk").c_str(), 0640);
    ASSERT_TRUE(writeText(dir / "song.wrk", "new").ok());
    EXPECT_EQ(test::readFileText(dir / "song.wrk"), "new");
    // 0640 is not what the mask would give a new file (0644), so it can only come from the file
    // replaced.
    EXPECT_EQ(modeOf(dir / "song.wrk"), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wrk"});
}

TEST_F(SafeWrite, SymlinkedTargetIsReplacedAtItsRealPath) {
    fs::create_directory(dir / "real");
    test::writeFileText(dir / "real" / "T.INI", "old");
    // The link's text is relative and must be resolved from the link's directory, not from the
    // working directory.
    fs::create_symlink("real/T.INI", dir / "link.ini");
    ASSERT_TRUE(writeText(dir / "link.ini", "new").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(test::readFileText(dir / "real" / "T.INI"), "new");
}

TEST_F(SafeWrite, DanglingSymlinkCreatesItsTarget) {
    fs::create_symlink(dir / "made.wrk", dir / "link.wrk");
    ASSERT_TRUE(writeText(dir / "link.wrk", "x").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.wrk"));
    EXPECT_EQ(test::readFileText(dir / "made.wrk"), "x");
}

TEST_F(SafeWrite, LargeFileSurvivesShortWrites) {
    // Each write takes at most 1000 bytes, as a pipe or a full disk may.
    safeWrite.calls.write = [](int fd, const void* data, std::size_t size) {
        return ::write(fd, data, size < 1000 ? size : 1000);
    };
    std::string text;
    // A lost or repeated block would show in the comparison: 1000 is 38 * 26 + 12, so the letters
    // after it would be shifted by 12.
    for (int i = 0; i < 200000; ++i) text += static_cast<char>('a' + i % 26);
    SafeFile file(dir / "big.wrk");
    for (std::size_t at = 0; at < text.size(); at += 7)
        file.write(std::string_view(text).substr(at, 7));
    ASSERT_TRUE(file.commit().ok());
    EXPECT_EQ(test::readFileText(dir / "big.wrk"), text);
}

// Each case breaks one system call; the old file must survive untouched and
// no temporary file may be left behind.
struct FaultCase {
    const char* label;
    void (*breakIt)();
    // The code commit must report: the errno set by the broken call, or ENOSPC where write returns
    // 0 and sets none.
    int wantCode;
};
const FaultCase kFaultCases[] = {
    {"write fails",
     [] {
         safeWrite.calls.write = [](int, const void*, std::size_t) -> ssize_t {
             errno = EIO;
             return -1;
         };
     },
     EIO},
    {"write takes nothing",
     [] { safeWrite.calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
     ENOSPC},
    {"fsync fails",
     [] {
         safeWrite.calls.fsync = [](int) {
             errno = EIO;
             return -1;
         };
     },
     EIO},
    {"close fails",
     [] {
         // Really closes the descriptor before reporting failure, so the case does not leak one.
         safeWrite.calls.close = [](int fd) {
             ::close(fd);
             errno = EDQUOT;
             return -1;
         };
     },
     EDQUOT},
    {"rename fails",
     [] {
         safeWrite.calls.rename = [](const char*, const char*) {
             errno = EXDEV;
             return -1;
         };
     },
     EXDEV},
};

TEST_F(SafeWrite, AnyFailedStepKeepsTheOldFile) {
    for (const auto& c : kFaultCases) {
        // Undoes the previous case's fault. Otherwise a write that still returns 0 would end the
        // fsync case with ENOSPC instead of EIO.
        resetSafeWrite();
        test::writeFileText(dir / "KEEP.INI", "precious");
        c.breakIt();
        auto result = writeText(dir / "KEEP.INI", "replacement");
        ASSERT_FALSE(result.ok()) << c.label;
        EXPECT_EQ(result.error().code, c.wantCode) << c.label;
        EXPECT_FALSE(result.error().detail.empty()) << c.label;
        EXPECT_EQ(test::readFileText(dir / "KEEP.INI"), "precious") << c.label;
        EXPECT_EQ(entries(), std::vector<std::string>{"KEEP.INI"}) << c.label;
    }
}

TEST_F(SafeWrite, MissingDirectoryIsAnError) {
    auto result = writeFileSafely(dir / "no-such-dir" / "X.WRK", {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ENOENT);
}

TEST_F(SafeWrite, UncommittedFileLeavesNothing) {
    {
        SafeFile file(dir / "gone.wrk");
        file.write("abc");
    }
    // Leaving the block destroyed the file without a commit, so neither the target nor a temporary
    // file may exist.
    EXPECT_TRUE(entries().empty());
}

// A process id that is certainly gone: a child that has been reaped.
pid_t deadPid() {
    // Until waitpid collects it, an ended child stays as a zombie and its id still counts as in
    // use.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(TemporaryFileName, CarriesTheTargetAndTheProcess) {
    EXPECT_EQ(temporaryFileName("SONG.WRK", 1234), ".SONG.WRK.1234.tmp-XXXXXX");
    const struct {
        const char* name;
        std::optional<pid_t> owner;
    } cases[] = {
        {".SONG.WRK.1234.tmp-a1B2c3", 1234},
        {".SONG.WRK.1234.tmp-a1B2c", std::nullopt},    // one short
        {".SONG.WRK.1234.tmp-a1B2c3d", std::nullopt},  // one long
        {".SONG.WRK.1234.tmp-a1B2c!", std::nullopt},
        {".SONG.WRK.12x4.tmp-a1B2c3", std::nullopt},
        {".SONG.WRK..tmp-a1B2c3", std::nullopt},
        {".SONG.WRK.-1.tmp-a1B2c3", std::nullopt},
        {".SONG.WRK.a1B2c3", std::nullopt},  // another program's kind of temporary name
        {"SONG.WRK.1234.tmp-a1B2c3", std::nullopt},
        {".OTHER.WRK.1234.tmp-a1B2c3", std::nullopt},
        {".SONG.WRKX.1234.tmp-a1B2c3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(temporaryFileOwner(c.name, "SONG.WRK"), c.owner) << c.name;
}

TEST_F(SafeWrite, TheTemporaryFileIsNamedForTheTargetAndTheProcess) {
    SafeFile file(dir / "SONG.WRK");
    file.write("abc");
    // Listed before any commit: the single entry is the temporary file, as the target does not
    // exist yet.
    const auto names = entries();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(temporaryFileOwner(names[0], "SONG.WRK"), ::getpid()) << names[0];
}

TEST_F(SafeWrite, ASaveRemovesOnlyAbandonedTemporaryFilesOfItsTarget) {
    const std::string dead = std::to_string(deadPid());
    // The parent is a running process other than this one, so its file cannot be kept merely
    // because the id is our own.
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> kept = {
        ".SONG.WRK." + alive + ".tmp-abc123",  // its writer still runs
        ".OTHER.WRK." + dead + ".tmp-abc123",  // another target
        ".SONG.WRK." + dead + ".tmp-abc1234",  // not our name
        ".SONG.WRK.abc123",                    // not our name either
        "notes.txt",
    };
    for (const auto& name : kept) test::writeFileText(dir / name, "x");
    test::writeFileText(dir / (".SONG.WRK." + dead + ".tmp-abc123"), "abandoned");
    // This directory and the link below have matching names, with six characters at the end and a
    // dead owner. Only their not being regular files keeps them.
    fs::create_directory(dir / (".SONG.WRK." + dead + ".tmp-dir123"));
    fs::create_symlink("notes.txt", dir / (".SONG.WRK." + dead + ".tmp-lnk123"));

    ASSERT_TRUE(writeText(dir / "SONG.WRK", "new").ok());
    auto names = entries();
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    expected.push_back("SONG.WRK");
    expected.push_back(".SONG.WRK." + dead + ".tmp-dir123");
    expected.push_back(".SONG.WRK." + dead + ".tmp-lnk123");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace tram::platform
