// The built program itself, started the way a user starts it: exit codes and
// what reaches standard output and standard error before the screen exists.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Runs the program in `cwd` with stdin from /dev/null and a bare environment.
Outcome runProgram(const fs::path& cwd, std::vector<std::string> words) {
    const fs::path program = fs::path(TRAM_BINARY_DIR) / "trambelo";
    // Everything the child needs is built before fork: after it, only system calls.
    std::vector<char*> argv{const_cast<char*>("trambelo")};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/nonexistent";
    char mpu[] = "TRAM_MPU=none";
    char* env[] = {path, mpu, nullptr};
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        // A session of its own has no controlling terminal, so the program can
        // never take over the terminal the tests run in.
        ::setsid();
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::execve(program.c_str(), argv.data(), env);
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Outcome o;
    o.out = drain(outPipe[0]);
    o.err = drain(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

class ProgramRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(TRAM_BINARY_DIR) / "trambelo"))
            GTEST_SKIP() << "trambelo is not built in " << TRAM_BINARY_DIR;
    }
    tram::test::TempDir dir;
};

TEST_F(ProgramRun, UnknownOptionGoesToStandardErrorWithCodeOne) {
    Outcome o = runProgram(dir.path(), {"-bq"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "Unknown option: q\a\nTry 'trambelo --help'.\n");
    EXPECT_EQ(o.out, "");
}

// The full start-up runs under tmux in the end-to-end tests.
TEST_F(ProgramRun, WithoutATerminalEndsWithCodeOneAndSaysWhy) {
    Outcome o = runProgram(dir.path(), {"/M", "-m", "song"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "Trambelo needs a terminal, and it has none (no /dev/tty).\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
}

TEST_F(ProgramRun, ShortSettingsFileIsReportedWithoutWaiting) {
    tram::test::writeFileText(dir / "TRAMBELO.INI", std::string("\x30\x03\x02", 3));
    Outcome o = runProgram(dir.path(), {});
    EXPECT_EQ(o.exitCode, 1);  // no terminal, after the settings were read
    EXPECT_EQ(o.out.rfind("Error reading TRAMBELO.INI.  Press a key...\a\n", 0), 0u) << o.out;
}

}  // namespace
