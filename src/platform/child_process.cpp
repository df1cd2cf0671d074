#include "platform/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/early_key_wait.h"

extern char** environ;

namespace tram::platform {

namespace {

constexpr int kFirstUnsharedFd = 3;

// Ignores SIGINT and SIGQUIT for its lifetime, as system() does while it waits.
class WaitSignals {
  public:
    WaitSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &oldInt_);
        ::sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    ~WaitSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    WaitSignals(const WaitSignals&) = delete;
    WaitSignals& operator=(const WaitSignals&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
};

// The session reads the terminal without blocking, and the flag belongs to the
// open file the child shares: the child and the key wait get blocking reads.
class BlockingReads {
  public:
    explicit BlockingReads(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
        if (flags_ >= 0 && (flags_ & O_NONBLOCK) != 0) ::fcntl(fd_, F_SETFL, flags_ & ~O_NONBLOCK);
    }
    ~BlockingReads() {
        if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_);
    }
    BlockingReads(const BlockingReads&) = delete;
    BlockingReads& operator=(const BlockingReads&) = delete;

  private:
    int fd_;
    int flags_;
};

Error systemError(int code) {
    return {code, std::strerror(code)};
}

// The child's descriptors: 0-2 the terminal, everything else closed, since
// library descriptors may lack close-on-exec.
int prepareFiles(posix_spawn_file_actions_t& files, int terminalFd) {
    for (int fd = 0; fd < kFirstUnsharedFd; ++fd)
        if (int e = posix_spawn_file_actions_adddup2(&files, terminalFd, fd)) return e;
    return posix_spawn_file_actions_addclosefrom_np(&files, kFirstUnsharedFd);
}

// Ignored signals survive exec, and the program ignores SIGINT, SIGTTOU and
// SIGPIPE: the child starts with every signal at its default and nothing blocked.
int prepareAttributes(posix_spawnattr_t& attributes) {
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (int e = posix_spawnattr_setsigdefault(&attributes, &all)) return e;
    if (int e = posix_spawnattr_setsigmask(&attributes, &none)) return e;
    return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// A job-control shell may leave another group in the foreground.
void takeBackForeground(int terminalFd) {
    const pid_t ours = ::getpgrp();
    if (::tcgetpgrp(terminalFd) == ours) return;
    // Changing it from the background sends SIGTTOU unless that is ignored.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTOU, &ignore, &old);
    ::tcsetpgrp(terminalFd, ours);
    ::sigaction(SIGTTOU, &old, nullptr);
}

void waitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// The spawn reports exec's errno itself (the C library passes it back from the
// child before the call returns), so a missing or unrunnable program is an error here.
int spawnChild(pid_t& child, const std::vector<std::string>& argv, int terminalFd) {
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    if (int e = posix_spawn_file_actions_init(&files)) return e;
    if (int e = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&files);
        return e;
    }
    int e = prepareFiles(files, terminalFd);
    if (e == 0) e = prepareAttributes(attributes);
    if (e == 0) e = ::posix_spawn(&child, words[0], &files, &attributes, words.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return e;
}

}  // namespace

bool isRunnableProgram(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

Result<Done> runOnTerminal(const std::vector<std::string>& argv, int terminalFd) {
    if (argv.empty() || terminalFd < 0) return systemError(EINVAL);
    WaitSignals ignoring;
    BlockingReads blocking(terminalFd);
    pid_t child = -1;
    if (int e = spawnChild(child, argv, terminalFd)) {
        takeBackForeground(terminalFd);
        return systemError(e);
    }
    waitForChild(child);
    takeBackForeground(terminalFd);
    return Done{};
}

bool waitForKeyOnTerminal(int terminalFd) {
    BlockingReads blocking(terminalFd);
    return waitForKeyBeforeTerminal(terminalFd);
}

void writeToTerminal(int terminalFd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(terminalFd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

long long modificationTime(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
}

}  // namespace tram::platform
