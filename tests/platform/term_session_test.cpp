#include "platform/term_session.h"
#include "platform/terminal_checks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/input_source.h"
#include "platform/input_wait.h"
#include "platform/term_input.h"
#include "screen/keyboard.h"

namespace tram::platform {
namespace {

TEST(TermSession, LeaveBytesUndoEveryMode) {
    const std::string leave = sessionLeaveBytes(true);
    for (const char* undo : {"\x1b[?1006l", "\x1b[?1003l", "\x1b[?1002l", "\x1b[0 q", "\x1b[?25h",
                             "\x1b[?7h", "\x1b[0m", "\x1b[<u", "\x1b[>4m", "\x1b[?2004l"})
        EXPECT_NE(leave.find(undo), std::string::npos) << undo + 1;
    // The alternate screen goes last: everything before it acts on the program's screen.
    EXPECT_TRUE(leave.ends_with("\x1b[?1049l"));
    EXPECT_EQ(sessionLeaveBytes(false).find("\x1b[?1002l"), std::string::npos);
}

TEST(TermSession, EntryBytesSetEveryMode) {
    const std::string entry = sessionEntryBytes(true);
    EXPECT_TRUE(entry.starts_with("\x1b[?1049h")) << "alternate screen first";
    for (const char* mode : {"\x1b[?7l", "\x1b[?25l", "\x1b[2J", "\x1b[?1002h", "\x1b[?1003h",
                             "\x1b[?1006h", "\x1b[?2004h"})
        EXPECT_NE(entry.find(mode), std::string::npos) << mode + 1;
    EXPECT_EQ(sessionEntryBytes(false).find("\x1b[?1003h"), std::string::npos);
}

TEST(TermSession, TooSmallNoticeNamesBothSizes) {
    const std::string notice = tooSmallNotice({20, 70});
    EXPECT_NE(notice.find("80 x 25"), std::string::npos);
    EXPECT_NE(notice.find("70 x 20"), std::string::npos);
}

TEST(TermSession, WritesAreDroppedWhileClosed) {
    EXPECT_FALSE(isTerminalSessionOpen());
    EXPECT_EQ(terminalFd(), -1);
    writeFrame("nothing to write to");
    closeTerminalSession();  // closing twice is harmless
}

TEST(TermSession, NoTerminalIsRefused) {
    EXPECT_EXIT(
        {
            setsid();  // a new session has no controlling terminal
            const auto r = openTerminalSession({});
            std::_Exit(r ? 0 : r.error().code);
        },
        ::testing::ExitedWithCode(kNoTerminal), "");
}

// ---- Through a pseudo terminal ----------------------------------------------
// The child becomes the session leader with the pty's slave as its terminal, so
// /dev/tty is the slave; the test reads what it writes from the master.

struct Pty {
    int master = -1;
    int slave = -1;
    std::string slaveName;
};

Pty openPty(int rows, int columns) {
    Pty p;
    char name[128] = {};
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&p.master, &p.slave, name, nullptr, &ws) == 0) p.slaveName = name;
    return p;
}

// In the child: make the slave the controlling terminal.
void becomeTerminalOwner(const Pty& p) {
    // A type the session accepts, also where the test runner has none.
    setenv("TERM", "xterm", 0);
    close(p.master);
    setsid();
    ioctl(p.slave, TIOCSCTTY, 0);
}

