/*
 * Writes files in a real temporary directory and checks that a commit puts the full new content in
 * place, while a failed or missing commit leaves the directory as it was. Data goes through
 * SafeFile::write and becomes visible under the target name after commit, whose result carries the
 * error. System calls are swapped through the global table safeWrite.calls, so a fault stays in
 * force until resetSafeWrite. The fixture also pins the process umask, which the expected file
 * modes depend on.
 */
#include "platform/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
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
        // The umask belongs to the whole process. 022 makes the expected mode the same for whoever
        // runs the tests, and the old value is kept for TearDown.
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        StateTest::TearDown();
    }
    // Every entry of the directory: a leftover temporary file shows up here.
    std::vector<std::string> entries() const {
        // The iteration order is unspecified; the comparisons below hold because they expect one
        // name at most.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    static mode_t modeOf(const fs::path& p) {
        // Zeroed first, so a failed stat yields mode 0 and the comparison fails rather than
        // reading garbage.
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Drops the file type bits and keeps the permission, set-id and sticky bits.
        return st.st_mode & 07777;
    }
    Result<Done> writeText(const fs::path& target, const std::string& text) {
        // Nothing is checked after write: a failure there has to be remembered and reported by
        // commit, which the fault cases rely on.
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
    // The usual 0666 less the umask: 0666 & ~022 = 0644.
    EXPECT_EQ(modeOf(dir / "A.INI"), 0644u);
    EXPECT_EQ(entries(), std::vector<std::string>{"A.INI"});
}

TEST_F(SafeWrite, ReplacementKeepsOldPermissionBits) {
    test::writeFileText(dir / "song.wrk", "old contents");
    ::chmod((dir / "song.wrk").c_str(), 0640);
    ASSERT_TRUE(writeText(dir / "song.wrk", "new").ok());
    EXPECT_EQ(test::readFileText(dir / "song.wrk"), "new");
    // 0640 differs from the 0644 a new file gets, so this tells kept bits from fresh ones.
    EXPECT_EQ(modeOf(dir / "song.wrk"), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wrk"});
}

TEST_F(SafeWrite, SymlinkedTargetIsReplacedAtItsRealPath) {
    fs::create_directory(dir / "real");
    test::writeFileText(dir / "real" / "T.INI", "old");
    // The link text is relative and resolves from the link's own directory, not from the working
    // directory of the test.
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
        // A short count is a success, not an error: the caller has to go on with the remaining
        // bytes.
        return ::write(fd, data, size < 1000 ? size : 1000);
    };
    std::string text;
    // A lost or repeated block of 1000 bytes would shift the alphabet by 1000 % 26 = 12 letters,
    // so the comparison notices it.
    for (int i = 0; i < 200000; ++i) text += static_cast<char>('a' + i % 26);
    SafeFile file(dir / "big.wrk");
    // Pieces of 7 bytes do not line up with the 1000-byte limit. substr clips the last one to 3
    // bytes, as 200000 = 28571 * 7 + 3.
    for (std::size_t at = 0; at < text.size(); at += 7)
        file.write(std::string_view(text).substr(at, 7));
    ASSERT_TRUE(file.commit().ok());
    EXPECT_EQ(test::readFileText(dir / "big.wrk"), text);
}

// Each case breaks one system call; the old file must survive untouched and
// no temporary file may be left behind.
struct FaultCase {
    const char* label;
    // A plain function pointer, so the lambdas below can't capture anything.
    void (*breakIt)();
    // The errno value commit must report. The write that returns 0 sets no errno, so there ENOSPC
    // has to come from the code under test.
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
         // Closes the descriptor for real before reporting failure, so the case does not leak it.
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
        // Lifts the previous case's fault; a write that still failed would hide the fsync, close
        // and rename cases behind it.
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
        // The inner scope destroys the object without a commit, and the destructor has to clean
        // up.
        SafeFile file(dir / "gone.wrk");
        file.write("abc");
    }
    EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace tram::platform