// Reads from the master until `wanted` has appeared in `seen` (or 5 s pass).
bool readUntil(int master, std::string& seen, std::string_view wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.find(wanted) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buffer[1024];
        const ssize_t n = read(master, buffer, sizeof buffer);
        // EIO while no process holds the terminal open (the child between giving it back
        // and taking it again): wait for the deadline rather than give up.
        if (n < 0 && errno == EIO) {
            usleep(5'000);
            continue;
        }
        if (n <= 0) return seen.find(wanted) != std::string::npos;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

int waitChild(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(TermSession, SmallTerminalIsRefused) {
    Pty p = openPty(20, 70);
    ASSERT_GE(p.master, 0);
    const pid_t child = fork();
    if (child == 0) {
        becomeTerminalOwner(p);
        const auto r = openTerminalSession({});
        std::_Exit(r ? 0 : r.error().code);
    }
    close(p.slave);
    EXPECT_EQ(waitChild(child), kTerminalTooSmall);
    close(p.master);
}

// A window below 80x25 is asked to grow to the larger of its size and 80x25; when the resize
// comes, start-up goes on.
TEST(TermSession, SmallTerminalIsAskedToGrowAndGoesOnWhenItDoes) {
    struct Case {
        int rows, columns;
        const char* request;
    };
    for (const Case& c : {Case{24, 80, "\x1b[8;25;80t"}, Case{24, 132, "\x1b[8;25;132t"},
                          Case{40, 70, "\x1b[8;40;80t"}}) {
        Pty p = openPty(c.rows, c.columns);
        ASSERT_GE(p.master, 0);
        const pid_t child = fork();
        if (child == 0) {
            becomeTerminalOwner(p);
            const auto r = openTerminalSession({});
            std::_Exit(r ? 0 : r.error().code);
        }
        close(p.slave);
        std::string seen;
        EXPECT_TRUE(readUntil(p.master, seen, c.request)) << c.request + 1;
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(std::max(c.rows, 25));
        ws.ws_col = static_cast<unsigned short>(std::max(c.columns, 80));
        ioctl(p.master, TIOCSWINSZ, &ws);
        EXPECT_EQ(waitChild(child), 0) << c.request + 1;
        close(p.master);
    }
}

TEST(TermSession, TerminalTypesThatCannotPlaceTheCursorAreRefused) {
    struct Case {
        const char* term;
        const char* tramTerm;
        bool refused;
        const char* named;
    };
    for (const Case& c :
         {Case{"dumb", nullptr, true, "\"dumb\""}, Case{nullptr, nullptr, true, "TERM"},
          Case{"", "", true, "TERM"}, Case{nullptr, "color", false, ""},
          Case{"xterm-256color", nullptr, false, ""}, Case{"linux", nullptr, false, ""}}) {
        const auto refusal = unusableTerminalType(c.term, c.tramTerm);
        EXPECT_EQ(refusal.has_value(), c.refused) << (c.term ? c.term : "(unset)");
        if (refusal) {
            EXPECT_NE(refusal->find(c.named), std::string::npos) << *refusal;
        }
    }
    EXPECT_NE(tooSmallMessage({24, 80}).find("80 columns and 24 rows"), std::string::npos);
    EXPECT_TRUE(tooSmallMessage({24, 80}).ends_with("resize the window to at least 80\u00d725."));
}

// Exit codes of the child in the round trip: which check failed.
enum ChildFailure {
    kOpenFailed = 10,
    kNotRaw,
    kWrongKey,
    kWrongMouse,
    kNoQuit,
    kNotRestored,
    kNoKeyAfterStop,
};

[[noreturn]] void roundTripChild(const Pty& p) {
    becomeTerminalOwner(p);
    termios before{};
    tcgetattr(p.slave, &before);
    if (!openTerminalSession({})) std::_Exit(kOpenFailed);
    termios during{};
    tcgetattr(terminalFd(), &during);
    if ((during.c_lflag & (ICANON | ECHO | ISIG)) != 0) std::_Exit(kNotRaw);
    setInputSource(&terminalInputSource());
    screen::initMouse();
    if (screen::readKey() != KeyCode::F5) std::_Exit(kWrongKey);
    screen::setEventMask(screen::kEventLeftPress);  // the q behind it must wait
    if (screen::waitEvent() != screen::kMouseEventCode ||
        screen::lastMouseEvent() != screen::kEventLeftPress || screen::mouse.lastX != 10 * 8 ||
        screen::mouse.lastY != 5 * 8)
        std::_Exit(kWrongMouse);
    if (screen::readKey() != 'q') std::_Exit(kNoKeyAfterStop);
    kill(getpid(), SIGTERM);
    if (screen::waitEvent() != KeyCode::Quit) std::_Exit(kNoQuit);
    closeTerminalSession();
    termios after{};
    tcgetattr(p.slave, &after);
    if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag ||
        after.c_oflag != before.c_oflag || after.c_cc[VMIN] != before.c_cc[VMIN])
        std::_Exit(kNotRestored);
    std::_Exit(0);
}

TEST(TermSession, RoundTripThroughAPseudoTerminal) {
    Pty p = openPty(25, 80);
    ASSERT_GE(p.master, 0);
    const pid_t child = fork();
    if (child == 0) roundTripChild(p);
    close(p.slave);
    std::string seen;
    // The key probe comes last at entry: raw mode is on by then.
    ASSERT_TRUE(readUntil(p.master, seen, "\x1b[?u\x1b[c"));
    EXPECT_TRUE(seen.starts_with("\x1b[?1049h"));
    // Ctrl-Z from outside gives the terminal back and takes it again. (The child
    // leads an orphaned process group, where the kernel does not stop it.) Give the
    // child time to check its raw mode first: a stop before that check would find the
    // user's modes back in place and fail the child, not the session.
    usleep(300'000);
    kill(child, SIGTSTP);
    seen.clear();
    ASSERT_TRUE(readUntil(p.master, seen, "\x1b[?1049l"));
    ASSERT_TRUE(readUntil(p.master, seen, "\x1b[?1049h"));

    const std::string keys = "\x1b[15~\x1b[<0;11;6M\x1b[<0;11;6mq";
    ASSERT_EQ(write(p.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));

    seen.clear();
    readUntil(p.master, seen, "\x1b[?1049l");
    EXPECT_EQ(waitChild(child), 0);
    EXPECT_TRUE(seen.ends_with(sessionLeaveBytes(true))) << "the leave bytes come last";
    close(p.master);
}

// With Ctrl-C kept as a signal it quits through the normal path; Ctrl-Z and
// Ctrl-\ stay keys all the same.
TEST(TermSession, CtrlCStaysASignalWhenAsked) {
    Pty p = openPty(25, 80);
    ASSERT_GE(p.master, 0);
    const pid_t child = fork();
    if (child == 0) {
        becomeTerminalOwner(p);
        SessionOptions options;
        options.keepCtrlCSignal = true;
        if (!openTerminalSession(options)) std::_Exit(kOpenFailed);
        setInputSource(&terminalInputSource());
        if (screen::readKey() != KeyCode::CtrlZ) std::_Exit(kWrongKey);
        if (screen::readKey() != 28) std::_Exit(kWrongKey);
        if (screen::waitEvent() != KeyCode::Quit) std::_Exit(kNoQuit);
        closeTerminalSession();
        std::_Exit(0);
    }
    close(p.slave);
    std::string seen;
    ASSERT_TRUE(readUntil(p.master, seen, "\x1b[?u\x1b[c"));
    ASSERT_EQ(write(p.master, "\x1a\x1c", 2), 2);
    // Wait until both keys are read, so the interrupt is not flushed with them.
    usleep(200'000);
    ASSERT_EQ(write(p.master, "\x03", 1), 1);
    EXPECT_EQ(waitChild(child), 0);
    close(p.master);
}

// The answer to the start-up probe picks the extended key reporting.
TEST(TermSession, ProbeAnswerTurnsOnExtendedKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"\x1b[?0u\x1b[?62;22c", "\x1b[>13u"},  // kitty answers the flags query first
        {"\x1b[?62;22c", "\x1b[>4;2m"},         // only the device attributes: modifyOtherKeys
    };
    for (const auto& [answer, enabling] : cases) {
        Pty p = openPty(25, 80);
        ASSERT_GE(p.master, 0);
        const pid_t child = fork();
        if (child == 0) {
            becomeTerminalOwner(p);
            if (!openTerminalSession({})) std::_Exit(kOpenFailed);
            setInputSource(&terminalInputSource());
            for (int i = 0; i < 40 && screen::keyWaiting() == 0; ++i) screen::waitOneTick();
            closeTerminalSession();
            std::_Exit(0);
        }
        close(p.slave);
        std::string seen;
        ASSERT_TRUE(readUntil(p.master, seen, "\x1b[?u\x1b[c"));
        ASSERT_EQ(write(p.master, answer, std::strlen(answer)),
                  static_cast<ssize_t>(std::strlen(answer)));
        EXPECT_TRUE(readUntil(p.master, seen, enabling)) << enabling + 1;
        ASSERT_EQ(write(p.master, "k", 1), 1);
        EXPECT_EQ(waitChild(child), 0);
        close(p.master);
    }
}

TEST(TermSession, CrashRestoresTheTerminalFromThePreparedString) {
    Pty p = openPty(25, 80);
    ASSERT_GE(p.master, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(p.slave, &before), 0);
    const pid_t child = fork();
    if (child == 0) {
        becomeTerminalOwner(p);
        if (!openTerminalSession({})) std::_Exit(kOpenFailed);
        raise(SIGABRT);
        std::_Exit(0);
    }
    close(p.slave);
    std::string seen;
    EXPECT_TRUE(readUntil(p.master, seen, "\x1b[?1049l"));
    EXPECT_EQ(waitChild(child), 100 + SIGABRT) << "the crash still ends the program";
    EXPECT_NE(seen.find("\x1b[0 q\x1b[?25h"), std::string::npos);
    termios after{};
    ASSERT_EQ(tcgetattr(p.master, &after), 0);  // the master reports the pair's modes
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(p.master);
}

// ---- The input wait --------------------------------------------------------

int drained = 0;
void drainOne(int fd) {
    char c;
    if (read(fd, &c, 1) == 1) ++drained;
}

TEST(InputWait, WakeDescriptorEndsTheWaitAndRunsItsHandler) {
    resetInputWait();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_TRUE(addWakeDescriptor(fds[0], drainOne));
    drained = 0;
    EXPECT_TRUE(waitForInput(-1, 0).timedOut);
    ASSERT_EQ(write(fds[1], "w", 1), 1);
    const WaitOutcome o = waitForInput(-1, 5000);
    EXPECT_TRUE(o.woke);
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(drained, 1);
    removeWakeDescriptor(fds[0]);
    ASSERT_EQ(write(fds[1], "w", 1), 1);
    EXPECT_TRUE(waitForInput(-1, 0).timedOut) << "removed descriptors are not watched";
    close(fds[0]);
    close(fds[1]);
    resetInputWait();
}

TEST(InputWait, TableIsBounded) {
    resetInputWait();
    for (int i = 0; i < kMaxWakeDescriptors; ++i) EXPECT_TRUE(addWakeDescriptor(100 + i, nullptr));
    EXPECT_FALSE(addWakeDescriptor(200, nullptr));
    EXPECT_TRUE(addWakeDescriptor(100, drainOne)) << "the same descriptor again replaces";
    EXPECT_FALSE(addWakeDescriptor(-1, nullptr));
    resetInputWait();
}

TEST(InputClock, TicksRunAt18Point2PerSecond) {
    const Ticks start = monotonicTicks();
    usleep(550'000);
    const Ticks elapsed = monotonicTicks() - start;
    // 0.55 s is 10 ticks; the sleep may overrun a little but never runs short.
    EXPECT_GE(elapsed, 9u);
    EXPECT_LE(elapsed, 20u);
    const int ms = millisecondsToNextTick();
    EXPECT_GE(ms, 1);
    EXPECT_LE(ms, 55);
}

}  // namespace
}  // namespace tram::platform
